#include "core/headlines/NewsValue.h"

std::int32_t NewsValue(const std::string& text)
{
    // Unsigned so that texts far longer than a headline wrap as 32-bit arithmetic does instead of overflowing.
    std::uint32_t sum = 0;
    std::uint32_t position = 1;
    for (char c : text) {
        sum += position++ * static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    }
    return static_cast<std::int32_t>(sum);
}
