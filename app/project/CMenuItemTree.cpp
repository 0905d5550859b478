/*
 * Copies, searches and frees a menu's items together with the code objects that an attribute's
 * tree shares with its items' sub-item trees. A tree copy duplicates the codes first and records
 * each source object with its duplicate in a map. CopyItemsFrom and CMenuItemNode::CopyFrom then
 * call each other down the levels, passing that map along so that sub-item lists point to the new
 * codes.
 */
#include "project/CMenuItemTree.h"

#include <algorithm>
#include <unordered_set>

bool CMenuItemCode::CopyFrom(const CMenuItemCode* source)
{
    if (!source)
        return false;
    m_strAttribute = source->m_strAttribute;
    m_strItem = source->m_strItem;
    m_strCode = source->m_strCode;
    return true;
}

CMenuItemTree::~CMenuItemTree()
{
    Clear();
}

void CMenuItemTree::Clear()
{
    if (!m_Codes.empty())
    {
        // The items' sub-item trees list this tree's codes as well: take them out there, then
        // delete each object once (a list could name one twice).
        std::unordered_set<CMenuItemCode*> owned(m_Codes.begin(), m_Codes.end());
        for (CMenuItemNode* item : m_Items)
        {
            auto& sub = item->m_SubItems.m_Codes;
            sub.erase(
                std::remove_if(sub.begin(), sub.end(), [&](CMenuItemCode* c) { return owned.count(c) != 0; }),
                sub.end());
        }
        m_Codes.clear();
        for (CMenuItemCode* code : owned)
            delete code;
    }
    // Each item's destructor empties its code list before its sub-item tree is destroyed, so the
    // Clear run there deletes only deeper items.
    for (CMenuItemNode* item : m_Items)
        delete item;
    m_Items.clear();
    m_nWorking = m_nDefault = m_nCount = 0;
    m_strSourceFile.Empty();
}

bool CMenuItemTree::CopyItemsFrom(const CMenuItemTree* source,
                                  const std::unordered_map<const CMenuItemCode*, CMenuItemCode*>* codes)
{
    for (const CMenuItemNode* item : source->m_Items)
    {
        auto* copy = new CMenuItemNode;
        // Listed before it is filled, so that a copy that fails part way is still freed by this
        // tree's Clear.
        m_Items.push_back(copy);
        if (!copy->CopyFrom(item, codes))
            return false;
    }
    return true;
}

bool CMenuItemTree::CopyFrom(const CMenuItemTree* source)
{
    if (!source)
        return false;
    // Without this return, Clear would empty the source before it is read.
    if (source == this)
        return true;
    try
    {
        Clear();
        m_nWorking = source->m_nWorking;
        m_nDefault = source->m_nDefault;
        m_nCount = source->m_nCount;
        m_strSourceFile = source->m_strSourceFile;
        std::unordered_map<const CMenuItemCode*, CMenuItemCode*> copies;
        for (const CMenuItemCode* code : source->m_Codes)
        {
            // A code listed twice is copied once: A, B, A becomes A', B', A', with two new
            // objects.
            auto found = copies.find(code);
            if (found != copies.end())
            {
                m_Codes.push_back(found->second);
                continue;
            }
            auto* copy = new CMenuItemCode;
            copy->CopyFrom(code);
            m_Codes.push_back(copy);
            copies.emplace(code, copy);
        }
        return CopyItemsFrom(source, &copies);
    }
    catch (...)
    {
        // The old contents are already gone here; what was copied so far stays until the next
        // Clear.
        return false;
    }
}

CMenuItemNode* CMenuItemTree::FindItem(const CString& name) const
{
    // With duplicate names the first item wins.
    for (CMenuItemNode* item : m_Items)
        if (item->m_strName == name)
            return item;
    return nullptr;
}

bool CMenuItemNode::CopyFrom(const CMenuItemNode* source,
                             const std::unordered_map<const CMenuItemCode*, CMenuItemCode*>* codes)
{
    if (!source)
        return false;
    if (source == this)
        return true;
    m_strName = source->m_strName;
    CMenuItemTree& mine = m_SubItems;
    // This must come before Clear, which would delete the codes still listed here.
    m_SubItems.m_Codes.clear(); // referred to, never owned here
    mine.Clear();
    mine.m_nWorking = source->m_SubItems.m_nWorking;
    mine.m_nDefault = source->m_SubItems.m_nDefault;
    mine.m_nCount = source->m_SubItems.m_nCount;
    mine.m_strSourceFile = source->m_SubItems.m_strSourceFile;
    // Without a map the sub-item tree lists no codes.
    if (codes)
        for (const CMenuItemCode* code : source->m_SubItems.m_Codes)
        {
            auto found = codes->find(code);
            if (found != codes->end())
                mine.m_Codes.push_back(found->second);
        }
    return mine.CopyItemsFrom(&source->m_SubItems, codes);
}
