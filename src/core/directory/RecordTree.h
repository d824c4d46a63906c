#pragma once

#include <cstdint>

#include "core/directory/FieldString.h"

class CRecordTree;

// One record of the set. The node owns its record and its subtrees.
class CRecordTreeNode final
{
public:
    CRecordTreeNode(CFieldString* element, CRecordTreeNode* parent) : m_element(element), m_parent(parent) {}
    // Deletes the left subtree, then the right subtree, then the record.
    ~CRecordTreeNode();
    CRecordTreeNode(const CRecordTreeNode&) = delete;
    CRecordTreeNode& operator=(const CRecordTreeNode&) = delete;

    const CFieldString* Element() const { return m_element; }
    // Height of the right subtree minus height of the left one: -1, 0 or +1.
    int Balance() const { return m_balance; }
    const CRecordTreeNode* Parent() const { return m_parent; }
    const CRecordTreeNode* Left() const { return m_left; }
    const CRecordTreeNode* Right() const { return m_right; }

private:
    friend class CRecordTree;
    friend class CRecordTreeIterator;

    CFieldString* m_element;
    std::int32_t m_balance = 0;
    CRecordTreeNode* m_parent;
    CRecordTreeNode* m_left = nullptr;
    CRecordTreeNode* m_right = nullptr;
};

// The sorted, duplicate-free set in which the directory jobs gather a page's records: an AVL tree with
// parent links. Records compare by their whole text as unsigned bytes, delimiters included.
class CRecordTree final
{
public:
    CRecordTree() = default;
    ~CRecordTree();
    CRecordTree(const CRecordTree&) = delete;
    CRecordTree& operator=(const CRecordTree&) = delete;

    // Three-way comparison of two record texts as unsigned bytes; a prefix sorts first.
    static int Compare(const CFieldString& a, const CFieldString& b);

    // Takes the heap record and returns its node. When a record with an equal text is present the set is
    // unchanged and null is returned; the record is then deleted if deleteIfDuplicate is set, else it stays
    // the caller's. A null record is refused (null).
    CRecordTreeNode* Insert(CFieldString* record, bool deleteIfDuplicate);
    const CRecordTreeNode* Find(const CFieldString& key) const;
    // Deletes every node and record.
    void RemoveAll();

    const CRecordTreeNode* Root() const { return m_root; }
    bool IsEmpty() const { return m_root == nullptr; }
    // Counts the RemoveAll calls, so that a run can tell whether another run has emptied the set since.
    std::uint64_t Generation() const { return m_generation; }

private:
    friend class CRecordTreeIterator;

    void Retrace(CRecordTreeNode* node);
    static void TakePlace(CRecordTreeNode* x, CRecordTreeNode* y);
    static void RotateLeft(CRecordTreeNode* x);
    static void RotateRight(CRecordTreeNode* x);
    static void RotateLeftRight(CRecordTreeNode* x);
    static void RotateRightLeft(CRecordTreeNode* x);

    CRecordTreeNode* m_root = nullptr;
    std::uint64_t m_generation = 0;
};

// Walks the set in ascending order. Nothing may be inserted while an iterator is in use.
class CRecordTreeIterator final
{
public:
    // Stands on the smallest record, or past the end for an empty set.
    explicit CRecordTreeIterator(const CRecordTree& tree);

    void First();
    bool IsValid() const { return m_current != nullptr; }
    void Next();
    // Null when past the end.
    const CFieldString* Get() const { return m_current ? m_current->m_element : nullptr; }

private:
    static CRecordTreeNode* Smallest(CRecordTreeNode* node);

    CRecordTreeNode* m_current = nullptr;
    CRecordTreeNode* m_startRoot;
};
