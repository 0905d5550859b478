/*
 * Stores names under an upper-cased key that adding, removing and checking build alike, so letter
 * case never matters; a null name counts as the empty one.
 */
#include "geometry/CStringSet.h"

#include <cwctype>

std::wstring CStringSet::Key(LPCTSTR name)
{
    std::wstring key = name ? name : L"";
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return key;
}

bool CStringSet::Add(LPCTSTR name)
{
    return m_names.insert(Key(name)).second;
}

bool CStringSet::Remove(LPCTSTR name)
{
    return m_names.erase(Key(name)) > 0;
}

bool CStringSet::Check(LPCTSTR name) const
{
    return m_names.count(Key(name)) > 0;
}
