/*
 * Tests a balanced binary tree of text records: its rotations, ownership, lookup, byte order and
 * iterator, and a long random run compared with std::set. Walk lists the records in iterator
 * order, Shape prints the structure, and CheckSubtree recomputes heights to check the stored
 * balances and parent links. Records are made with new and handed to Insert. The tree deletes
 * those it accepted in RemoveAll or its destructor, while the second argument of Insert decides
 * who deletes a duplicate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/directory/RecordTree.h"

namespace {

// A record that counts its own destruction.
class CTrackedRecord : public CFieldString
{
public:
    // Keeps a reference to the counter, so the counter must outlive the record. The tests declare
    // it before the tree, whose destructor still adds to it.
    CTrackedRecord(const std::string& text, int& destroyed) : CFieldString(text), m_destroyed(destroyed) {}
    // An override, so it also runs when the record is deleted through a pointer to its base class.
    ~CTrackedRecord() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

std::vector<std::string> Walk(const CRecordTree& tree)
{
    std::vector<std::string> texts;
    for (CRecordTreeIterator it(tree); it.IsValid(); it.Next()) {
        texts.push_back(it.Get()->Text());
    }
    return texts;
}

// "text[balance](left,right)", "-" for a missing child.
std::string Shape(const CRecordTreeNode* node)
{
    if (!node) {
        return "-";
    }
    std::string text = node->Element()->Text() + "[" + std::to_string(node->Balance()) + "]";
    // A leaf is printed without brackets, as "A[0]". With one child the other side shows as a
    // dash, as in "C[1](-,D[0])", so left and right cannot be mixed up.
    if (node->Left() || node->Right()) {
        text += "(" + Shape(node->Left()) + "," + Shape(node->Right()) + ")";
    }
    return text;
}

// Checks balances and parent links below node and returns the height.
int CheckSubtree(const CRecordTreeNode* node, const CRecordTreeNode* parent, int& nodes)
{
    // A missing child has height 0 and a leaf height 1, which makes a lone right child a balance
    // of +1.
    if (!node) {
        return 0;
    }
    // Adds to the caller's count through the whole recursion, so the caller must start it at 0.
    ++nodes;
    EXPECT_EQ(node->Parent(), parent) << node->Element()->Text();
    const int left = CheckSubtree(node->Left(), node, nodes);
    const int right = CheckSubtree(node->Right(), node, nodes);
    // The stored balance is compared with the real heights. A rotation that moved the nodes but
    // left a stale balance would still walk in order and only show up here.
    EXPECT_EQ(node->Balance(), right - left) << node->Element()->Text();
    EXPECT_LE(std::abs(right - left), 1) << node->Element()->Text();
    return 1 + std::max(left, right);
}

struct CShapeCase
{
    std::vector<std::string> order;
    std::string shape;
};

// GoogleTest finds this operator by the type's namespace and uses it to print the parameter of a
// failing case; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const CShapeCase& c)
{
    for (const std::string& text : c.order) {
        out << text << ' ';
    }
    return out;
}

class RecordTreeShapeTest : public ::testing::TestWithParam<CShapeCase>
{
};

TEST_P(RecordTreeShapeTest, RotatesIntoTheExpectedShape)
{
    CRecordTree tree;
    for (const std::string& text : GetParam().order) {
        ASSERT_NE(tree.Insert(new CFieldString(text), true), nullptr) << text;
    }
    EXPECT_EQ(Shape(tree.Root()), GetParam().shape);
    // A rotation at the top must also clear the parent link of the node that rises to be the root.
    EXPECT_EQ(tree.Root()->Parent(), nullptr);
    int nodes = 0;
    CheckSubtree(tree.Root(), nullptr, nodes);
}

// Traced for 50 20 80 10 30 25: 25 goes below 30, so 20 leans right by one and 50 left by two. 30
// rises to the root, with 20 on its left and 50 on its right. Its child 25 moves over to 20, which
// becomes even, and 50 is left with just 80, hence its balance of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTreeShapeTest,
    ::testing::Values(
        // left rotation at A
        CShapeCase{{"A", "B", "C"}, "B[0](A[0],C[0])"},
        // right rotation at C
        CShapeCase{{"C", "B", "A"}, "B[0](A[0],C[0])"},
        // left-right rotation at C
        CShapeCase{{"C", "A", "B"}, "B[0](A[0],C[0])"},
        // right-left rotation at A
        CShapeCase{{"A", "C", "B"}, "B[0](A[0],C[0])"},
        // no rotation: the balances only lean
        CShapeCase{{"B", "A", "C", "D"}, "B[1](A[0],C[1](-,D[0]))"},
        // left-right with the middle node leaning left, below the root
        CShapeCase{{"50", "20", "80", "10", "30", "25"}, "30[0](20[0](10[0],25[0]),50[1](-,80[0]))"},
        // left-right with the middle node leaning right
        CShapeCase{{"50", "20", "80", "10", "30", "35"}, "30[0](20[-1](10[0],-),50[0](35[0],80[0]))"},
        // right-left with the middle node leaning right
        CShapeCase{{"50", "20", "80", "70", "90", "75"}, "70[0](50[-1](20[0],-),80[0](75[0],90[0]))"},
        // right-left with the middle node leaning left
        CShapeCase{{"50", "20", "80", "70", "90", "65"}, "70[0](50[0](20[0],65[0]),80[1](-,90[0]))"},
        // a rotation below the root keeps the root
        CShapeCase{{"D", "B", "E", "A", "F", "G"}, "D[0](B[-1](A[0],-),F[0](E[0],G[0]))"}));

TEST(RecordTreeTest, TheFirstRecordBecomesTheRoot)
{
    CRecordTree tree;
    CFieldString* record = new CFieldString("Technology|8conameu.html");
    CRecordTreeNode* node = tree.Insert(record, true);
    ASSERT_EQ(node, tree.Root());
    // The tree keeps the very pointer it was given, not a copy of the record.
    EXPECT_EQ(node->Element(), record);
    EXPECT_EQ(node->Balance(), 0);
    EXPECT_EQ(node->Parent(), nullptr);

    CRecordTreeIterator it(tree);
    ASSERT_TRUE(it.IsValid());
    EXPECT_EQ(it.Get(), record);
    it.Next();
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(it.Get(), nullptr);
    // Stepping on from the end is allowed and changes nothing; First brings the iterator back to
    // the smallest record.
    it.Next();
    EXPECT_FALSE(it.IsValid());
    it.First();
    EXPECT_EQ(it.Get(), record);
}

TEST(RecordTreeTest, AnIteratorOnAnEmptySetIsInvalidAtOnce)
{
    CRecordTree tree;
    CRecordTreeIterator it(tree);
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(it.Get(), nullptr);
    it.First();
    EXPECT_FALSE(it.IsValid());
}

TEST(RecordTreeTest, ADuplicateIsRejectedAndDestroyed)
{
    int destroyed = 0;
    CRecordTree tree;
    for (const char* text : {"B", "A", "C"}) {
        tree.Insert(new CTrackedRecord(text, destroyed), true);
    }
    // The shape is taken as text, so the comparison after the refused insert covers structure and
    // balances as well as order.
    const std::string before = Shape(tree.Root());

    EXPECT_EQ(tree.Insert(new CTrackedRecord("A", destroyed), true), nullptr);
    // The refused record is destroyed within Insert itself, so the caller must not touch it
    // afterwards.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Shape(tree.Root()), before);
    EXPECT_EQ(Walk(tree), (std::vector<std::string>{"A", "B", "C"}));

    tree.RemoveAll();
    // Three records held by the tree and the one refused earlier make four.
    EXPECT_EQ(destroyed, 4);
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_TRUE(Walk(tree).empty());
}

TEST(RecordTreeTest, ADuplicateStaysTheCallersWithoutDeleteIfDuplicate)
{
    int destroyed = 0;
    CRecordTree tree;
    // The flag concerns duplicates alone: with false, the tree still takes over a record that it
    // accepts.
    tree.Insert(new CTrackedRecord("A", destroyed), false);
    CTrackedRecord* duplicate = new CTrackedRecord("A", destroyed);
    EXPECT_EQ(tree.Insert(duplicate, false), nullptr);
    EXPECT_EQ(destroyed, 0);
    // With false the refused record is still the caller's, and leaving out this delete would leak
    // it.
    delete duplicate;
    EXPECT_EQ(destroyed, 1);
}

TEST(RecordTreeTest, ANullRecordIsRefused)
{
    CRecordTree tree;
    EXPECT_EQ(tree.Insert(nullptr, true), nullptr);
    EXPECT_TRUE(tree.IsEmpty());
}

TEST(RecordTreeTest, TheSetDeletesItsRecordsWhenItGoes)
{
    int destroyed = 0;
    {
        // The inner block ends the tree's life before the counter is checked.
        CRecordTree tree;
        for (const char* text : {"D", "B", "F", "A", "C", "E", "G"}) {
            tree.Insert(new CTrackedRecord(text, destroyed), true);
        }
    }
    EXPECT_EQ(destroyed, 7);
}

TEST(RecordTreeTest, FindLooksUpByTheWholeText)
{
    CRecordTree tree;
    // All three begin with "Tech" and two share each second field, so a lookup by one field or by
    // a prefix could return the wrong record.
    for (const char* text : {"Tech|a.html", "Technology|a.html", "Tech|b.html"}) {
        tree.Insert(new CFieldString(text), true);
    }
    const CRecordTreeNode* node = tree.Find(CFieldString("Technology|a.html"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Element()->Text(), "Technology|a.html");
    EXPECT_EQ(tree.Find(CFieldString("Tech")), nullptr);
    EXPECT_EQ(tree.Find(CFieldString("tech|a.html")), nullptr);
    EXPECT_EQ(CRecordTree().Find(CFieldString("Tech|a.html")), nullptr);
}

struct COrderCase
{
    std::string first;
    std::string second;
};

std::ostream& operator<<(std::ostream& out, const COrderCase& c)
{
    return out << '"' << c.first << "\" before \"" << c.second << '"';
}

class RecordTreeOrderTest : public ::testing::TestWithParam<COrderCase>
{
};

TEST_P(RecordTreeOrderTest, SortsTheWholeTextAsUnsignedBytes)
{
    const COrderCase& c = GetParam();
    // Both directions are checked, since a comparison that is wrong one way round would still
    // build a tree, but with records that Find misses.
    EXPECT_LT(CRecordTree::Compare(c.first, c.second), 0);
    EXPECT_GT(CRecordTree::Compare(c.second, c.first), 0);
    CRecordTree tree;
    // The later text goes in first, so the order of the walk cannot come from the order of
    // insertion.
    tree.Insert(new CFieldString(c.second), true);
    ASSERT_NE(tree.Insert(new CFieldString(c.first), true), nullptr);
    EXPECT_EQ(Walk(tree), (std::vector<std::string>{c.first, c.second}));
}

// The byte values decide: the delimiter is 124, while 'n' is 110 and '9' is 57, so a longer first
// field can come before its own prefix.
INSTANTIATE_TEST_SUITE_P(Cases, RecordTreeOrderTest,
                         ::testing::Values(
                             // 'n' sorts before the delimiter, so the longer first field comes first
                             COrderCase{"Technology|8conameu.html", "Tech|8conameu.html"},
                             // digits too sort before the delimiter
                             COrderCase{"Tech9|x", "Tech|x"},
                             // letter case makes two records; the upper-case letter comes first
                             COrderCase{"Technology|x", "technology|x"}, COrderCase{"ABC|x", "ABc|x"},
                             // a prefix sorts first
                             COrderCase{"Tech", "Tech|"}, COrderCase{"", "A"},
                             // bytes above 127 compare unsigned: after the delimiter
                             COrderCase{"Caf|x", "Caf\xC3\xA9|x"}, COrderCase{"~", "\x80"}));

TEST(RecordTreeTest, KeepsItsInvariantsOverThousandsOfRandomRecords)
{
    // The fixed seed repeats the same run on one standard library, but the distributions may give
    // other values on another. The checks therefore compare with counts taken during the run.
    std::mt19937 random(20060314);
    // A small alphabet, delimiter and high bytes included, so that duplicates and shared prefixes are common.
    const std::string alphabet = "aAb|z\xE9";
    std::set<std::string> expected;
    int destroyed = 0;
    int duplicates = 0;
    CRecordTree tree;
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        // Length 0 is allowed, so the empty text is a record too. About one draw in seven has this
        // length, which alone yields hundreds of duplicates.
        const int length = std::uniform_int_distribution<int>(0, 6)(random);
        for (int k = 0; k < length; ++k) {
            text += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        }
        const bool added = tree.Insert(new CTrackedRecord(text, destroyed), true) != nullptr;
        // The second part of what std::set returns says whether the text was new, and Insert must
        // agree each time.
        EXPECT_EQ(added, expected.insert(text).second) << text;
        duplicates += added ? 0 : 1;
    }
    ASSERT_GT(duplicates, 0);
    // So far just the refused records are gone; the accepted ones are still held by the tree.
    EXPECT_EQ(destroyed, duplicates);

    int nodes = 0;
    const int height = CheckSubtree(tree.Root(), nullptr, nodes);
    EXPECT_EQ(nodes, static_cast<int>(expected.size()));
    // An AVL tree of n nodes is below 1.45 log2(n + 2) high.
    EXPECT_LT(height, 1.45 * std::log2(nodes + 2));

    // std::string compares as unsigned bytes too.
    EXPECT_EQ(Walk(tree), std::vector<std::string>(expected.begin(), expected.end()));
    for (const std::string& text : expected) {
        const CRecordTreeNode* node = tree.Find(CFieldString(text));
        ASSERT_NE(node, nullptr) << text;
        EXPECT_EQ(node->Element()->Text(), text);
    }

    tree.RemoveAll();
    // Each of the 6000 records is destroyed exactly once, either as a duplicate or here.
    EXPECT_EQ(destroyed, 6000);
}

TEST(RecordTreeTest, RemoveAllCountsItsCalls)
{
    CRecordTree tree;
    // The starting value is not assumed, just the difference. The second call counts as well,
    // although the tree is empty by then.
    const auto before = tree.Generation();
    tree.RemoveAll();
    tree.RemoveAll();
    EXPECT_EQ(tree.Generation(), before + 2);
}

} // namespace
