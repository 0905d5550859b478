/*
 * Fills text patterns, numbers repeated names, cleans and sorts string lists, and writes wide
 * strings into fixed-width character fields. The list functions and SameTextNoCase compare without
 * regard to case. The two field writers fill exactly n characters or bytes, padding with zeros,
 * and then add a terminator unless told not to, so the caller's buffer needs room for n + 1 in
 * that case.
 */
#include "foundation/TextHelpers.h"

#include "core/CodePage.h"
#include "core/Collections.h"
#include "foundation/CTokenizer.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
// Replaces every marker, searching on after each inserted text so markers it brings are kept.
void ReplaceMarker(CString& text, LPCTSTR marker, const CString& value)
{
    const int markerLength = static_cast<int>(std::wcslen(marker));
    int from = 0;
    for (;;)
    {
        const int p = text.Find(marker, from);
        if (p < 0)
            break;
        text = text.Left(p) + value + text.Mid(p + markerLength);
        from = p + value.GetLength();
    }
}
} // namespace

CString FormatString2(const CString& pattern, const CString& first, const CString& second)
{
    CString text = pattern;
    ReplaceMarker(text, L"%1", first);
    ReplaceMarker(text, L"%2", second);
    return text;
}

bool SameTextNoCase(CString a, CString b)
{
    a.Trim();
    b.Trim();
    return a.CompareNoCase(b) == 0;
}

// Works on the last '#': "Line" and "Line#" become "Line#2", and "Line#4" becomes "Line#5". An
// empty name stays empty.
void IncrementNameNumber(CString& name)
{
    if (name.IsEmpty())
        return;
    const int hash = name.ReverseFind(L'#');
    if (hash < 0)
    {
        name += L"#2";
        return;
    }
    if (hash == name.GetLength() - 1)
    {
        name += L"2";
        return;
    }
    const CString after = name.Mid(hash + 1);
    CTokenizer tokenizer(after, L"&", false);
    std::int32_t number = 0;
    if (tokenizer.ReadLong(number))
    {
        CString next;
        next.Format(L"%ld", static_cast<long>(number) + 1);
        name = name.Left(hash + 1) + next;
        return;
    }
    // The text after '#' gave no number. If it holds a non-digit, the '#' belongs to the name and
    // a new suffix is added; digits alone that could not be read leave the name unchanged.
    if (after.SpanIncluding(L"0123456789").GetLength() != after.GetLength())
        name += L"#2";
}

// Keeps the first spelling of each text and the order of the list. Duplicates are marked by
// emptying them in the copy, so strings that were empty from the start are dropped too.
void RemoveDuplicateStrings(CStringArray& list)
{
    std::vector<CString> copy;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        copy.push_back(list[i]);
    for (size_t i = 0; i < copy.size(); ++i)
    {
        if (copy[i].IsEmpty())
            continue;
        for (size_t j = i + 1; j < copy.size(); ++j)
            if (copy[j].CompareNoCase(copy[i]) == 0)
                copy[j].Empty();
    }
    list.RemoveAll();
    for (const CString& s : copy)
        if (!s.IsEmpty())
            list.Add(s);
}

bool StringArrayContains(const CString& text, const CStringArray& list)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i].CompareNoCase(text) == 0)
            return true;
    return false;
}

void SortStringArray(CStringArray& list)
{
    bool swapped = true;
    while (swapped)
    {
        swapped = false;
        for (INT_PTR i = 0; i + 1 < list.GetSize(); ++i)
        {
            // The comparison must stay strict: swapping equal neighbours would set the flag on
            // each pass and the loop would not end.
            if (list[i].CompareNoCase(list[i + 1]) > 0)
            {
                CString t = list[i];
                list[i] = list[i + 1];
                list[i + 1] = t;
                swapped = true;
            }
        }
    }
}

void CopyWideString(wchar_t* dest, const wchar_t* source, size_t n, bool noTerminator)
{
    if (!dest)
        return;
    size_t i = 0;
    if (source)
        for (; i < n && source[i]; ++i)
            dest[i] = source[i];
    // Pads the rest of the field, so with n = 4 "ab" becomes a, b, 0, 0; a null source gives all
    // zeros.
    for (; i < n; ++i)
        dest[i] = 0;
    if (!noTerminator)
        dest[n] = 0;
}

// Tries three conversions in turn, each into a zeroed buffer, and copies the result to dest once
// at the end.
void WideToMultiByte(char* dest, const wchar_t* source, size_t n, bool noTerminator)
{
    if (!dest)
        return;
    const wchar_t* src = source ? source : L"";
    // 1. The C runtime's conversion, checked by converting back: characters with no 8-bit form
    //    and sources longer than n count as a failure.
    std::vector<char> buffer(n + 1, 0);
    bool done = false;
    const size_t written = OrvaWcstombs(buffer.data(), src, n);
    if (written != static_cast<size_t>(-1))
    {
        std::wstring back = CodePage::AnsiToWide(std::string_view(buffer.data(), written));
        if (back.size() > n)
            back.resize(n);
        // Compared with the whole source, so a text that was cut or changed by the conversion does
        // not pass and goes on to step 2.
        done = back == std::wstring(src);
    }
    if (!done)
    {
        // 2. The ANSI code page conversion (unmapped characters become "?"). A source longer
        //    than the field is cut to its first n characters: converting it whole would fail and
        //    leave only the raw bytes below, which 8-bit readers see as a one-letter text.
        std::fill(buffer.begin(), buffer.end(), 0);
        BOOL usedDefault = FALSE;
        const size_t length = std::min(std::wcslen(src), n);
        // WideCharToMultiByte returns 0 for a zero length, which would look like a failure, so an
        // empty text is counted as converted without the call.
        const int out = length == 0
                            ? (n > 0 ? 1 : 0)
                            : WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK, src, static_cast<int>(length),
                                                  buffer.data(), static_cast<int>(n), nullptr, &usedDefault);
        done = out > 0;
        // Reached for instance when a double-byte code page needs more than n bytes for the
        // characters.
        if (!done)
        {
            // 3. The raw bytes of each character, low byte first.
            std::fill(buffer.begin(), buffer.end(), 0);
            // Two bytes go to each character, so n = 8 holds four. Stopping at the terminator
            // keeps the loop from reading past the end of a shorter source.
            for (size_t i = 0; i < n / 2; ++i)
            {
                const unsigned v = static_cast<unsigned>(src[i]);
                buffer[2 * i] = static_cast<char>(v & 0xFF);
                buffer[2 * i + 1] = static_cast<char>((v >> 8) & 0xFF);
                if (src[i] == 0)
                    break;
            }
        }
    }
    // Copies all n bytes, zero padding included, so nothing of the field's earlier content
    // remains.
    std::memcpy(dest, buffer.data(), n);
    if (!noTerminator)
        dest[n] = 0;
}
