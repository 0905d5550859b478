/*
 * Walks through a private copy of the text with a read position, taking one field at a time into
 * m_field. The public reads all go through NextField, convert what it left in m_field and hand
 * failures to Fail, which either returns false or throws. The end is marked by m_bDone and not by
 * the position, because a position at the end of the text can still stand for a last empty field.
 */
#include "geometry/CParser.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CParserException, CException)

BOOL CParserException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text;
    if (m_cause == noMoreFields)
        text = L"No more fields to read.";
    else
        text.Format(L"The field '%s' is not a number.", static_cast<LPCTSTR>(m_strField));
    CopyMessage(lpszError, nMaxError, text);
    return TRUE;
}

CParser::CParser(LPCTSTR text, LPCTSTR delimiters, bool throwExceptions) : m_bThrow(throwExceptions)
{
    SetDelimiters(delimiters);
    SetString(text);
}

void CParser::SetString(LPCTSTR text)
{
    m_text = text ? text : L"";
    m_pos = 0;
    m_bDone = m_text.empty();
}

// The read position stays where it is, so new delimiters apply from the next field on.
void CParser::SetDelimiters(LPCTSTR delimiters)
{
    m_delimiters = delimiters ? delimiters : L"";
}

bool CParser::NextField()
{
    if (m_bDone)
        return false;
    size_t end = m_delimiters.empty() ? std::wstring::npos : m_text.find_first_of(m_delimiters, m_pos);
    if (end == std::wstring::npos)
    {
        // With "a," the position after "a" is 2, the length of the text; assign accepts that
        // position and yields the empty last field before m_bDone ends the reading.
        m_field.assign(m_text, m_pos, std::wstring::npos);
        m_pos = m_text.size();
        m_bDone = true;
    }
    else
    {
        m_field.assign(m_text, m_pos, end - m_pos);
        m_pos = end + 1;
    }
    return true;
}

// Reports m_field as the unreadable field, so it must be called after NextField has taken that
// field. The exception is allocated with new, and whoever catches it has to release it.
bool CParser::Fail(CParserException::Cause cause)
{
    if (m_bThrow)
        throw new CParserException(cause,
                                   cause == CParserException::noMoreFields ? CString() : CString(m_field));
    return false;
}

bool CParser::GetNextString(CString& field)
{
    if (!NextField())
        return Fail(CParserException::noMoreFields);
    field = CString(m_field);
    return true;
}

namespace
{
// The field without surrounding blanks, as 8-bit characters; false when it holds a character
// that cannot be part of a decimal number.
bool NumberText(const std::wstring& field, std::string& out)
{
    size_t b = field.find_first_not_of(L" \t\r\n");
    if (b == std::wstring::npos)
        return false;
    size_t e = field.find_last_not_of(L" \t\r\n");
    out.clear();
    for (size_t i = b; i <= e; ++i)
    {
        wchar_t c = field[i];
        // Letters other than e and E are refused here, so from_chars does not get to see its
        // special spellings "inf" and "nan".
        if (!((c >= L'0' && c <= L'9') || c == L'.' || c == L'+' || c == L'-' || c == L'e' || c == L'E'))
            return false;
        out.push_back(static_cast<char>(c));
    }
    // from_chars takes no leading plus sign; a sign after it ("+-1") is refused.
    if (out[0] == '+')
    {
        out.erase(0, 1);
        if (out.empty() || out[0] == '+' || out[0] == '-')
            return false;
    }
    return true;
}
} // namespace

bool CParser::GetInt(int& value)
{
    if (!NextField())
        return Fail(CParserException::noMoreFields);
    std::string text;
    int v = 0;
    if (!NumberText(m_field, text))
        return Fail(CParserException::notANumber);
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    // Both tests are needed: "12.5" stops at the point with ptr short of the end, while a number
    // beyond 32 bits is consumed whole and shows up in ec.
    if (ec != std::errc() || ptr != text.data() + text.size())
        return Fail(CParserException::notANumber);
    value = v;
    return true;
}

bool CParser::GetDouble(double& value)
{
    if (!NextField())
        return Fail(CParserException::noMoreFields);
    std::string text;
    double v = 0.0;
    if (!NumberText(m_field, text))
        return Fail(CParserException::notANumber);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v, std::chars_format::general);
    if (ptr != end)
        return Fail(CParserException::notANumber);
    // "1e-400" ends here and is read as 0, whereas "1e400" becomes infinite and fails.
    if (ec == std::errc::result_out_of_range)
    {
        // Too small to hold is read as the nearest value (0 or a denormal); too large fails.
        v = std::strtod(text.c_str(), nullptr);
        if (std::isinf(v))
            return Fail(CParserException::notANumber);
    }
    else if (ec != std::errc() || !std::isfinite(v))
    {
        return Fail(CParserException::notANumber);
    }
    value = v;
    return true;
}

// Fields skipped before the text ran out stay consumed. A count of 0 or less succeeds without
// reading.
bool CParser::SkipFields(int count)
{
    for (int i = 0; i < count; ++i)
        if (!NextField())
            return Fail(CParserException::noMoreFields);
    return true;
}

// An empty result does not prove the end: after "a" is read from "a,", one empty field is still to
// come, which HasMoreFields tells.
CString CParser::GetRemainingBuffer() const
{
    if (m_bDone)
        return CString();
    return CString(m_text.substr(m_pos));
}
