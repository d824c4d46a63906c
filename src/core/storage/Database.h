#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/storage/DbConnection.h"
#include "core/storage/Statements.h"

// Runs the statements of its lifetime on one connection as one commit.
class CDbTransaction
{
public:
    explicit CDbTransaction(CDbConnection& connection) : m_connection(connection), m_open(connection.BeginTransaction())
    {
    }
    ~CDbTransaction()
    {
        if (m_open) {
            m_connection.Commit();
        }
    }
    CDbTransaction(const CDbTransaction&) = delete;
    CDbTransaction& operator=(const CDbTransaction&) = delete;

private:
    CDbConnection& m_connection;
    bool m_open;
};

// The primary and the secondary connection, each statement sent to the one the catalogue gives it.
class CDatabase
{
public:
    CDatabase(CDbConnection& primary, CDbConnection& secondary) : m_primary(primary), m_secondary(secondary) {}

    CDbConnection& On(const CStatement& statement)
    {
        return statement.connection == EConnection::Primary ? m_primary : m_secondary;
    }
    bool Execute(const CStatement& statement, const CDbParams& params = {})
    {
        return On(statement).Execute(statement.text, params);
    }
    CDbConnection& Primary() { return m_primary; }
    CDbConnection& Secondary() { return m_secondary; }

    // Runs a query and reads one text column of every row at once, each cut to capacity - 1 characters.
    std::vector<std::string> ReadTexts(const CStatement& statement, const CDbParams& params, int column, int capacity);
    // Runs a query and reads several text columns of every row; capacities[i] belongs to columns[i].
    std::vector<std::vector<std::string>> ReadRows(const CStatement& statement, const CDbParams& params,
                                                   const std::vector<int>& columns, const std::vector<int>& capacities);
    // A count query: 0 when the statement fails.
    std::int32_t Count(const CStatement& statement);
    // Whether the query finds at least one row.
    bool Exists(const CStatement& statement, const CDbParams& params);
    // The Prefs sector ('SectorDropMenuCtrl'), empty when the row is missing.
    std::string ReadPrefsSector();

private:
    CDbConnection& m_primary;
    CDbConnection& m_secondary;
};
