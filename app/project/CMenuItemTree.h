// The items of a menu attribute: top-level items, each with its sub-items, and the item codes that
// map a stored code value to an item. Item codes read from a file are shared between the
// attribute's tree and the sub-item trees of its items; Clear deletes each object once.
#pragma once

#include "core/CString.h"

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

class CMenuItemNode;

class CMenuItemTree
{
public:
    CMenuItemTree() = default;
    CMenuItemTree(const CMenuItemTree&) = delete;
    CMenuItemTree& operator=(const CMenuItemTree&) = delete;
    ~CMenuItemTree();

    // Deletes every item and code (shared codes once), sets the indexes to 0 and forgets the
    // source file.
    void Clear();
    // Deep copy; afterwards every tree level owns its own code objects.
    bool CopyFrom(const CMenuItemTree* source);

    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    CMenuItemNode* FindItem(const CString& name) const; // exact comparison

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
    bool CopyFrom(const CMenuItemNode* source);

    CString m_strName;
    CMenuItemTree m_SubItems;
};
