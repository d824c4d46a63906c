#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/storage/DbConnection.h"
#include "core/storage/Statements.h"

// Runs the statements of its lifetime on one connection as one commit, or not at all: when a statement inside
// failed, End (or the destructor) rolls everything back.
class CDbTransaction final
{
public:
    explicit CDbTransaction(CDbConnection& connection)
        : m_connection(connection), m_failuresAtStart(connection.FailureCount()), m_open(connection.BeginTransaction())
    {
    }
    ~CDbTransaction() { End(); }
    CDbTransaction(const CDbTransaction&) = delete;
    CDbTransaction& operator=(const CDbTransaction&) = delete;

    // The failures so far were the statements' own and the caller passed over them (a refused row): they do not
    // undo the rest.
    void Accept() { m_failuresAtStart = m_connection.FailureCount(); }
    // True when every statement inside succeeded and the commit did; false when it was all rolled back.
    bool End()
    {
        if (m_ended) {
            return m_kept;
        }
        m_ended = true;
        const bool clean = m_connection.FailureCount() == m_failuresAtStart;
        if (!m_open) {
            m_kept = false; // no transaction: nothing is known to be whole
        } else if (clean) {
            m_kept = m_connection.Commit();
        } else {
            m_connection.Rollback();
            m_kept = false;
        }
        return m_kept;
    }

private:
    CDbConnection& m_connection;
    std::uint64_t m_failuresAtStart;
    bool m_open;
    bool m_ended = false;
    bool m_kept = false;
};

// The primary and the secondary connection, each statement sent to the one the catalogue gives it, and the user
// whose own rows the per-user statements reach. The catalogue's texts never change, so each is prepared once
// per connection and kept.
class CDatabase final
{
public:
    CDatabase(CDbConnection& primary, CDbConnection& secondary) : m_primary(primary), m_secondary(secondary) {}

    // Empty is the rows of nobody in particular: those of a database one person keeps.
    void SetUser(std::string user) { m_user = std::move(user); }
    const std::string& User() const { return m_user; }

    CDbConnection& On(const CStatement& statement)
    {
        return statement.connection == EConnection::Primary ? m_primary : m_secondary;
    }
    bool Execute(const CStatement& statement, const CDbParams& params = {})
    {
        return ExecuteOn(On(statement), statement, params);
    }
    // On the connection a transaction holds, whatever connection the catalogue names.
    bool ExecuteOn(CDbConnection& connection, const CStatement& statement, const CDbParams& params = {})
    {
        return statement.scope == EScope::Desk ? connection.ExecutePrepared(statement.text, params)
                                               : connection.ExecutePrepared(statement.text, WithUser(params));
    }
    CDbConnection& Primary() { return m_primary; }
    CDbConnection& Secondary() { return m_secondary; }

    // Runs a query and reads one text column of every row at once, each cut to capacity - 1 characters.
    std::vector<std::string> ReadTexts(const CStatement& statement, const CDbParams& params, int column, int capacity);
    // Runs a query and reads several text columns of every row; capacities[i] belongs to columns[i].
    std::vector<std::vector<std::string>> ReadRows(const CStatement& statement, const CDbParams& params,
                                                   const std::vector<int>& columns, const std::vector<int>& capacities);
    // The same, one row at a time, for results too large to hold twice; false when the statement fails.
    bool ForEachRow(const CStatement& statement, const CDbParams& params, const std::vector<int>& columns,
                    const std::vector<int>& capacities,
                    const std::function<void(const std::vector<std::string>&)>& row);
    // A count query: 0 when the statement fails.
    std::int32_t Count(const CStatement& statement);
    // Whether the query finds at least one row.
    bool Exists(const CStatement& statement, const CDbParams& params);
    // The Prefs sector ('SectorDropMenuCtrl'), empty when the row is missing.
    std::string ReadPrefsSector();

private:
    // A per-user statement's values with the user's name last.
    CDbParams WithUser(const CDbParams& params) const;

    CDbConnection& m_primary;
    CDbConnection& m_secondary;
    std::string m_user;
};
