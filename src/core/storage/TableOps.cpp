#include "core/storage/TableOps.h"

#include "core/storage/Database.h"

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

bool DeletePhrase(CDatabase& db, const std::string& sector, const std::string& phrase)
{
    return db.Execute(Sql::kPhraseDelete, {sector, phrase});
}

std::vector<std::string> FillNewsSourceList(CDatabase& db)
{
    return db.ReadTexts(Sql::kSourcesForList, {}, 1, Sql::kSourceCapacity);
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
        items.push_back({std::move(symbol), position++ % 7});
    }
    return items;
}

bool DeleteCustomSymbol(CDatabase& db, const std::string& symbol)
{
    return db.Execute(Sql::kCustomDelete, {symbol});
}
