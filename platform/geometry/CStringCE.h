// The string class the geometry library hands out: the class library's CString with the members
// older handheld builds of it lacked. Insert (index, text) puts the text before the index (clipped
// to the string) and returns the new length; Replace (old, new) replaces every occurrence of old,
// left to right without rescanning replaced text, and returns the number of replacements (0 for an
// empty old text).
#pragma once

#include "core/CString.h"

class CStringCE : public CString
{
public:
    using CString::CString;
    CStringCE() = default;
    CStringCE(const CString& s) : CString(s) {}
    CStringCE& operator=(const CString& s)
    {
        CString::operator=(s);
        return *this;
    }
    CStringCE& operator=(LPCTSTR s)
    {
        CString::operator=(s);
        return *this;
    }

    using CString::Insert;
    using CString::Replace;
};
