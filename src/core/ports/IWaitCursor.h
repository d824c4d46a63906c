#pragma once

class IWaitCursor
{
public:
    virtual ~IWaitCursor() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

// Shows the wait cursor for the lifetime of the object, on every path out of a scope.
class CWaitCursorScope final
{
public:
    explicit CWaitCursorScope(IWaitCursor& cursor) : m_cursor(cursor) { m_cursor.Begin(); }
    ~CWaitCursorScope() { m_cursor.End(); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    IWaitCursor& m_cursor;
};
