/*
 * Turns the small reads and writes of the dialogs and jobs into parameterised statements on a
 * CDatabase, with no state of its own between calls. Most functions run one statement and hand
 * back its success or its rows. Headline sources are the exception: saving replaces the whole
 * list, so a delete and a run of inserts must share one transaction. SettleUser uses the same
 * writer inside a larger transaction, which is why the writer opens none itself.
 */
#include "core/storage/TableOps.h"

#include "core/storage/Database.h"

#include <cstdlib>

#include "core/headlines/HeadlineSource.h"
#include "core/headlines/SectorNames.h"

namespace {
// Inside a transaction the caller holds.
bool WriteHeadlineSources(CDatabase& db, const std::vector<CHeadlineSource>& sources)
{
    // Deleting first makes this a replacement, so an empty vector leaves an empty list and still
    // succeeds. The first failed statement ends the loop, and the false result tells
    // SaveHeadlineSources to roll back.
    bool saved = db.Execute(Sql::kHeadlineSourcesDeleteAll);
    for (std::size_t i = 0; saved && i < sources.size(); ++i) {
        const CHeadlineSource& source = sources[i];
        // The index goes in first, so the vector's order is stored with the rows. The kind is
        // stored by name, and LoadHeadlineSources turns it back with SourceKindFromName.
        saved = db.Execute(Sql::kHeadlineSourceInsert,
                           {static_cast<std::int32_t>(i), source.name, source.urlTemplate, SourceKindName(source.kind),
                            source.enabled ? 1 : 0, source.minIntervalSeconds});
    }
    return saved;
}
} // namespace

bool AddIndustryRow(CDatabase& db, const std::string& sector, const std::string& industry, const std::string& url)
{
    return db.Execute(Sql::kIndustryInsert, {sector, industry, url});
}

bool AddSecurityRow(CDatabase& db, const std::string& sector, const std::string& industry, const std::string& name,
                    const std::string& security)
{
    return db.Execute(Sql::kSecurityInsert, {sector, industry, name, security});
}

std::vector<std::string> FillPhraseList(CDatabase& db, const std::string& sector)
{
    return db.ReadTexts(Sql::kPhrasesForList, {sector}, 1, Sql::kPhraseCapacity);
}

bool AddPhrase(CDatabase& db, const std::string& sector, const std::string& phrase)
{
    return db.Execute(Sql::kPhraseInsert, {sector, phrase});
}

std::vector<CPhraseListItem> FillPhraseRuleList(CDatabase& db, const std::string& sector)
{
    std::vector<CPhraseListItem> items;
    // The two lists run in parallel, a column number and its text capacity, and column n arrives
    // as row[n - 1].
    const auto rows = db.ReadRows(Sql::kPhraseRulesForList, {sector}, {1, 2, 3, 4, 5},
                                  {Sql::kPhraseCapacity, 8, 8, 8, Sql::kPhraseSoundCapacity});
    for (const auto& row : rows) {
        CPhraseListItem item;
        item.phrase = row[0];
        // The flags come back as text. Anything but an empty text or "0" counts as set, which
        // matches the 1 or 0 that AddPhraseRule writes.
        item.options.matchCase = !row[1].empty() && row[1] != "0";
        item.options.wholeWord = !row[2].empty() && row[2] != "0";
        item.options.regex = !row[3].empty() && row[3] != "0";
        item.sound = row[4];
        items.push_back(std::move(item));
    }
    return items;
}

bool AddPhraseRule(CDatabase& db, const std::string& sector, const CPhraseListItem& item)
{
    return db.Execute(Sql::kPhraseRuleInsert, {sector, item.phrase, std::int32_t(item.options.matchCase ? 1 : 0),
                                               std::int32_t(item.options.wholeWord ? 1 : 0),
                                               std::int32_t(item.options.regex ? 1 : 0), item.sound});
}

bool DeletePhrase(CDatabase& db, const std::string& sector, const std::string& phrase)
{
    return db.Execute(Sql::kPhraseDelete, {sector, phrase});
}

std::vector<std::string> FillSectorList(CDatabase& db)
{
    return db.ReadTexts(Sql::kSectorsForList, {}, 1, Sql::kSectorCapacity);
}

std::vector<std::string> FillNewsSourceList(CDatabase& db)
{
    return db.ReadTexts(Sql::kSourcesForList, {}, 1, Sql::kSourceCapacity);
}

bool AddNewsSource(CDatabase& db, const std::string& source)
{
    return db.Execute(Sql::kSourceInsert, {source});
}

bool DeleteNewsSource(CDatabase& db, const std::string& source)
{
    return db.Execute(Sql::kSourceDelete, {source});
}

bool AddCustomSymbol(CDatabase& db, const std::string& symbol)
{
    return db.Execute(Sql::kCustomInsert, {symbol});
}

std::vector<CCustomListItem> FillCustomList(CDatabase& db)
{
    std::vector<CCustomListItem> items;
    int position = 0;
    for (auto& symbol : db.ReadTexts(Sql::kCustomForList, {}, 1, Sql::kSymbolCapacity)) {
        // The image numbers cycle 0 to 6, so the eighth symbol, at position 7, gets image 0 again.
        items.push_back({std::move(symbol), position++ % 7});
    }
    return items;
}

bool DeleteCustomSymbol(CDatabase& db, const std::string& symbol)
{
    return db.Execute(Sql::kCustomDelete, {symbol});
}

bool ClearCustomList(CDatabase& db)
{
    return db.Execute(Sql::kCustomDeleteAll);
}

bool StorePrefsSector(CDatabase& db, const std::string& sector)
{
    return db.Execute(Sql::kPrefsSectorUpdate, {sector});
}

bool ClearNews(CDatabase& db)
{
    return db.Execute(Sql::kNewsDeleteAll);
}

std::vector<CHeadlineSource> LoadHeadlineSources(CDatabase& db)
{
    std::vector<CHeadlineSource> sources;
    for (const auto& row : db.ReadRows(Sql::kHeadlineSourcesRead, {}, {1, 2, 3, 4, 5},
                                       {Sql::kSourceNameCapacity, Sql::kSourceTemplateCapacity, 16, 16, 16})) {
        // std::atoi gives 0 for text that is not a number, so such a row loads as disabled or with
        // an interval of 0 and does not stop the load.
        sources.push_back(
            {row[0], row[1], SourceKindFromName(row[2]), std::atoi(row[3].c_str()) != 0, std::atoi(row[4].c_str())});
    }
    return sources;
}

bool SaveHeadlineSources(CDatabase& db, const std::vector<CHeadlineSource>& sources)
{
    // A transaction covers just its own connection, so it is begun on the one that On picks for
    // the insert statement.
    CDbConnection& connection = db.On(Sql::kHeadlineSourceInsert);
    if (!connection.BeginTransaction()) {
        return false;
    }
    // Commit is tried only after every write succeeded. A failed write and a failed commit both
    // fall through to the rollback.
    if (WriteHeadlineSources(db, sources) && connection.Commit()) {
        return true;
    }
    connection.Rollback();
    return false;
}

bool SettleUser(CDatabase& db)
{
    // The user's own sector row says they have been here before; nobody in particular owns the unowned rows.
    if (db.User().empty() || db.Exists(Sql::kPrefsSectorRead, {})) {
        return true;
    }
    CDbTransaction transaction(db.Primary());
    for (const CStatement& claim : Sql::kUnownedRowsClaim) {
        db.Execute(claim);
    }
    // The sector row is looked for again because the claims may just have supplied one. Defaults
    // are for a user who still has none.
    if (!db.Exists(Sql::kPrefsSectorRead, {})) {
        db.Execute(Sql::kPrefsSectorInsert, {kDefaultSector});
        // WriteHeadlineSources deletes before it inserts, so it must not run when the claims
        // brought headline sources along.
        if (LoadHeadlineSources(db).empty()) {
            WriteHeadlineSources(db, DefaultHeadlineSources());
        }
    }
    return transaction.End();
}
