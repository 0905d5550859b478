// Field reading for the instrument lines without copies: the fields are views into the received
// bytes of the line, and numbers are read straight from them. The splitting and the number rules are those
// of the foundation's tokenizer (CTokenizer), so that the parsers give the same results with it or
// with this reader: consecutive delimiters give empty fields, a trailing delimiter gives no
// further field, a field that is read is used up even when it holds no number, and a number is
// read from the field alone, never from the text after its delimiter.
#pragma once

#include "core/ShortDecimal.h"

#include <cstddef>
#include <string_view>

namespace laser
{
// The field equals the text as a string of it would compare: up to its first 0 character.
inline bool FieldIs(std::string_view field, const char* text)
{
    // A longer field is equal when a 0 follows the text in it. The texts are a few characters: a
    // plain comparison, which the compiler unrolls for a literal, costs less than a library call.
    const size_t length = std::char_traits<char>::length(text);
    if (field.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (field[i] != text[i])
            return false;
    return field.size() == length || field[length] == '\0';
}

// The first character of the field, 0 for an empty field.
inline char FirstOf(std::string_view field)
{
    return field.empty() ? '\0' : field.front();
}

// The position of the first occurrence of the text in the line from position from on (a negative
// start searches from 0); -1 when there is none. Inline, as the lines are short and the search
// runs several times a line.
inline int FindText(std::string_view line, std::string_view text, int from = 0)
{
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i + text.size() <= line.size(); ++i)
    {
        size_t k = 0;
        while (k < text.size() && line[i + k] == text[k])
            ++k;
        if (k == text.size())
            return static_cast<int>(i);
    }
    return -1;
}

// The general forms of the readers below, out of line: OrvaWcstod and the tokenizer's ReadInt on
// the field.
bool GeneralFieldDouble(std::string_view field, double& value);
bool GeneralFieldInt(std::string_view field, int& value);

// The leading number of the field as OrvaWcstod reads it; false when the field holds no number or
// the value overflows (the value is stored in both cases, as the tokenizer's read does). A field
// that starts with its short number, without exponent, is converted here, which is what the
// general conversion gives for it.
inline bool FieldDouble(std::string_view field, double& value)
{
    const char* const end = field.data() + field.size();
    const orva::ShortDecimal<char> scan = orva::ScanShortDecimal(field.data(), end);
    const char next = scan.stop < end ? *scan.stop : '\0';
    if (scan.Exact() && next != 'e' && next != 'E' && next != 'd' && next != 'D' &&
        (next < '0' || next > '9'))
    {
        value = scan.Value();
        return true;
    }
    return GeneralFieldDouble(field, value);
}

// The leading integer of the field as the tokenizer's ReadInt reads it; false (value unchanged)
// when the field holds none or it reaches the 32-bit limits.
inline bool FieldInt(std::string_view field, int& value)
{
    // Up to nine digits after an optional sign cannot reach the 32-bit limits.
    size_t i = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '+' || field[0] == '-'))
        ++i;
    const size_t first = i;
    long long magnitude = 0;
    for (; i < field.size() && i - first < 10 && field[i] >= '0' && field[i] <= '9'; ++i)
        magnitude = magnitude * 10 + (field[i] - '0');
    const size_t digits = i - first;
    if (digits > 0 && digits <= 9)
    {
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return true;
    }
    return GeneralFieldInt(field, value);
}

class CFieldReader
{
public:
    // Splits the line at the delimiter, or at either of the two.
    CFieldReader(std::string_view line, char delimiter, char other = '\0')
        : m_text(line.data()), m_length(line.size()), m_delimiter(delimiter),
          m_other(other != '\0' ? other : delimiter)
    {
    }

    // The next field; false when no text is left.
    bool Next(std::string_view& field) { return NextFrom(m_at, field); }
    bool Skip()
    {
        std::string_view field;
        return Next(field);
    }
    // The next field as a number; false when no field is left or it holds no number. The number
    // is read as the field is found: a delimiter is no character of a number, so the number's
    // reading stops at the field's end at the latest, and the search for the end goes on from
    // where the number stopped.
    [[gnu::always_inline]] bool ReadDouble(double& value)
    {
        if (!m_delimitersEndNumbers)
        {
            std::string_view field;
            return Next(field) && FieldDouble(field, value);
        }
        if (m_at >= m_length)
            return false;
        const char* const start = m_text + m_at;
        const orva::ShortDecimal<char> scan = orva::ScanShortDecimal(start, m_text + m_length);
        std::string_view field;
        NextFrom(static_cast<size_t>(scan.stop - m_text), field);
        field = std::string_view(start, static_cast<size_t>(field.data() + field.size() - start));
        const char next = scan.stop < field.data() + field.size() ? *scan.stop : '\0';
        if (scan.Exact() && next != 'e' && next != 'E' && next != 'd' && next != 'D')
        {
            value = scan.Value();
            return true;
        }
        return GeneralFieldDouble(field, value);
    }
    bool ReadInt(int& value)
    {
        std::string_view field;
        return Next(field) && FieldInt(field, value);
    }

private:
    // The character is none of those that a number is made of.
    static bool EndsNumbers(char c) { return c != '+' && c != '-' && c != '.' && (c < '0' || c > '9'); }
    // The field from m_at, whose end is searched from position from on; the reader moves past it.
    bool NextFrom(size_t from, std::string_view& field)
    {
        if (m_at >= m_length)
            return false;
        size_t end = from;
        while (end < m_length && m_text[end] != m_delimiter && m_text[end] != m_other)
            ++end;
        field = std::string_view(m_text + from, end - from);
        m_at = end < m_length ? end + 1 : m_length;
        return true;
    }

    const char* m_text;
    size_t m_length;
    size_t m_at = 0;
    char m_delimiter;
    char m_other;
    bool m_delimitersEndNumbers = EndsNumbers(m_delimiter) && EndsNumbers(m_other);
};
} // namespace laser
