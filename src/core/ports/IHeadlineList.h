#pragma once

#include <string>

struct CListRow
{
    std::string symbol;
    std::string time;
    std::string headline;
    std::string source; // shown only by lists that have a source column
    int image = 0;      // marker image index 0..6
    std::string link;   // the row's own article; empty when it has none
};

// A report list that rows are appended to: the main headline list and the two bar lists.
class IHeadlineList
{
public:
    virtual ~IHeadlineList() = default;
    virtual int RowCount() const = 0;
    virtual void AppendRow(const CListRow& row) = 0;
    virtual void DeleteAll() = 0;
};

// Where the three lists live. MainList() may return null when no headline window is open.
class IHeadlineLists
{
public:
    virtual ~IHeadlineLists() = default;
    virtual IHeadlineList* MainList() = 0;
    virtual IHeadlineList* NotifyList() = 0;
    virtual IHeadlineList* CustomList() = 0;
};
