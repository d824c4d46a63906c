#pragma once

#include <string>

// The first 64 bits of the SHA-256 digest of text, as 16 lower-case hex digits: equal texts give equal hashes,
// and two different headlines of one symbol practically never share one.
std::string TextHash64(const std::string& text);
