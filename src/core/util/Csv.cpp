/*
 * Reads CSV text into records in a single pass and quotes single fields for writing. ParseCsv
 * first has the delimiter chosen from the first line, then collects characters into a field,
 * fields into a record and records into the table. On an error it returns at once, with the
 * records completed so far.
 */
#include "core/util/Csv.h"

namespace {
char DetectDelimiter(const std::string& text, std::size_t from)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // A doubled quote flips the state twice and so leaves it unchanged. Line breaks inside
            // quotes do not end the first line.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
    }
    // Semicolons must outnumber commas and at least equal tabs, so two semicolons and one comma
    // give a semicolon. A tie with commas, or a line with no candidate, gives a comma.
    if (semicolons > commas && semicolons >= tabs) {
        return ';';
    }
    return tabs > commas ? '\t' : ',';
}
} // namespace

CCsvTable ParseCsv(const std::string& text)
{
    CCsvTable table;
    std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    table.delimiter = DetectDelimiter(text, i);
    const char delimiter = table.delimiter;

    int line = 1;
    std::vector<std::string> record;
    std::string field;
    bool recordStarted = false;
    while (i < text.size()) {
        if (!recordStarted) {
            // The starting line is noted before the record is complete, so both error paths take
            // it off again to keep lines and records the same length.
            table.lines.push_back(line);
            recordStarted = true;
        }
        char c = text[i];
        // A quote opens a quoted field only at the field's start; later in an unquoted field it is
        // an ordinary character.
        if (c == '"' && field.empty()) {
            int openedOn = line;
            ++i;
            for (;;) {
                if (i >= text.size()) {
                    table.error = "a quoted field is not closed";
                    table.errorLine = openedOn;
                    table.lines.pop_back();
                    return table;
                }
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A CR followed by LF is not counted here, because the LF is counted on the next
                // turn.
                if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
                    ++line;
                }
                field += text[i++];
            }
            if (i < text.size() && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') {
                table.error = "text after a closing quote";
                table.errorLine = line;
                table.lines.pop_back();
                return table;
            }
            // The next character is a delimiter, a line break or the end of the text, and the
            // outer loop closes the field there.
            continue;
        }
        if (c == delimiter) {
            record.push_back(std::move(field));
            field.clear();
            ++i;
        } else if (c == '\n' || c == '\r') {
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            ++line;
            record.push_back(std::move(field));
            field.clear();
            table.records.push_back(std::move(record));
            record.clear();
            recordStarted = false;
        } else {
            field += c;
            ++i;
        }
    }
    // This stores a last line that has no line break. Text ending in a line break starts no
    // further record, while "a," ends as two fields, the second empty.
    if (recordStarted) {
        record.push_back(std::move(field));
        table.records.push_back(std::move(record));
    }
    return table;
}

std::string CsvField(const std::string& field, char delimiter)
{
    if (field.find_first_of(std::string("\"\r\n") + delimiter) == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    // Each inner quote is doubled, so a"b becomes "a""b".
    for (char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}
