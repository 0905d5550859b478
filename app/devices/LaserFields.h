// Field reading for the instrument lines without copies: the fields are views into the line, and
// numbers are read straight from its wide characters. The splitting and the number rules are those
// of the foundation's tokenizer (CTokenizer), so that the parsers give the same results with it or
// with this reader: consecutive delimiters give empty fields, a trailing delimiter gives no
// further field, a field that is read is used up even when it holds no number, and a number is
// read from the field alone, never from the text after its delimiter.
#pragma once

#include "core/CString.h"

#include <cstddef>
#include <string_view>

namespace laser
{
// The field equals the text as a CString of it would compare: up to its first 0 character.
inline bool FieldIs(std::wstring_view field, const wchar_t* text)
{
    for (size_t i = 0;; ++i)
    {
        const wchar_t a = i < field.size() ? field[i] : L'\0';
        if (a != text[i])
            return false;
        if (a == L'\0')
            return true;
    }
}

// The first character of the field, 0 for an empty field.
inline wchar_t FirstOf(std::wstring_view field)
{
    return field.empty() ? L'\0' : field.front();
}

// The position of the first occurrence of the text (of at least one character) in the line from
// position from on, as CString::Find gives it; -1 when there is none. Inline, as the lines are
// short and the search runs several times a line.
inline int FindText(const CString& line, std::wstring_view text, int from = 0)
{
    const wchar_t* s = line.GetString();
    const size_t length = static_cast<size_t>(line.GetLength());
    const size_t start = from < 0 ? 0 : static_cast<size_t>(from);
    for (size_t i = start; i + text.size() <= length; ++i)
    {
        size_t k = 0;
        while (k < text.size() && s[i + k] == text[k])
            ++k;
        if (k == text.size())
            return static_cast<int>(i);
    }
    return -1;
}

// The leading number of the field as OrvaWcstod reads it; false when the field holds no number or
// the value overflows (the value is stored in both cases, as the tokenizer's read does).
bool FieldDouble(std::wstring_view field, double& value);
// The leading integer of the field as the tokenizer's ReadInt reads it; false (value unchanged)
// when the field holds none or it reaches the 32-bit limits.
bool FieldInt(std::wstring_view field, int& value);

class CFieldReader
{
public:
    // Splits the line at the delimiter, or at either of the two.
    CFieldReader(const CString& line, wchar_t delimiter, wchar_t other = L'\0')
        : m_text(line.GetString()), m_length(static_cast<size_t>(line.GetLength())), m_delimiter(delimiter),
          m_other(other != L'\0' ? other : delimiter)
    {
    }

    // The next field; false when no text is left.
    bool Next(std::wstring_view& field)
    {
        if (m_at >= m_length)
            return false;
        size_t end = m_at;
        while (end < m_length && m_text[end] != m_delimiter && m_text[end] != m_other)
            ++end;
        field = std::wstring_view(m_text + m_at, end - m_at);
        m_at = end < m_length ? end + 1 : m_length;
        return true;
    }
    bool Skip()
    {
        std::wstring_view field;
        return Next(field);
    }
    // The next field as a number; false when no field is left or it holds no number.
    bool ReadDouble(double& value)
    {
        std::wstring_view field;
        return Next(field) && FieldDouble(field, value);
    }
    bool ReadInt(int& value)
    {
        std::wstring_view field;
        return Next(field) && FieldInt(field, value);
    }

private:
    const wchar_t* m_text;
    size_t m_length;
    size_t m_at = 0;
    wchar_t m_delimiter;
    wchar_t m_other;
};
} // namespace laser
