/*
 * Runs the storage functions behind the dialogs' lists, the chosen sector, the news and the
 * directory tables against a real store, and compares what is read back with what was written. A
 * fixture is made inside the test that uses it, so rows from one test do not reach the next; where
 * two users are needed, a second fixture opens the same store. AllLists holds the add, delete and
 * read functions of three lists, which lets one test body cover them all. An empty log at the end
 * stands for a run in which no statement failed. With named users, SetUser has to come before
 * SettleUser.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "CoreFixture.h"
#include "core/headlines/HeadlineSource.h"
#include "core/storage/History.h"
#include "core/storage/TableOps.h"

namespace {
using CStrings = std::vector<std::string>;

std::vector<std::string> Symbols(const std::vector<CCustomListItem>& items)
{
    std::vector<std::string> symbols;
    for (const CCustomListItem& item : items) {
        symbols.push_back(item.symbol);
    }
    return symbols;
}

// One list a dialog keeps: how to add to it, delete from it and read it back.
struct CListOps
{
    const char* name;
    // The result says whether the statement ran, not whether a row changed: deleting a symbol that
    // is not in the list also gives true.
    std::function<bool(CDatabase&, const std::string&)> add;
    std::function<bool(CDatabase&, const std::string&)> remove;
    std::function<CStrings(CDatabase&)> fill;
};

const std::vector<CListOps>& AllLists()
{
    // Built at the first call and shared by all later ones. Phrases need a sector, so their entry
    // fixes Technology; the custom list gives items, of which only the symbols are compared.
    static const std::vector<CListOps> lists = {
        {"phrases", [](CDatabase& db, const std::string& v) { return AddPhrase(db, "Technology", v); },
         [](CDatabase& db, const std::string& v) { return DeletePhrase(db, "Technology", v); },
         [](CDatabase& db) { return FillPhraseList(db, "Technology"); }},
        {"sources", AddNewsSource, DeleteNewsSource, FillNewsSourceList},
        {"custom", AddCustomSymbol, DeleteCustomSymbol, [](CDatabase& db) { return Symbols(FillCustomList(db)); }},
    };
    return lists;
}
} // namespace

TEST(TableOps, FillShowsWhatWasAddedAndNotWhatWasDeleted)
{
    struct CCase
    {
        const char* list;
        CStrings added;
        std::string deleted;
        CStrings shown;      // after the adds
        CStrings shownAfter; // after the delete
    };
    // Phrases and sources come back in the order they were added, custom symbols sorted: MSFT,
    // AAPL, IBM reads AAPL, IBM, MSFT. The quotes check that a value cannot end the SQL text
    // early, dow jones' that a delete ignores letter case, and XOM that deleting an absent symbol
    // changes nothing.
    const CCase cases[] = {
        {"phrases",
         {"merger", "profit warning", "buyback"},
         "profit warning",
         {"merger", "profit warning", "buyback"},
         {"merger", "buyback"}},
        {"phrases", {"O'Neil's bid", "it's"}, "O'Neil's bid", {"O'Neil's bid", "it's"}, {"it's"}},
        {"sources",
         {"Reuters", "Business Wire", "PR Newswire"},
         "Reuters",
         {"Reuters", "Business Wire", "PR Newswire"},
         {"Business Wire", "PR Newswire"}},
        {"sources", {"Dow Jones'", "AP"}, "dow jones'", {"Dow Jones'", "AP"}, {"AP"}},
        {"custom", {"MSFT", "AAPL", "IBM"}, "IBM", {"AAPL", "IBM", "MSFT"}, {"AAPL", "MSFT"}},
        {"custom", {"IBM"}, "XOM", {"IBM"}, {"IBM"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " without " + c.deleted);
        // The search result is used directly, so the name in each case must be one of those in
        // AllLists. Begin and end come from two calls, which works because both return the same
        // vector.
        const CListOps& ops = *std::find_if(AllLists().begin(), AllLists().end(),
                                            [&](const CListOps& o) { return std::string(o.name) == c.list; });
        CCoreFixture f;
        EXPECT_TRUE(ops.fill(f.db).empty());
        for (const std::string& value : c.added) {
            ASSERT_TRUE(ops.add(f.db, value));
        }
        EXPECT_EQ(ops.fill(f.db), c.shown);
        ASSERT_TRUE(ops.remove(f.db, c.deleted));
        EXPECT_EQ(ops.fill(f.db), c.shownAfter);
        EXPECT_EQ(f.LogText(), "");
    }
}

TEST(TableOps, SameValueAddedTwiceGivesTwoRows)
{
    for (const CListOps& ops : AllLists()) {
        SCOPED_TRACE(ops.name);
        CCoreFixture f;
        ASSERT_TRUE(ops.add(f.db, "MSFT"));
        EXPECT_TRUE(ops.add(f.db, "MSFT"));
        EXPECT_EQ(ops.fill(f.db), (CStrings{"MSFT", "MSFT"}));
        EXPECT_EQ(f.LogText(), "");

        // One delete takes every matching row.
        ASSERT_TRUE(ops.remove(f.db, "MSFT"));
        EXPECT_TRUE(ops.fill(f.db).empty());
    }
}

TEST(TableOps, PhrasesBelongToTheirSector)
{
    CCoreFixture f;
    ASSERT_TRUE(AddPhrase(f.db, "Technology", "merger"));
    ASSERT_TRUE(AddPhrase(f.db, "Financial", "merger"));
    ASSERT_TRUE(AddPhrase(f.db, "Financial", "default"));

    EXPECT_EQ(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
    // A sector is matched without regard to letter case, and the phrases keep their order of
    // adding.
    EXPECT_EQ(FillPhraseList(f.db, "financial"), (CStrings{"merger", "default"}));
    EXPECT_TRUE(FillPhraseList(f.db, "Custom").empty());

    ASSERT_TRUE(DeletePhrase(f.db, "Technology", "default")); // no such pair: nothing goes
    // Both parts of the pair must match, and the phrase does so in any letter case; the same
    // phrase under Technology stays.
    ASSERT_TRUE(DeletePhrase(f.db, "Financial", "MERGER"));
    EXPECT_EQ(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
    EXPECT_EQ(FillPhraseList(f.db, "Financial"), CStrings{"default"});
    EXPECT_EQ(f.LogText(), "");
}

TEST(TableOps, CustomListImagesCycleThroughSevenInSymbolOrder)
{
    CCoreFixture f;
    // Added out of order, so the images can follow only the sorted list: III was added first but
    // is ninth, index 8, and 8 modulo 7 gives 1.
    for (const char* symbol : {"III", "CCC", "AAA", "HHH", "EEE", "BBB", "GGG", "DDD", "FFF"}) {
        ASSERT_TRUE(AddCustomSymbol(f.db, symbol));
    }
    std::vector<CCustomListItem> items = FillCustomList(f.db);
    ASSERT_EQ(Symbols(items), (CStrings{"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH", "III"}));
    std::vector<int> images;
    for (const CCustomListItem& item : items) {
        images.push_back(item.image);
    }
    EXPECT_EQ(images, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 1}));
}

TEST(TableOps, ClearCustomListEmptiesIt)
{
    CCoreFixture f;
    ASSERT_TRUE(AddCustomSymbol(f.db, "IBM"));
    ASSERT_TRUE(AddCustomSymbol(f.db, "MSFT"));
    EXPECT_TRUE(ClearCustomList(f.db));
    EXPECT_EQ(Symbols(FillCustomList(f.db)), CStrings{});
    EXPECT_TRUE(ClearCustomList(f.db));
    EXPECT_EQ(f.LogText(), "");
}

TEST(TableOps, CustomListKeepsTheWholeSymbol)
{
    CCoreFixture f;
    ASSERT_TRUE(AddCustomSymbol(f.db, "LONGSYMBOL"));
    EXPECT_EQ(Symbols(FillCustomList(f.db)), CStrings{"LONGSYMBOL"});
    // The job's statement is read with the shared symbol capacity, which must hold all ten
    // characters.
    EXPECT_EQ(f.db.ReadTexts(Sql::kCustomForJob, {}, 1, Sql::kSymbolCapacity), CStrings{"LONGSYMBOL"});
}

TEST(TableOps, PrefsSectorUpdate)
{
    struct CCase
    {
        const char* name;
        bool rowMissing;
        const char* readBack;
    };
    const CCase cases[] = {
        {"row present", false, "Financial"},
        {"row missing", true, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCoreFixture f;
        EXPECT_EQ(f.db.ReadPrefsSector(), "Technology");
        if (c.rowMissing) {
            ASSERT_TRUE(f.primary.Execute("DELETE FROM Prefs"));
        }
        // The sector is stored by an update alone. Without a row in Prefs it still succeeds, since
        // changing no row is no error, but nothing is kept: the sector reads back empty and the
        // row count stays 0.
        EXPECT_TRUE(StorePrefsSector(f.db, "Financial"));
        EXPECT_EQ(f.db.ReadPrefsSector(), c.readBack);
        EXPECT_EQ(f.db.Count({"SELECT COUNT (*) FROM Prefs", EConnection::Secondary}), c.rowMissing ? 0 : 1);
        EXPECT_EQ(f.LogText(), "");
    }
}

TEST(TableOps, ClearOldNews)
{
    // Zero rows are tried as well, because a delete that finds nothing must still succeed.
    for (int rows : {0, 3}) {
        SCOPED_TRACE(rows);
        CCoreFixture f;
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(f.db.Execute(Sql::kNewsInsert, {"IBM", i, "http://a/"}));
        }
        EXPECT_TRUE(ClearNews(f.db));
        EXPECT_EQ(f.db.Count({"SELECT COUNT (*) FROM NEWS", EConnection::Secondary}), 0);
        EXPECT_EQ(f.LogText(), "");
    }
}

TEST(TableOps, NewsLookupIgnoresLetterCase)
{
    struct CCase
    {
        const char* symbol;
        std::int32_t news;
        bool found;
    };
    // One row is stored in lower case and asked for in three spellings. The number must match
    // exactly, with its sign, and MSF shows that part of a symbol is not enough.
    const CCase cases[] = {
        {"msft", 590, true},  {"MSFT", 590, true}, {"Msft", 590, true},
        {"MSFT", 591, false}, {"MSF", 590, false}, {"ibm", -590, true},
    };
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kNewsInsert, {"msft", 590, "http://news/msft/1"}));
    ASSERT_TRUE(f.db.Execute(Sql::kNewsInsert, {"ibm", -590, "http://news/ibm/1"}));
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.news));
        EXPECT_EQ(f.db.Exists(Sql::kNewsLookup, {c.symbol, c.news}), c.found);
        // Column 3 is the address. Exists and the read must agree, so a lookup that finds nothing
        // gives an empty list.
        CStrings urls = f.db.ReadTexts(Sql::kNewsLookup, {c.symbol, c.news}, 3, Sql::kUrlCapacity);
        EXPECT_EQ(urls.size(), c.found ? 1u : 0u);
    }
    EXPECT_EQ(f.db.ReadTexts(Sql::kNewsLookup, {"MSFT", 590}, 3, Sql::kUrlCapacity), CStrings{"http://news/msft/1"});
}

TEST(TableOps, SecuritiesOfSectorIgnoreLetterCaseAndComeInSymbolOrder)
{
    CCoreFixture f;
    ASSERT_TRUE(AddSecurityRow(f.db, "Technology", "Software", "Microsoft", "MSFT"));
    ASSERT_TRUE(AddSecurityRow(f.db, "Technology", "Hardware", "Apple", "AAPL"));
    ASSERT_TRUE(AddSecurityRow(f.db, "Financial", "Banks", "Citigroup", "C"));
    // Stored with a small t, so letter case is ignored on the stored side too and not just in the
    // name asked for.
    ASSERT_TRUE(AddSecurityRow(f.db, "technology", "Hardware", "IBM", "IBM"));

    for (const char* sector : {"Technology", "TECHNOLOGY", "technology"}) {
        SCOPED_TRACE(sector);
        EXPECT_EQ(f.db.ReadTexts(Sql::kSecuritiesOfSector, {sector}, 4, Sql::kSymbolCapacity),
                  (CStrings{"AAPL", "IBM", "MSFT"}));
    }
    EXPECT_TRUE(f.db.ReadTexts(Sql::kSecuritiesOfSector, {"Techno"}, 4, Sql::kSymbolCapacity).empty());
    EXPECT_EQ(f.db.Count(Sql::kSecuritiesCount), 4);
}

TEST(TableOps, DirectoryRowsReadBackByColumn)
{
    CCoreFixture f;
    ASSERT_TRUE(f.db.Execute(Sql::kSectorInsert, {"Technology", "s/tech.html"}));
    ASSERT_TRUE(AddIndustryRow(f.db, "Technology", "Software", "i/soft.html"));
    ASSERT_TRUE(AddIndustryRow(f.db, "Technology", "Hardware", "i/hard.html"));

    // Columns and capacities are paired by position, and each row comes back with its columns in
    // the order asked for.
    EXPECT_EQ(f.db.ReadRows(Sql::kSectorsForIndustryJob, {}, {1, 2}, {Sql::kSectorCapacity, Sql::kSectorUrlCapacity}),
              (std::vector<CStrings>{{"Technology", "s/tech.html"}}));
    // Software comes before Hardware, the order of adding: the security job's list is not sorted
    // by name.
    EXPECT_EQ(
        f.db.ReadRows(Sql::kIndustriesForSecurityJob, {}, {1, 2, 3},
                      {Sql::kSectorCapacity, Sql::kIndustryCapacity, Sql::kIndustryUrlCapacity}),
        (std::vector<CStrings>{{"Technology", "Software", "i/soft.html"}, {"Technology", "Hardware", "i/hard.html"}}));
    EXPECT_EQ(f.db.Count(Sql::kSectorsCount), 1);
    EXPECT_EQ(f.db.Count(Sql::kIndustriesCount), 2);
}

TEST(TableOps, EveryCatalogueStatementRunsOnTheSuppliedFile)
{
    struct CCase
    {
        const CStatement& statement;
        CDbParams params;
    };
    // The order counts, because all run on one store: a table gets its row before it is read, and
    // the statement that empties it comes after its reads. The reads go through Execute too, which
    // checks that they run and not what they return.
    const CCase cases[] = {
        {Sql::kNewsInsert, {"ibm", 1, "http://a/"}},
        {Sql::kNewsLookup, {"IBM", 1}},
        {Sql::kPrefsSectorRead, {}},
        {Sql::kPrefsSectorUpdate, {"Technology"}},
        {Sql::kSourceInsert, {"AP"}},
        {Sql::kSourcesForJob, {}},
        {Sql::kSourcesForList, {}},
        {Sql::kSourceDelete, {"AP"}},
        {Sql::kPhraseInsert, {"Technology", "merger"}},
        {Sql::kPhrasesForJob, {"Technology"}},
        {Sql::kPhrasesForList, {"Technology"}},
        {Sql::kPhraseDelete, {"Technology", "merger"}},
        {Sql::kCustomInsert, {"IBM"}},
        {Sql::kCustomForJob, {}},
        {Sql::kCustomForList, {}},
        {Sql::kCustomDelete, {"IBM"}},
        {Sql::kCustomDeleteAll, {}},
        {Sql::kSectorInsert, {"Technology", "s.html"}},
        {Sql::kSectorsForIndustryJob, {}},
        {Sql::kSectorsForList, {}},
        {Sql::kSectorsCount, {}},
        {Sql::kSectorsDeleteAll, {}},
        {Sql::kIndustryInsert, {"Technology", "Software", "i.html"}},
        {Sql::kIndustriesForSecurityJob, {}},
        {Sql::kIndustriesForList, {}},
        {Sql::kIndustriesCount, {}},
        {Sql::kIndustriesDeleteAll, {}},
        {Sql::kSecurityInsert, {"Technology", "Software", "IBM Corp", "IBM"}},
        {Sql::kSecuritiesOfSector, {"Technology"}},
        {Sql::kSecuritiesForList, {}},
        {Sql::kSecuritiesCount, {}},
        {Sql::kSecuritiesDeleteAll, {}},
        {Sql::kNewsDeleteAll, {}},
    };
    CCoreFixture f;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.statement.text);
        EXPECT_TRUE(f.db.Execute(c.statement, c.params));
    }
    EXPECT_EQ(f.LogText(), "");
}

namespace {
std::vector<std::string> SourceNames(CDatabase& db)
{
    std::vector<std::string> names;
    for (const CHeadlineSource& source : LoadHeadlineSources(db)) {
        names.push_back(source.name);
    }
    return names;
}

// Taken from the program's own defaults and not written out here, so the tests stay valid when the
// defaults change.
std::vector<std::string> DefaultSourceNames()
{
    std::vector<std::string> names;
    for (const CHeadlineSource& source : DefaultHeadlineSources()) {
        names.push_back(source.name);
    }
    return names;
}
} // namespace

TEST(TableOps, EachUserSeesTheirOwnListsSectorAndSourcesAndEveryoneTheNews)
{
    CCoreFixture f;
    f.db.SetUser("ann");
    // A second fixture on the first one's store, like another user's program on the same database,
    // with its own user name and its own log.
    CCoreFixture bob{CCoreFixture::CSameStore{f}};
    bob.db.SetUser("bob");
    // Ann comes first and takes the supplied rows; Bob starts from the same defaults.
    ASSERT_TRUE(SettleUser(f.db));
    ASSERT_TRUE(SettleUser(bob.db));
    for (CDatabase* db : {&f.db, &bob.db}) {
        EXPECT_EQ(db->ReadPrefsSector(), "Technology");
        EXPECT_EQ(SourceNames(*db), DefaultSourceNames());
    }

    for (const CListOps& ops : AllLists()) {
        SCOPED_TRACE(ops.name);
        // BOTH is in the two lists when Ann deletes hers. A delete that left out the user would
        // take Bob's too, and his list would read only BOB.
        ASSERT_TRUE(ops.add(f.db, "ANN"));
        ASSERT_TRUE(ops.add(bob.db, "BOB"));
        ASSERT_TRUE(ops.add(bob.db, "BOTH"));
        ASSERT_TRUE(ops.add(f.db, "BOTH"));
        ASSERT_TRUE(ops.remove(f.db, "BOTH"));
        EXPECT_EQ(ops.fill(f.db), CStrings{"ANN"});
        EXPECT_EQ(ops.fill(bob.db), (CStrings{"BOB", "BOTH"}));
    }
    ASSERT_TRUE(ClearCustomList(bob.db));
    EXPECT_EQ(Symbols(FillCustomList(f.db)), CStrings{"ANN"});
    EXPECT_EQ(f.db.ReadTexts(Sql::kCustomForJob, {}, 1, Sql::kSymbolCapacity), CStrings{"ANN"});
    EXPECT_EQ(bob.db.ReadTexts(Sql::kSourcesForJob, {}, 1, Sql::kSourceCapacity), (CStrings{"BOB", "BOTH"}));

    ASSERT_TRUE(StorePrefsSector(f.db, "Financial"));
    EXPECT_EQ(f.db.ReadPrefsSector(), "Financial");
    EXPECT_EQ(bob.db.ReadPrefsSector(), "Technology");

    // Saving replaces the user's whole list: Bob's defaults are gone and Mine is left, while Ann
    // still has the defaults.
    ASSERT_TRUE(SaveHeadlineSources(bob.db, {{"Mine", "https://x.example/{SYMBOL}", ESourceKind::Rss, true, 0}}));
    EXPECT_EQ(SourceNames(bob.db), CStrings{"Mine"});
    EXPECT_EQ(SourceNames(f.db), DefaultSourceNames());

    // One feed address, each user's own validators.
    ASSERT_TRUE(f.db.Execute(Sql::kFeedStateInsert, {"http://f/1", "\"a\"", ""}));
    ASSERT_TRUE(bob.db.Execute(Sql::kFeedStateInsert, {"http://f/1", "\"b\"", ""}));
    EXPECT_EQ(f.db.ReadTexts(Sql::kFeedStateRead, {"http://f/1"}, 1, Sql::kFeedValidatorCapacity), CStrings{"\"a\""});
    ASSERT_TRUE(bob.db.Execute(Sql::kFeedStateDelete, {"http://f/1"}));
    EXPECT_TRUE(bob.db.ReadTexts(Sql::kFeedStateRead, {"http://f/1"}, 1, Sql::kFeedValidatorCapacity).empty());
    EXPECT_EQ(f.db.ReadTexts(Sql::kFeedStateRead, {"http://f/1"}, 1, Sql::kFeedValidatorCapacity), CStrings{"\"a\""});

    // NEWS and History are the desk's.
    ASSERT_TRUE(f.db.Execute(Sql::kNewsInsert, {"IBM", 590, "http://a/1"}));
    EXPECT_TRUE(bob.db.Exists(Sql::kNewsLookup, {"IBM", 590}));
    CHistoryEntry entry;
    entry.symbol = "IBM";
    entry.headline = "IBM rises";
    ASSERT_TRUE(AddHistory(bob.db.Primary(), entry));
    EXPECT_EQ(CHistoryReader(f.db).Count({}), 1);

    // Known users are settled already: a second start changes nothing.
    ASSERT_TRUE(SettleUser(f.db));
    ASSERT_TRUE(SettleUser(bob.db));
    // A new start from the defaults would show here: Ann's sector would be Technology again and
    // Bob's sources the supplied ones. Two rows in Prefs, one for each user, also show that none
    // was added.
    EXPECT_EQ(f.db.ReadPrefsSector(), "Financial");
    EXPECT_EQ(SourceNames(bob.db), CStrings{"Mine"});
    EXPECT_EQ(f.db.Count({"SELECT COUNT (*) FROM Prefs", EConnection::Primary}), 2);
    EXPECT_EQ(f.LogText(), "");
    EXPECT_EQ(bob.LogText(), "");
}

TEST(TableOps, NobodyInParticularKeepsTheRowsAsTheyAre)
{
    CCoreFixture f;
    ASSERT_TRUE(AddPhrase(f.db, "Technology", "merger"));
    // No user was set. Settling then keeps the phrase and the one Prefs row, and leaves
    // HeadlineSources with as many rows as there are defaults.
    ASSERT_TRUE(SettleUser(f.db));
    EXPECT_EQ(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
    EXPECT_EQ(f.db.ReadPrefsSector(), "Technology");
    EXPECT_EQ(f.db.Count({"SELECT COUNT (*) FROM Prefs", EConnection::Primary}), 1);
    EXPECT_EQ(f.db.Count({"SELECT COUNT (*) FROM HeadlineSources WHERE UserName = ''", EConnection::Primary}),
              static_cast<std::int32_t>(DefaultHeadlineSources().size()));
}

TEST(StoreUser, IsTheSettingElseTheLoginNameOnAServerElseNobody)
{
    // getpwuid returns storage that later calls may overwrite, so the name is copied. The account
    // the tests run under needs an entry in the user database.
    const std::string login = getpwuid(geteuid())->pw_name;
    struct CCase
    {
        const char* setting; // nullptr: not in the settings file
        bool sharedStore;
        std::string user;
    };
    // A setting wins on both kinds of store; without one, only a shared store falls back to the
    // login name.
    const CCase cases[] = {{nullptr, true, login}, {nullptr, false, ""}, {"ann", true, "ann"}, {"ann", false, "ann"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(none)") + (c.sharedStore ? " shared" : " file"));
        CFakeProfile profile;
        // For nullptr the key is left out altogether, which is not the same as writing an empty
        // one.
        if (c.setting) {
            profile.SetString("Settings", "DeskUser", c.setting);
        }
        EXPECT_EQ(StoreUser(LoadSettings(profile), c.sharedStore), c.user);
    }
}
