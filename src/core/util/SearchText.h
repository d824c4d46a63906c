#pragma once

#include <string>
#include <vector>

// Search over stored headlines: whole words, case and accents ignored, "word*" as a prefix, "a phrase" in
// double quotes, tickers with '.' and '$' as one word (BRK.B, $AAPL). SQLite answers it with FTS5 (the
// unicode61 tokenizer, remove_diacritics 2, tokenchars '.$'); any other database with LIKE over a folded copy
// of the text made here by the same rules, so that both find the same rows.

struct CSearchTerm
{
    std::string words; // folded, one blank between words
    bool prefix = false;
    bool phrase = false;
};

// The text as its words: lower case, accents removed, every character that is not a letter, a digit, '.' or
// '$' a separator; one blank between words and one at each end, so " word " finds a whole word.
std::string FoldedWords(const std::string& utf8);

std::vector<CSearchTerm> ParseSearch(const std::string& queryUtf8);
// An FTS5 MATCH expression for the terms, every term required.
std::string FullTextQuery(const std::vector<CSearchTerm>& terms);
// One LIKE pattern (escape character '\') over FoldedWords text for each term.
std::vector<std::string> LikePatterns(const std::vector<CSearchTerm>& terms);
