/*
 * Keeps records in a height-balanced tree ordered by their text and walks them in ascending order.
 * Insert goes down from the root by Compare, hangs the new node at a free place and calls Retrace,
 * which climbs the parent links, updates balances and rotates where a side has grown too high.
 * Find follows the same comparisons, so a record's text must not change while it is in the tree.
 * The iterator keeps the root it was given, which an insertion or RemoveAll can make stale.
 */
#include "core/directory/RecordTree.h"

#include <algorithm>
#include <cstring>
#include <memory>

CRecordTreeNode::~CRecordTreeNode()
{
    // Each delete runs this destructor again for the subtree, so the recursion goes as deep as the
    // tree is high; balancing keeps that depth logarithmic.
    delete m_left;
    delete m_right;
    delete m_element;
}

CRecordTree::~CRecordTree()
{
    delete m_root;
}

int CRecordTree::Compare(const CFieldString& a, const CFieldString& b)
{
    const std::string& x = a.Text();
    const std::string& y = b.Text();
    // memcmp compares as unsigned char.
    const int result = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (result != 0) {
        return result < 0 ? -1 : 1;
    }
    // Equal over the common length, so the sizes decide: "Tech" against "Technology" compares 4
    // with 10 and gives -1.
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

CRecordTreeNode* CRecordTree::Insert(CFieldString* record, bool deleteIfDuplicate)
{
    if (!record) {
        return nullptr;
    }
    // Owned from here on, so that a failed node allocation does not leak it.
    std::unique_ptr<CFieldString> owned(record);
    if (!m_root) {
        m_root = new CRecordTreeNode(record, nullptr);
        owned.release();
        return m_root;
    }

    CRecordTreeNode* parent = m_root;
    int order = 0;
    for (;;) {
        // The parent's text is compared with the new one, so 1 means that the record belongs to
        // the left. The last value also picks the side on which the node is hung after the loop.
        order = Compare(*parent->m_element, *record);
        if (order == 0) {
            if (!deleteIfDuplicate) {
                owned.release();
            }
            return nullptr;
        }
        CRecordTreeNode* next = order > 0 ? parent->m_left : parent->m_right;
        if (!next) {
            break;
        }
        parent = next;
    }

    CRecordTreeNode* node = new CRecordTreeNode(record, parent);
    owned.release();
    if (order < 0) {
        parent->m_right = node;
    } else {
        parent->m_left = node;
    }
    Retrace(node);
    // A rotation at the root hangs the old root below the new one.
    while (m_root->m_parent) {
        m_root = m_root->m_parent;
    }
    return node;
}

// Climbs from a node whose subtree has grown by one level. A level parent now leans and has grown
// too, so the climb goes on; a parent that leaned the other way becomes level at its old height,
// and the climb ends. A parent already leaning this way is rotated, which restores the height from
// before the insertion. Inserting A, B, C in turn leaves A and B at +1, and RotateLeft(A) puts B
// on top.
void CRecordTree::Retrace(CRecordTreeNode* n)
{
    while (CRecordTreeNode* p = n->m_parent) {
        if (n == p->m_left) {
            if (p->m_balance == 0) {
                p->m_balance = -1;
                n = p;
                continue;
            }
            if (p->m_balance > 0) {
                p->m_balance = 0;
            } else if (n->m_balance > 0) {
                // The extra height is in n's right subtree, and a single rotation would only shift
                // it to the other side.
                RotateLeftRight(p);
            } else {
                RotateRight(p);
            }
        } else {
            if (p->m_balance == 0) {
                p->m_balance = 1;
                n = p;
                continue;
            }
            if (p->m_balance < 0) {
                p->m_balance = 0;
            } else if (n->m_balance < 0) {
                RotateRightLeft(p);
            } else {
                RotateLeft(p);
            }
        }
        return;
    }
}

// y takes x's place under x's parent (or becomes parentless when x was the root).
void CRecordTree::TakePlace(CRecordTreeNode* x, CRecordTreeNode* y)
{
    CRecordTreeNode* parent = x->m_parent;
    y->m_parent = parent;
    if (parent) {
        if (parent->m_left == x) {
            parent->m_left = y;
        } else {
            parent->m_right = y;
        }
    }
}

void CRecordTree::RotateLeft(CRecordTreeNode* x)
{
    CRecordTreeNode* y = x->m_right;
    if (!y) {
        return;
    }
    // The left subtree of y lies between x and y in order, so it can move below x.
    x->m_right = y->m_left;
    if (x->m_right) {
        x->m_right->m_parent = x;
    }
    TakePlace(x, y);
    y->m_left = x;
    x->m_parent = y;
    if (y->m_balance != 0) {
        x->m_balance = 0;
        y->m_balance = 0;
    } else {
        x->m_balance = 1;
        y->m_balance = -1;
    }
}

void CRecordTree::RotateRight(CRecordTreeNode* x)
{
    CRecordTreeNode* y = x->m_left;
    if (!y) {
        return;
    }
    x->m_left = y->m_right;
    if (x->m_left) {
        x->m_left->m_parent = x;
    }
    TakePlace(x, y);
    y->m_right = x;
    x->m_parent = y;
    if (y->m_balance != 0) {
        x->m_balance = 0;
        y->m_balance = 0;
    } else {
        x->m_balance = -1;
        y->m_balance = 1;
    }
}

void CRecordTree::RotateLeftRight(CRecordTreeNode* x)
{
    CRecordTreeNode* y = x->m_left;
    CRecordTreeNode* z = y ? y->m_right : nullptr;
    if (!z) {
        return;
    }
    y->m_right = z->m_left;
    if (y->m_right) {
        y->m_right->m_parent = y;
    }
    x->m_left = z->m_right;
    if (x->m_left) {
        x->m_left->m_parent = x;
    }
    TakePlace(x, z);
    z->m_left = y;
    y->m_parent = z;
    z->m_right = x;
    x->m_parent = z;
    // At -1 the right subtree of z was the shorter one; x has received it, so x ends at +1 and y
    // at 0. The old balance must be read before z is reset.
    x->m_balance = z->m_balance < 0 ? 1 : 0;
    y->m_balance = z->m_balance > 0 ? -1 : 0;
    z->m_balance = 0;
}

void CRecordTree::RotateRightLeft(CRecordTreeNode* x)
{
    CRecordTreeNode* y = x->m_right;
    CRecordTreeNode* z = y ? y->m_left : nullptr;
    if (!z) {
        return;
    }
    x->m_right = z->m_left;
    if (x->m_right) {
        x->m_right->m_parent = x;
    }
    y->m_left = z->m_right;
    if (y->m_left) {
        y->m_left->m_parent = y;
    }
    TakePlace(x, z);
    z->m_left = x;
    x->m_parent = z;
    z->m_right = y;
    y->m_parent = z;
    // Mirrored: at +1 x has received the shorter left subtree of z and ends at -1.
    x->m_balance = z->m_balance > 0 ? -1 : 0;
    y->m_balance = z->m_balance < 0 ? 1 : 0;
    z->m_balance = 0;
}

const CRecordTreeNode* CRecordTree::Find(const CFieldString& key) const
{
    const CRecordTreeNode* node = m_root;
    while (node) {
        const int order = Compare(*node->m_element, key);
        if (order == 0) {
            return node;
        }
        node = order > 0 ? node->m_left : node->m_right;
    }
    return nullptr;
}

void CRecordTree::RemoveAll()
{
    delete m_root;
    // Cleared so that neither the destructor nor a later Insert meets the deleted nodes.
    m_root = nullptr;
    ++m_generation;
}

CRecordTreeIterator::CRecordTreeIterator(const CRecordTree& tree) : m_startRoot(tree.m_root)
{
    First();
}

CRecordTreeNode* CRecordTreeIterator::Smallest(CRecordTreeNode* node)
{
    while (node && node->m_left) {
        node = node->m_left;
    }
    return node;
}

void CRecordTreeIterator::First()
{
    m_current = Smallest(m_startRoot);
}

void CRecordTreeIterator::Next()
{
    CRecordTreeNode* node = m_current;
    if (!node) {
        return;
    }
    if (node->m_right) {
        m_current = Smallest(node->m_right);
        return;
    }
    // Climb out of right subtrees; the first ancestor reached from its left is next.
    while (node->m_parent && node == node->m_parent->m_right) {
        node = node->m_parent;
    }
    // Null when the climb ended at the root, which finishes the walk.
    m_current = node->m_parent;
}
