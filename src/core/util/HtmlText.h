#pragma once

#include <string>
#include <vector>

// Headlines in feeds often hold escaped HTML ("&lt;b&gt;Apple&lt;/b&gt;"). These turn such UTF-8 text into
// plain UTF-8 text.

// Tags ("<b>", "</a>", "<br/>", "<!-- -->") removed; a '<' that does not open a tag ("5 < 6") stays.
std::string StripHtmlTags(const std::string& text);

// HTML character references (&amp; &nbsp; &eacute; &#8217; &#x2019;) decoded, numeric ones 128 to 159 as
// browsers read them (Windows-1252); unknown names left as they stand.
std::string DecodeHtmlEntities(const std::string& text);

// The HTML entity name's character, or 0 when it is not one this table knows.
char32_t HtmlEntityCodePoint(const std::string& name);
// Every name the table knows.
std::vector<std::string> HtmlEntityNames();
