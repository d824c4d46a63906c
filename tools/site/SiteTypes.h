#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// One of the nine market sectors. link is the target as written in the sector index ("s3.html"),
// which is what the sector job stores; the program fetches "/p/" + link, which is path.
struct CSiteSector
{
    std::string name;
    std::string link; // "s3.html"
    std::string path; // "/p/s3.html"
};

struct CSiteIndustry
{
    std::string sector;
    std::string name;
    std::string link; // "i3_2.html", as written in the sector's page
    std::string path; // "/p/i3_2.html"
};

struct CSiteCompany
{
    std::string sector;
    std::string industry;
    std::string name;
    std::string symbol; // upper case, 1 to 5 letters, unique across the site
};

// A headline as the quote page shows it.
struct CSiteHeadline
{
    std::string symbol;
    int number = 0;          // 0 is the symbol's oldest headline; the article is "/a/<symbol>/<number>.html"
    std::string text;        // as written in the page, quotes and apostrophes included
    std::string scannedText; // text without ' and ", which is what the headline scanner keeps
    std::string source;
    std::string timeText; // "9:05am" for a listed headline, "Mon Dec 14" for the final dated one
    std::string path;     // "/a/IBM/14.html"; the page links "http://" + Host header + path
    std::time_t published = 0;
};
