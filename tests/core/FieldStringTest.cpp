/*
 * Checks how a '|'-delimited record is split, joined and counted. Table-driven cases pass a record
 * and an index range to GetFields and compare the text that comes back, while the plain tests
 * cover GetField, Join and CountOf. Records are built either from raw text or through Join, and
 * both routes share the same zero-based field numbering.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "core/directory/FieldString.h"

namespace {

struct CFieldsCase
{
    const char* record;
    int first;
    int last;
    const char* expected;
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the record and
// range instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const CFieldsCase& c)
{
    return out << '"' << c.record << "\" " << c.first << ".." << c.last;
}

class GetFieldsTest : public ::testing::TestWithParam<CFieldsCase>
{
};

TEST_P(GetFieldsTest, GivesTheFieldsAskedFor)
{
    const CFieldsCase& c = GetParam();
    const CFieldString record(c.record);
    EXPECT_EQ(record.GetFields(c.first, c.last).Text(), c.expected);
    EXPECT_EQ(record.Text(), c.record); // the record itself is never changed
}

// A negative last means through the final field, but only when first is not negative: 1, -1 on
// A|B|C gives B|C, while -1, 1 gives nothing. In a bounded range, fields past the end count as
// empty and keep their delimiters, so 1..3 of A|B is B and two empty fields, B||.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetFieldsTest,
    ::testing::Values(
        // single fields
        CFieldsCase{"ABC|DEF", 0, 0, "ABC"}, CFieldsCase{"ABC|DEF", 1, 1, "DEF"}, CFieldsCase{"ABC|DEF", 2, 2, ""},
        CFieldsCase{"ABC|DEF|", 1, 1, "DEF"}, CFieldsCase{"ABC|DEF|", 2, 2, ""}, CFieldsCase{"|X", 0, 0, ""},
        CFieldsCase{"|X", 1, 1, "X"}, CFieldsCase{"A||B", 1, 1, ""}, CFieldsCase{"A||B", 2, 2, "B"},
        CFieldsCase{"", 0, 0, ""}, CFieldsCase{"", 3, 3, ""},
        // ranges
        CFieldsCase{"A|B|C", 0, 1, "A|B"}, CFieldsCase{"A|B|C", 1, 2, "B|C"}, CFieldsCase{"A|B", 1, 3, "B||"},
        CFieldsCase{"A|B", 2, 4, "||"}, CFieldsCase{"A|", 1, 2, "|"}, CFieldsCase{"||X", 0, 1, "|"},
        // empty results
        CFieldsCase{"A|B|C", 1, 0, ""}, CFieldsCase{"A|B|C", 2, 0, ""}, CFieldsCase{"A|B|C", -1, 1, ""},
        CFieldsCase{"A|B|C", -1, -1, ""},
        // through the last field
        CFieldsCase{"A|B|C", 1, -1, "B|C"}, CFieldsCase{"A|B|C", 0, -1, "A|B|C"}, CFieldsCase{"A|B|C", 2, -5, "C"},
        CFieldsCase{"A|B|C", 3, -1, ""}, CFieldsCase{"|", 0, -1, "|"}));

TEST(FieldStringTest, GetFieldIsOneFieldOfTheRecord)
{
    const CFieldString record = CFieldString::Join({"Technology", "Application Software", "Abacus Inc.", "ABCS"});
    EXPECT_EQ(record.Text(), "Technology|Application Software|Abacus Inc.|ABCS");
    // The fifth entry stands for index 4, one past the last field, which reads as empty.
    const char* fields[] = {"Technology", "Application Software", "Abacus Inc.", "ABCS", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(record.GetField(i).Text(), fields[i]) << i;
    }
}

// Join does not escape its inputs, so these three strings read back as four fields.
TEST(FieldStringTest, ADelimiterInsideAFieldShiftsTheLaterFields)
{
    const CFieldString record = CFieldString::Join({"Tech", "Hard|Soft", "x.html"});
    EXPECT_EQ(record.GetField(1).Text(), "Hard");
    EXPECT_EQ(record.GetField(2).Text(), "Soft");
    EXPECT_EQ(record.GetField(3).Text(), "x.html");
}

TEST(FieldStringTest, CountOfCountsEveryOccurrence)
{
    EXPECT_EQ(CFieldString("A||B|").CountOf('|'), 3);
    EXPECT_EQ(CFieldString("A||B|").CountOf('A'), 1);
    EXPECT_EQ(CFieldString("").CountOf('|'), 0);
    // The explicit length keeps both null characters; a bare literal would end at the first one.
    EXPECT_EQ(CFieldString(std::string("a\0b\0", 4)).CountOf('\0'), 2);
}

TEST(FieldStringTest, JoinKeepsEmptyFields)
{
    EXPECT_EQ(CFieldString::Join({"", "B", ""}).Text(), "|B|");
    EXPECT_EQ(CFieldString::Join({""}).Text(), "");
}

} // namespace
