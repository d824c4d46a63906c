#pragma once

#include <cstdint>
#include <string>

// The identity of a headline within one symbol: 1*s(t1) + 2*s(t2) + ... with s the byte as a signed 8-bit
// number, summed in 32-bit arithmetic. Stored in NEWS.news; the job and the headline click must agree on it.
std::int32_t NewsValue(const std::string& text);
