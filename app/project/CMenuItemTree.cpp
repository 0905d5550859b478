#include "project/CMenuItemTree.h"

#include <algorithm>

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
    // A code object may sit in this tree's list and, shared, in the first place of each item's
    // sub-item code list: take it out of all of them before deleting it once.
    while (!m_Codes.empty())
    {
        CMenuItemCode* code = m_Codes.front();
        m_Codes.erase(m_Codes.begin());
        for (CMenuItemNode* item : m_Items)
        {
            auto& sub = item->m_SubItems.m_Codes;
            if (!sub.empty())
            {
                CMenuItemCode* first = sub.front();
                sub.erase(sub.begin());
                if (first != code)
                {
                    // Not shared with this tree: the item owns it.
                    auto again = std::find(m_Codes.begin(), m_Codes.end(), first);
                    if (again == m_Codes.end())
                        delete first;
                }
            }
        }
        delete code;
    }
    for (CMenuItemNode* item : m_Items)
        delete item;
    m_Items.clear();
    m_nWorking = m_nDefault = m_nCount = 0;
    m_strSourceFile.Empty();
}

bool CMenuItemTree::CopyFrom(const CMenuItemTree* source)
{
    if (!source)
        return false;
    if (source == this)
        return true;
    m_nWorking = source->m_nWorking;
    m_nDefault = source->m_nDefault;
    m_nCount = source->m_nCount;
    const CString file = source->m_strSourceFile;
    try
    {
        Clear();
        m_nWorking = source->m_nWorking;
        m_nDefault = source->m_nDefault;
        m_nCount = source->m_nCount;
        m_strSourceFile = file;
        for (const CMenuItemNode* item : source->m_Items)
        {
            auto* copy = new CMenuItemNode;
            m_Items.push_back(copy);
            if (!copy->CopyFrom(item))
                return false;
        }
        for (const CMenuItemCode* code : source->m_Codes)
        {
            auto* copy = new CMenuItemCode;
            copy->CopyFrom(code);
            m_Codes.push_back(copy);
        }
    }
    catch (...)
    {
        return false;
    }
    return true;
}

CMenuItemNode* CMenuItemTree::FindItem(const CString& name) const
{
    for (CMenuItemNode* item : m_Items)
        if (item->m_strName == name)
            return item;
    return nullptr;
}

bool CMenuItemNode::CopyFrom(const CMenuItemNode* source)
{
    if (!source)
        return false;
    m_strName = source->m_strName;
    return m_SubItems.CopyFrom(&source->m_SubItems);
}
