// A set of names, such as the attribute fields a reader should keep. Names are compared without
// regard to letter case (field names of tables are), and each name is held once.
#pragma once

#include "core/CString.h"

#include <string>
#include <unordered_set>

class CStringSet
{
public:
    CStringSet() = default;

    // Adds a name; false when the set already held it.
    bool Add(LPCTSTR name);
    // Removes a name; false when the set did not hold it.
    bool Remove(LPCTSTR name);
    // True when the set holds the name.
    bool Check(LPCTSTR name) const;
    void RemoveAll() { m_names.clear(); }
    int GetCount() const { return static_cast<int>(m_names.size()); }
    bool IsEmpty() const { return m_names.empty(); }

private:
    static std::wstring Key(LPCTSTR name);
    std::unordered_set<std::wstring> m_names;
};
