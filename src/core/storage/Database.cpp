/*
 * Runs catalogue statements and turns their results into strings, row lists and counts. The
 * single-column read builds on the multi-column one, which collects what the row-by-row loop hands
 * it. A connection has one current statement, so a result must be read before the next statement
 * runs there.
 */
#include "core/storage/Database.h"

#include <memory>

CDbParams CDatabase::WithUser(const CDbParams& params) const
{
    // The user goes in last: with two values given it binds to the third marker, so a per-user
    // text must end its markers with the user.
    CDbParams bound = params;
    bound.emplace_back(m_user);
    return bound;
}

std::vector<std::string> CDatabase::ReadTexts(const CStatement& statement, const CDbParams& params, int column,
                                              int capacity)
{
    std::vector<std::string> texts;
    for (auto& row : ReadRows(statement, params, {column}, {capacity})) {
        texts.push_back(std::move(row[0]));
    }
    return texts;
}

std::vector<std::vector<std::string>> CDatabase::ReadRows(const CStatement& statement, const CDbParams& params,
                                                          const std::vector<int>& columns,
                                                          const std::vector<int>& capacities)
{
    std::vector<std::vector<std::string>> rows;
    // The returned bool is dropped, so a failed statement looks like a query without rows.
    ForEachRow(statement, params, columns, capacities,
               [&rows](const std::vector<std::string>& row) { rows.push_back(row); });
    return rows;
}

bool CDatabase::ForEachRow(const CStatement& statement, const CDbParams& params, const std::vector<int>& columns,
                           const std::vector<int>& capacities,
                           const std::function<void(const std::vector<std::string>&)>& row)
{
    CDbConnection& connection = On(statement);
    if (!Execute(statement, params)) {
        return false;
    }
    // Binding follows the run because a run clears earlier bindings. The buffers must live until
    // EndRead, since each Fetch writes into them.
    std::vector<std::unique_ptr<char[]>> buffers;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        buffers.emplace_back(new char[capacities[i]]());
        connection.BindText(columns[i], buffers[i].get(), capacities[i]);
    }
    std::vector<std::string> texts(columns.size());
    for (;;) {
        // A NULL leaves its buffer alone, so each row starts from empty texts.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            buffers[i][0] = '\0';
        }
        if (!connection.Fetch()) {
            break;
        }
        for (std::size_t i = 0; i < columns.size(); ++i) {
            texts[i].assign(buffers[i].get());
        }
        // The vector is refilled for the next row, so the callback must copy what it keeps and run
        // nothing on this connection.
        row(texts);
    }
    connection.EndRead();
    return true;
}

std::int32_t CDatabase::Count(const CStatement& statement)
{
    std::int32_t count = 0;
    CDbConnection& connection = On(statement);
    if (Execute(statement)) {
        connection.BindLong(1, &count);
        connection.Fetch();
    }
    return count;
}

bool CDatabase::Exists(const CStatement& statement, const CDbParams& params)
{
    return Execute(statement, params) && On(statement).Fetch();
}

std::string CDatabase::ReadPrefsSector()
{
    std::vector<std::string> values = ReadTexts(Sql::kPrefsSectorRead, {}, 2, Sql::kPrefsStringCapacity);
    return values.empty() ? std::string() : values.front();
}
