// The items of a menu attribute: top-level items, each with its sub-items, and the item codes (hidden
// values) that map a stored code value to an item. The attribute's own tree owns its codes; the
// sub-item trees of its items list the same objects and never delete them, so that deleting an
// item (or a copy, clear or destruction of the tree) frees each code exactly once.
#pragma once

#include "core/CString.h"

#include <unordered_map>
#include <vector>

class CMenuItemCode
{
public:
    CMenuItemCode() = default;
    CMenuItemCode(const CString& attribute, const CString& item, const CString& code)
        : m_strAttribute(attribute), m_strItem(item), m_strCode(code)
    {
    }
    bool CopyFrom(const CMenuItemCode* source);

    CString m_strAttribute; // name of the menu attribute
    CString m_strItem;      // item text
    CString m_strCode;      // code text
};

// The name the attribute editors use for an item code.
using CHiddenValueLink = CMenuItemCode;

class CMenuItemNode;

class CMenuItemTree
{
public:
    CMenuItemTree() = default;
    CMenuItemTree(const CMenuItemTree&) = delete;
    CMenuItemTree& operator=(const CMenuItemTree&) = delete;
    ~CMenuItemTree();

    // Deletes every item and every code this tree owns (taking the shared ones out of the items'
    // sub-item lists first), sets the indexes to 0 and forgets the source file.
    void Clear();
    // Deep copy of items, sub-items and codes: the copy owns new code objects, and its sub-item
    // trees list those new objects where the source's listed the source's.
    bool CopyFrom(const CMenuItemTree* source);

    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    CMenuItemNode* FindItem(const CString& name) const; // exact comparison

    bool CopyItemsFrom(const CMenuItemTree* source,
                       const std::unordered_map<const CMenuItemCode*, CMenuItemCode*>* codes);

    std::vector<CMenuItemNode*> m_Items;
    std::vector<CMenuItemCode*> m_Codes;
    int m_nWorking = 0;
    int m_nDefault = 0; // 0-based; -1 none
    int m_nCount = 0;
    CString m_strSourceFile; // empty when the items are part of the definition
};

class CMenuItemNode
{
public:
    CMenuItemNode() = default;
    explicit CMenuItemNode(const CString& name) : m_strName(name) {}
    // The sub-item tree's codes belong to the attribute's tree: they are forgotten, not deleted.
    ~CMenuItemNode() { m_SubItems.m_Codes.clear(); }
    CMenuItemNode(const CMenuItemNode&) = delete;
    CMenuItemNode& operator=(const CMenuItemNode&) = delete;
    // Copies the text and the sub-items; the sub-item tree's codes are mapped through codes
    // (source object to its copy) and codes without a copy are left out.
    bool CopyFrom(const CMenuItemNode* source,
                  const std::unordered_map<const CMenuItemCode*, CMenuItemCode*>* codes = nullptr);

    CString m_strName;
    CMenuItemTree m_SubItems;
};
