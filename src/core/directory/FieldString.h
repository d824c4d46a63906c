#pragma once

#include <initializer_list>
#include <string>

// A record text whose fields are joined by '|'. Field texts are not escaped: a '|' inside one splits it.
class CFieldString
{
public:
    static constexpr char kDelimiter = '|';

    CFieldString() = default;
    CFieldString(std::string text) : m_text(std::move(text)) {}
    CFieldString(const char* text) : m_text(text ? text : "") {}
    // Virtual, so that the record set can own and delete records of a derived type through this one.
    virtual ~CFieldString() = default;
    CFieldString(const CFieldString&) = default;
    CFieldString(CFieldString&&) = default;
    CFieldString& operator=(const CFieldString&) = default;
    CFieldString& operator=(CFieldString&&) = default;

    // The fields joined by the delimiter, as the directory jobs build their records.
    static CFieldString Join(std::initializer_list<std::string> fields);

    const std::string& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.empty(); }

    // Fields first to last joined by '|'; last below 0 means through the last field. Fields beyond the end
    // of the record are empty; first below 0, or last below first - 1, gives an empty text.
    CFieldString GetFields(int first, int last) const;
    CFieldString GetField(int index) const { return GetFields(index, index); }
    int CountOf(char c) const;

    bool operator==(const CFieldString& other) const { return m_text == other.m_text; }
    bool operator!=(const CFieldString& other) const { return m_text != other.m_text; }

private:
    std::string m_text;
};
