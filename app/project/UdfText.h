// Text fields of record bodies read straight into strings. Most names are plain characters, so
// the common case builds the string in one step; anything with surrogate pairs goes through the
// platform's full UTF-16 conversion.
#pragma once

#include "core/CString.h"
#include "core/CodePage.h"

#include <cstddef>
#include <string>

namespace UdfText
{
inline void ReadUtf16(CString& target, const unsigned char* p, size_t bytes)
{
    const size_t units = bytes / 2;
    size_t n = 0;
    bool plain = true;
    for (; n < units; ++n)
    {
        const unsigned u = p[2 * n] | (p[2 * n + 1] << 8);
        if (u == 0)
            break;
        if (u >= 0xD800 && u < 0xE000)
            plain = false;
    }
    if (!plain)
    {
        target = CodePage::ReadUtf16Field(p, bytes);
        return;
    }
    wchar_t local[256];
    if (n > 256)
    {
        wchar_t* out = target.GetBufferSetLength(static_cast<int>(n));
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
        return;
    }
    for (size_t i = 0; i < n; ++i)
        local[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
    target = CString(local, static_cast<int>(n));
}
} // namespace UdfText
