/*
 * Manages feature types, the attribute definitions they own, and the map that owns the types by
 * name. Types are filled by copying another type or from the fields of a DBF table, and can then
 * be checked against logged features, label them or apply a theme to them. The map reduces names
 * to upper-case keys, so lookups ignore letter case. Both levels hold raw pointers that are
 * deleted on clearing, which is why copying duplicates the objects and never shares them.
 */
#include "project/CFeatureType.h"

#include "project/CUdfFeatureRecord.h"
#include "project/ProjectApp.h"
#include "shape/CDbf.h"

#include <algorithm>
#include <cstdio>

CFeatureType::~CFeatureType()
{
    RemoveAllAttributes();
}

// Deletes the definitions, so pointers obtained from FindAttribute are invalid afterwards. The
// increment flag is reset with them because AddAttribute only ever raises it.
void CFeatureType::RemoveAllAttributes()
{
    for (CAttributeDef* a : m_Attributes)
        delete a;
    m_Attributes.clear();
    m_bHasIncrement = 0;
}

// Makes a deep copy and drops this type's previous attributes. The self check keeps
// RemoveAllAttributes from deleting the very list that is about to be copied. On a failed
// attribute copy the result is false and this type is left partly filled.
bool CFeatureType::Copy(const CFeatureType* s)
{
    if (!s)
        return false;
    if (s == this)
        return true;
    m_strName = s->m_strName;
    m_strText2 = s->m_strText2;
    m_nKind = s->m_nKind;
    m_nIconSymbol = s->m_nIconSymbol;
    RemoveAllAttributes();
    for (const CAttributeDef* a : s->m_Attributes)
    {
        auto* copy = new CAttributeDef;
        if (!(*copy = a))
        {
            delete copy;
            return false;
        }
        AddAttribute(copy);
    }
    m_nSymbolStyle = s->m_nSymbolStyle;
    m_crColor = s->m_crColor;
    m_nSymbolSize = s->m_nSymbolSize;
    m_nLineWidth = s->m_nLineWidth;
    m_nDisplayMode = s->m_nDisplayMode;
    m_bLabel = s->m_bLabel;
    m_strLabelAttribute = s->m_strLabelAttribute;
    m_strThemeAttribute = s->m_strThemeAttribute;
    return true;
}

// Takes ownership: the pointer is deleted by RemoveAllAttributes or the destructor. Null is
// ignored.
void CFeatureType::AddAttribute(CAttributeDef* attribute)
{
    if (!attribute)
        return;
    m_Attributes.push_back(attribute);
    if (attribute->m_dIncrement != 0.0)
        m_bHasIncrement = 1;
}

CAttributeDef* CFeatureType::FindAttribute(const CString& name) const
{
    for (CAttributeDef* a : m_Attributes)
        if (a->m_strName.CompareNoCase(name) == 0)
            return a;
    return nullptr;
}

// Returns the pointer stored in the attribute, not a copy; null when no theme attribute is named,
// it is not found, or it has no theme.
CThemeSettings* CFeatureType::GetThematicAttributeTheme() const
{
    if (m_strThemeAttribute.IsEmpty())
        return nullptr;
    CAttributeDef* a = FindAttribute(m_strThemeAttribute);
    return a ? a->m_pTheme : nullptr;
}

bool CFeatureType::FindThemeClass(CUdfFeatureRecord* feature) const
{
    const CThemeSettings* theme = GetThematicAttributeTheme();
    if (!theme || !feature)
        return false;
    auto& apply = GetProjectApp().applyTheme;
    // The application supplies this function; while none is set the result is false.
    return apply && apply(*theme, feature);
}

void CFeatureType::UpdateFeatureLabel(CUdfFeatureRecord* feature) const
{
    if (!feature)
        return;
    // Cleared first so that an old label does not survive when labels are off or the attribute is
    // missing.
    feature->m_strLabel.Empty();
    if (!m_bLabel)
        return;
    if (CUdfAttributeRecord* value = feature->FindAttribute(m_strLabelAttribute))
        feature->m_strLabel = value->GetValueText(true);
}

bool CFeatureType::HasMenuValue(const CAttributeDef* attribute, const CString& item, const CString& subItem)
{
    if (!attribute || attribute->m_nKind != ATTR_KIND_MENU)
        return false;
    CMenuItemNode* node = attribute->m_Items.FindItem(item);
    if (!node)
        return false;
    // An empty sub-item asks for the item alone, even if the item has sub-items.
    return subItem.IsEmpty() || node->m_SubItems.FindItem(subItem) != nullptr;
}

// Tells whether the feature's values fit this type: every attribute of a kind below 6 needs a
// value of the same kind and name, and a menu value must exist in the menu. Extra values do no
// harm. The counts give a quick refusal before the search by name: 3 attributes against 2 values
// cannot fit.
bool CFeatureType::IsCompatibleWith(const CUdfFeatureRecord* feature) const
{
    if (!feature)
        return false;
    int attributes = 0;
    for (const CAttributeDef* a : m_Attributes)
        if (a->m_nKind < 6)
            ++attributes;
    int values = 0;
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        if (feature->m_Attributes.GetNext(p)->m_nValueKind != 6)
            ++values;
    if (values < attributes)
        return false;
    // The feature's own definition in the library decides how stored codes map to items.
    CFeatureType* own = nullptr;
    GetProjectApp().m_Features.Lookup(feature->m_strName, own);
    for (const CAttributeDef* a : m_Attributes)
    {
        if (a->m_nKind >= 6)
            continue;
        const CUdfAttributeRecord* value = nullptr;
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        {
            const CUdfAttributeRecord* v = feature->m_Attributes.GetNext(p);
            if (static_cast<unsigned>(v->m_nValueKind) == a->m_nKind &&
                v->m_strName.CompareNoCase(a->m_strName) == 0)
            {
                value = v;
                break;
            }
        }
        if (!value)
            return false;
        if (a->m_nKind != ATTR_KIND_MENU)
            continue;
        CString item = value->m_strValue;
        if (own)
        {
            const CAttributeDef* ownAttr = own->FindAttribute(value->m_strName);
            if (ownAttr && ownAttr->m_nKind == ATTR_KIND_MENU && ownAttr->GetItemCodeCount() > 0)
            {
                CString key = value->m_strValue;
                if (value->m_nValueKind == UDF_VALUE_NUMBER)
                    key.Format(L"%i", static_cast<int>(value->m_dValue));
                // Translates a stored code into its item, for instance code "3" into "Oak" if the
                // feature's own definition pairs them. A value without a matching code is compared
                // as it stands.
                for (const CMenuItemCode* code : ownAttr->m_Items.m_Codes)
                    if (code->m_strCode == key)
                    {
                        item = code->m_strItem;
                        break;
                    }
            }
        }
        // An empty item counts as not filled in and is accepted.
        if (!HasMenuValue(a, item, value->m_strSubValue) && !item.IsEmpty())
            return false;
    }
    return true;
}

// Builds one attribute from each field descriptor. The table is opened before anything changes, so
// a file that cannot be opened leaves the type untouched. Without clearFirst the new attributes
// are appended to the existing ones.
bool CFeatureType::CreateFromDbfTable(int kind, const CString& path, bool clearFirst, bool link)
{
    CDbf table;
    if (!table.Open(path, RW_READ))
        return false;
    if (clearFirst)
        RemoveAllAttributes();
    m_crColor = 0xC0C0C0;
    m_strText2.Empty();
    m_nKind = kind;
    for (DWORD i = 0; i < table.GetNumFields(); ++i)
    {
        const CDbfFieldDescriptorEx* field = table.GetFieldDescriptor(i);
        if (!field)
            continue;
        auto* a = new CAttributeDef;
        a->m_strName = field->m_strName;
        a->m_nDecimals = 0;
        a->m_nMaxLength = field->m_nLength;
        switch (field->m_nType)
        {
        case DBF_FIELD_LOGICAL:
            a->m_nKind = ATTR_KIND_TEXT;
            a->m_nMaxLength = 1;
            break;
        case DBF_FIELD_NUMERIC:
        case DBF_FIELD_FLOAT:
            a->m_nKind = ATTR_KIND_NUMBER;
            a->m_dMin = -1e10;
            a->m_dMax = 1e10;
            // A declared decimal count is kept. Without one, a float field gets 6 decimals and a
            // numeric field 0.
            a->m_nDecimals = field->m_nDecimalCount >= 1 ? static_cast<unsigned>(field->m_nDecimalCount)
                                                         : (field->m_nType == DBF_FIELD_FLOAT ? 6u : 0u);
            break;
        case DBF_FIELD_DATE:
            a->m_nKind = ATTR_KIND_TEXT;
            a->m_nMaxLength = 32;
            break;
        default:
            a->m_nKind = ATTR_KIND_TEXT;
            break;
        }
        if (link)
        {
            a->m_DataLink.SetFieldName(field->m_strName);
            a->m_DataLink.SetDatabaseFile(path);
            a->m_DataLink.SetMode(CDataLink::ModeLinkedValue);
        }
        // Names must be unique regardless of letter case, since FindAttribute returns the first
        // match. Fields ID, id and ID become ID, id2 and ID22. The data link was set before this
        // and keeps the real field name.
        while (FindAttribute(a->m_strName))
            a->m_strName += L"2";
        m_Attributes.push_back(a);
    }
    // The table was only read: it closes with the object.
    return true;
}

bool CFeatureType::HasKeyValueLink() const
{
    for (const CAttributeDef* a : m_Attributes)
        if (a->m_DataLink.GetMode() == CDataLink::ModeKeyValue)
            return true;
    return false;
}

std::wstring CFeatureTypeMap::Key(const CString& name)
{
    // The name up to its first 0, upper-cased as CString::MakeUpper does, in one copy.
    std::wstring key(static_cast<LPCTSTR>(name));
    for (wchar_t& c : key)
        c = OrvaToUpper(c);
    return key;
}

// On a miss the output is left as it was, so callers should initialise it. A hit can still deliver
// null, because operator[] creates an empty entry for an unknown name.
bool CFeatureTypeMap::Lookup(const CString& name, CFeatureType*& type) const
{
    auto it = m_Map.find(Key(name));
    if (it == m_Map.end())
        return false;
    type = it->second;
    return true;
}

CFeatureType*& CFeatureTypeMap::operator[](const CString& name)
{
    return m_Map[Key(name)];
}

// Removes only the entry and does not delete the type; whoever needs to free it must hold its
// pointer beforehand.
bool CFeatureTypeMap::RemoveKey(const CString& name)
{
    return m_Map.erase(Key(name)) > 0;
}

void CFeatureTypeMap::DeleteAll()
{
    for (auto& entry : m_Map)
        delete entry.second;
    m_Map.clear();
}

// Replaces the contents with deep copies, keyed by each type's own name rather than by the source
// key. After a failure the old contents are gone and the copies made so far remain.
bool CFeatureTypeMap::CopyFrom(const CFeatureTypeMap& source)
{
    if (&source == this)
        return true;
    DeleteAll();
    for (const auto& entry : source.m_Map)
    {
        if (!entry.second)
            continue;
        auto* copy = new CFeatureType;
        if (!copy->Copy(entry.second))
        {
            delete copy;
            return false;
        }
        CFeatureType*& slot = (*this)[copy->m_strName];
        delete slot; // two source entries of one name: the later one wins
        slot = copy;
    }
    return true;
}

bool CFeatureTypeMap::Rename(CFeatureType* type, const CString& newName)
{
    if (!type)
        return false;
    // Searched by pointer, so the entry is found even if its key no longer agrees with the type's
    // name.
    auto it = std::find_if(m_Map.begin(), m_Map.end(), [type](const auto& e) { return e.second == type; });
    if (it == m_Map.end())
        return false;
    const std::wstring key = Key(newName);
    auto other = m_Map.find(key);
    if (other != m_Map.end() && other->second && other->second != type)
        return false;
    // Erasing must come before inserting: changing "Tree" to "TREE" gives the same key, and
    // erasing afterwards would lose the type. A name held by another type was already refused
    // above.
    m_Map.erase(it);
    type->m_strName = newName;
    m_Map[key] = type;
    return true;
}
