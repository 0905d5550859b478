// A feature type of the feature library: name, kind, drawing and labelling, and its ordered
// attribute definitions (owned). The library is a map from the upper-cased name to a definition.
#pragma once

#include "core/CString.h"
#include "project/CAttributeDef.h"

#include <map>
#include <string>
#include <vector>

class CUdfFeatureRecord;

class CFeatureType
{
public:
    CFeatureType() = default;
    ~CFeatureType();
    CFeatureType(const CFeatureType&) = delete;
    CFeatureType& operator=(const CFeatureType&) = delete;

    // Deep copy (own attribute objects); false for none.
    bool Copy(const CFeatureType* source);
    void AddAttribute(CAttributeDef* attribute);
    void RemoveAllAttributes();
    // The first attribute whose name equals the given one ignoring case.
    CAttributeDef* FindAttribute(const CString& name) const;
    CThemeSettings* GetThematicAttributeTheme() const;
    // Lets the thematic attribute's theme classify the logged feature; false without a theme.
    bool FindThemeClass(CUdfFeatureRecord* feature) const;
    // Empties the feature's label; with labelling on, sets it to the label attribute's value text.
    void UpdateFeatureLabel(CUdfFeatureRecord* feature) const;
    static bool HasMenuValue(const CAttributeDef* attribute, const CString& item, const CString& subItem);
    // Whether the logged feature's attribute values fit this definition.
    bool IsCompatibleWith(const CUdfFeatureRecord* feature) const;
    // Builds the attribute list from the fields of a dBASE table.
    bool CreateFromDbfTable(int kind, const CString& path, bool clearFirst, bool link);
    bool HasKeyValueLink() const;

    CString m_strName;
    int m_nKind = 1;
    CString m_strText2;
    int m_nIconSymbol = 0;
    std::vector<CAttributeDef*> m_Attributes;
    int m_nSymbolStyle = 32;
    DWORD m_crColor = 0xC0C0C0;
    int m_nSymbolSize = 3;
    int m_nLineWidth = 1;
    int m_nDisplayMode = 0;
    CString m_strThemeAttribute;
    BYTE m_bLabel = 0;
    CString m_strLabelAttribute;
    BYTE m_bHasIncrement = 0;
};

// Upper-cased feature name to definition. The map does not delete the definitions.
class CFeatureTypeMap
{
public:
    using Map = std::map<std::wstring, CFeatureType*>;
    bool Lookup(const CString& name, CFeatureType*& type) const;
    CFeatureType*& operator[](const CString& name);
    void SetAt(const CString& name, CFeatureType* type) { (*this)[name] = type; }
    bool RemoveKey(const CString& name);
    void RemoveAll() { m_Map.clear(); }
    int GetCount() const { return static_cast<int>(m_Map.size()); }
    bool IsEmpty() const { return m_Map.empty(); }
    // Deletes every definition and empties the map.
    void DeleteAll();
    // Replaces the contents with deep copies of another library's definitions, keyed by the
    // copies' own names (so a stale key of the source is repaired); entries without a definition
    // are skipped. False when a copy fails; what was copied before stays.
    bool CopyFrom(const CFeatureTypeMap& source);
    // Renames a definition of this library and moves it to the key of its new name; false (nothing
    // changed) when it is not in the library or another definition holds that key.
    bool Rename(CFeatureType* type, const CString& newName);
    Map::const_iterator begin() const { return m_Map.begin(); }
    Map::const_iterator end() const { return m_Map.end(); }

    static std::wstring Key(const CString& name);

private:
    Map m_Map;
};
