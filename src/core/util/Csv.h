#pragma once

#include <string>
#include <vector>

// RFC 4180 text: quoted fields may hold the delimiter, doubled quotes and line breaks. The delimiter is told
// from the first line (comma, semicolon or tab, whichever appears most outside quotes), a UTF-8 byte order
// mark is dropped, and CR LF, LF or CR end a record.
struct CCsvTable
{
    char delimiter = ',';
    std::vector<std::vector<std::string>> records; // the header line is records[0] when the file has one
    std::vector<int> lines;                        // the line each record starts on, from 1
    std::string error;                             // empty when the whole text was read
    int errorLine = 0;
};

CCsvTable ParseCsv(const std::string& text);

// One field quoted as RFC 4180 asks when it holds the delimiter, a quote or a line break.
std::string CsvField(const std::string& field, char delimiter = ',');
