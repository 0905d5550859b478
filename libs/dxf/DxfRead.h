// Reading helpers shared by the entity, layer and block readers (not installed).
#pragma once

#include "core/CString.h"
#include "dxf/Tools.h"
#include "geometry/CTextFile.h"

namespace dxf
{
// A real value as the readers store it: 0.0 when nothing parses.
inline double Real(const CString& value)
{
    double d = 0.0;
    Tools::ParseDouble(static_cast<LPCTSTR>(value), d, nullptr);
    return d;
}

// Integer value: the target keeps its value when the text does not parse.
inline void Int(const CString& value, int& target)
{
    LONG v = 0;
    if (Tools::ParseLong(static_cast<LPCTSTR>(value), v))
        target = v;
}

// The pair-reading protocol of every object reader: code lines that do not parse are skipped,
// the value line of every other code is handed to onPair (which stores or drops it), and the
// code 0 that starts the next object ends the read (true). A line that cannot be read ends it
// with false.
template <class OnPair> BOOL ReadPairs(CTextFile& file, OnPair&& onPair)
{
    CString line;
    for (;;)
    {
        if (!file.ReadString(line))
            return FALSE;
        LONG code = 0;
        if (!Tools::ParseLong(static_cast<LPCTSTR>(line), code))
            continue;
        if (code == 0)
            return TRUE;
        if (!file.ReadString(line))
            return FALSE;
        onPair(static_cast<int>(code), line);
    }
}

// Brace stripping of TEXT and MTEXT values: one leading '{' and then one trailing '}' go.
inline CString StripBraces(const CString& value)
{
    if (value.GetLength() < 2)
        return value;
    CString s = value;
    if (s[0] == L'{')
        s = s.Mid(1);
    int n = s.GetLength();
    if (n > 0 && s[n - 1] == L'}')
        s = s.Left(n - 1);
    return s;
}
} // namespace dxf
