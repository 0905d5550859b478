// Cuts one line of text into fields at any of a set of delimiter characters and converts fields to
// numbers. Readers either test each result or set the throw flag and catch the CException* that a
// failed read raises around their whole file.
#pragma once

#include "core/CString.h"

#include <cstdint>

class CTokenizer
{
public:
    CTokenizer();
    CTokenizer(const CString& text, const CString& delimiters, bool throwOnError);

    void SetText(const CString& text)
    {
        m_strText = text;
        m_nStart = 0;
    }
    void SetDelimiters(const CString& delimiters) { m_strDelimiters = delimiters; }
    void SetThrowOnError(bool flag) { m_bThrowOnError = flag; }
    void SetTrimming(bool flag) { m_bTrimLeading = m_bTrimTrailing = flag; }
    void SetTrimLeading(bool flag) { m_bTrimLeading = flag; }
    void SetTrimTrailing(bool flag) { m_bTrimTrailing = flag; }

    // The next field; false (or the exception) when no text is left. Consecutive delimiters give
    // empty fields; a trailing delimiter gives no further field.
    virtual bool NextToken(CString& field);

    // The next field as a number. A failed ReadDouble, ReadLong or ReadULong still stores what the
    // conversion gave; ReadInt and ReadWord leave their output unchanged on failure.
    bool ReadDouble(double& value);
    bool ReadLong(std::int32_t& value);
    bool ReadInt(int& value);
    bool ReadULong(std::uint32_t& value);
    bool ReadWord(std::uint16_t& value);

    CString GetRemainder() const { return m_strText.Mid(m_nStart); }
    // The text not yet split, without a copy: valid until the tokenizer is changed.
    const wchar_t* RemainderData() const { return m_strText.GetString() + m_nStart; }
    int RemainderLength() const { return m_strText.GetLength() - m_nStart; }

    // The text to split; what remains of it starts at m_nStart. Splitting moves the start on
    // instead of copying the rest of the text for every field, so a long text is split in time
    // linear in its length.
    CString m_strText;
    int m_nStart = 0;
    CString m_strDelimiters;
    bool m_bThrowOnError = false;
    bool m_bTrimLeading = false;
    bool m_bTrimTrailing = false;

private:
    bool Fail();

    CString m_strField; // the field of the number reads, its buffer reused from read to read
};

// Conversions of the handheld's C runtime, on 32-bit long: [blanks][sign]digits, base 10. They
// return the value (clamped to the range, 2147483647 / -2147483648 and 4294967295 on overflow; a
// minus sign before an unsigned value negates it modulo 2^32) and the number of characters used
// (0 when no digit was read).
std::int32_t Wcstol32(const wchar_t* text, size_t& used);
std::uint32_t Wcstoul32(const wchar_t* text, size_t& used);

// The leading base-10 integer of the text (trailing characters ignored); false when there is none
// or it overflows. The value is stored only on success. (The program's own build of the DXF
// library's integer reader, under a name of its own so that both can be included together.)
bool GetLeadingInt(const wchar_t* text, int& value);

// The same under the name the configuration-file readers use.
namespace Tools
{
inline bool GetInt(const wchar_t* text, int& value)
{
    return GetLeadingInt(text, value);
}
} // namespace Tools
