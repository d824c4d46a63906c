#pragma once

#include <QString>
#include <string>

// Stored and page texts are bytes: UTF-8 when they are valid UTF-8 (a stored U+FFFD stays U+FFFD), else
// Windows-1252, whose five undefined bytes show as the C1 code points of the same number. Every view, the
// status bar and the captions read bytes through this one rule, so a text shows alike wherever it appears.
QString DecodeStoredText(const std::string& bytes);

// A text the user typed, as the database is given it (UTF-8).
std::string EncodeStoredText(const QString& text);
