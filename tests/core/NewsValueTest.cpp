/*
 * Pins the number NewsValue gives a text: the sum of its signed bytes, each times its position
 * from 1, wrapped to 32 bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/headlines/NewsValue.h"

TEST(NewsValue, WeighsEachSignedByteByItsPosition)
{
    // For "abc" the sum is 97*1 + 98*2 + 99*3 = 590. Bytes from \x80 up count as negative, so \xE9
    // gives -23.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"", 0},
        {"abc", 590},
        {"\xE9", -23},
        {"a\xFF", 97 - 2},
        {std::string(255, '\x80'), -128 * (255 * 256 / 2)},
        {std::string(255, '\x7F'), 127 * (255 * 256 / 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NewsValue(c.first), c.second) << c.first.size() << " bytes";
    }
}

TEST(NewsValue, DifferentTextsCanShareAValue)
{
    // Both beginnings give 293: 97 + 2*98 and 99 + 2*97. Equal values therefore do not prove equal
    // texts.
    EXPECT_EQ(NewsValue("ab: IBM rises"), NewsValue("ca: IBM rises"));
    EXPECT_NE(NewsValue("ab"), NewsValue("ba"));
}

TEST(NewsValue, VeryLongTextsWrapAsThirtyTwoBitSums)
{
    // 100,000 bytes of 127: the sum 127 * n(n+1)/2 is taken modulo 2^32.
    const std::uint64_t n = 100000;
    const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(127 * (n * (n + 1) / 2)));
    EXPECT_EQ(NewsValue(std::string(n, '\x7F')), expected);
}
