/*
 * Parses the numbers in DXF text and searches a file for a given code/value pair. GetLong, GetInt
 * and GetDouble wrap the raw-text parsers, and the searches use GetInt for the code line and an
 * exact comparison for the trimmed value. A search keeps its place only in the file position and
 * reads two lines per step, so one that starts from the current position needs the file to stand
 * on a code line; otherwise codes and values swap roles.
 */
#include "dxf/Tools.h"

#include "geometry/CTextFile.h"

#include <charconv>
#include <cstdint>
#include <cwchar>
#include <cwctype>

const CString DXF_KW_CONTINUOUS(_T("CONTINUOUS"));
const CString DXF_KW_ZERO(_T("0"));
const CString DXF_KW_SECTION(_T("SECTION"));
const CString DXF_KW_ENDSEC(_T("ENDSEC"));
const CString DXF_KW_HEADER(_T("HEADER"));
const CString DXF_KW_TABLES(_T("TABLES"));
const CString DXF_KW_BLOCKS(_T("BLOCKS"));
const CString DXF_KW_ENTITIES(_T("ENTITIES"));
const CString DXF_KW_LAYER(_T("LAYER"));
const CString DXF_KW_LAYER_ENTRY(_T("LAYER"));
const CString DXF_KW_EOF(_T("EOF"));
const CString DXF_KW_TABLE(_T("TABLE"));
const CString DXF_KW_ENDTAB(_T("ENDTAB"));
const CString DXF_KW_ENDBLK(_T("ENDBLK"));
const CString DXF_KW_SEQEND(_T("SEQEND"));
const CString DXF_KW_EXTMAX(_T("$EXTMAX"));
const CString DXF_KW_EXTMIN(_T("$EXTMIN"));
const CString DXF_KW_LIMMAX(_T("$LIMMAX"));
const CString DXF_KW_LIMMIN(_T("$LIMMIN"));
const CString DXF_KW_CECOLOR(_T("$CECOLOR"));
const CString DXF_KW_ACADVER(_T("$ACADVER"));
const CString DXF_KW_AC1009(_T("AC1009"));
const CString DXF_KW_AC1012(_T("AC1012"));
const CString DXF_KW_AC1014(_T("AC1014"));
const CString DXF_KW_AC1015(_T("AC1015"));
const CString DXF_KW_ATTMODE(_T("$ATTMODE"));
const CString DXF_KW_HANDLING(_T("$HANDLING"));
const CString DXF_KW_ANGDIR(_T("$ANGDIR"));
const CString DXF_KW_ANGBASE(_T("$ANGBASE"));
const CString DXF_KW_AUNITS(_T("$AUNITS"));
const CString DXF_KW_AUPREC(_T("$AUPREC"));
const CString DXF_KW_BLOCK(_T("BLOCK"));
const CString DXF_KW_LINE(_T("LINE"));
const CString DXF_KW_POINT(_T("POINT"));
const CString DXF_KW_SOLID(_T("SOLID"));
const CString DXF_KW_CIRCLE(_T("CIRCLE"));
const CString DXF_KW_ARC(_T("ARC"));
const CString DXF_KW_ELLIPSE(_T("ELLIPSE"));
const CString DXF_KW_LWPOLYLINE(_T("LWPOLYLINE"));
const CString DXF_KW_MTEXT(_T("MTEXT"));
const CString DXF_KW_TEXT(_T("TEXT"));
const CString DXF_KW_POLYLINE(_T("POLYLINE"));
const CString DXF_KW_VERTEX(_T("VERTEX"));
const CString DXF_KW_TRACE(_T("TRACE"));
const CString DXF_KW_INSERT(_T("INSERT"));
const CString DXF_KW_ATTDEF(_T("ATTDEF"));
const CString DXF_KW_ATTRIB(_T("ATTRIB"));

namespace
{
inline bool IsSpace(wchar_t c)
{
    // Codes 9 to 13 run from tab to carriage return. The locale-dependent iswspace is asked only
    // about characters above 127.
    return c == L' ' || (c >= 9 && c <= 13) || (c > 127 && std::iswspace(static_cast<wint_t>(c)));
}
} // namespace

BOOL Tools::TrimSpace(CString& str)
{
    str.TrimLeft();
    str.TrimRight();
    return TRUE;
}

BOOL Tools::ParseLong(LPCTSTR text, LONG& value)
{
    const wchar_t* s = text;
    while (IsSpace(*s))
        ++s;
    bool negative = false;
    if (*s == L'+' || *s == L'-')
    {
        negative = *s == L'-';
        ++s;
    }
    if (*s < L'0' || *s > L'9')
    {
        value = 0; // nothing converted
        return FALSE;
    }
    std::int64_t magnitude = 0;
    while (*s >= L'0' && *s <= L'9')
    {
        // Growth stops once the magnitude is past 2147483648, so it never exceeds 21474836489 and
        // cannot overflow 64 bits however long the digit run is. The remaining digits are still
        // stepped over.
        if (magnitude <= 2147483648LL)
            magnitude = magnitude * 10 + (*s - L'0');
        ++s;
    }
    std::int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX)
        result = INT32_MAX;
    if (result < INT32_MIN)
        result = INT32_MIN;
    value = static_cast<LONG>(result);
    // The limits double as the overflow signal: "99999999999" stores 2147483647 and returns false,
    // and so does the literal "2147483647", while "2147483646" returns true.
    return result != INT32_MAX && result != INT32_MIN;
}

BOOL Tools::ParseDouble(LPCTSTR text, double& value, int* rest)
{
    const wchar_t* s = text;
    while (IsSpace(*s))
        ++s;
    // Copy the ASCII run that can belong to a number; std::from_chars is exact and fast but
    // takes narrow text, no leading '+' and no hexadecimal prefix.
    char buffer[96];
    int n = 0;
    // Stops at the terminator, at the first non-ASCII character or after 95 characters. Text
    // behind the number may be copied too, since from_chars stops by itself.
    while (n < static_cast<int>(sizeof(buffer)) - 1 && s[n] > 0 && s[n] < 128)
    {
        buffer[n] = static_cast<char>(s[n]);
        ++n;
    }
    buffer[n] = 0;
    const char* begin = buffer;
    // Skipping the plus in "+-5" would let from_chars read -5, so a plus followed by another sign
    // stays in place and the text fails to parse.
    if (*begin == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    const char* digits = (*begin == '-') ? begin + 1 : begin;
    // from_chars would read "0x1F" as 0 and stop at the x, whereas wcstod reads it as 31.
    bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    std::size_t consumed = 0;
    bool parsed = false;
    // A full buffer may have cut the number short, so such text is left to wcstod as well.
    if (!hex && n < static_cast<int>(sizeof(buffer)) - 1)
    {
        double v = 0.0;
        auto res = std::from_chars(begin, buffer + n, v, std::chars_format::general);
        if (res.ec == std::errc())
        {
            value = v;
            // Counted from buffer, not from begin, so that a skipped plus is included and the
            // offset also fits s. For "+2.5 mm" this is 4, which leaves a rest of 3.
            consumed = static_cast<std::size_t>(res.ptr - buffer);
            parsed = true;
        }
        else if (res.ec == std::errc::invalid_argument)
        {
            value = 0.0;
            parsed = true; // nothing converted
        }
    }
    if (!parsed)
    {
        // Hexadecimal, out of range or very long text: the standard conversion decides.
        wchar_t* end = nullptr;
        // Parses the original wide text again from s. For "1e999", which from_chars reports as out
        // of range, this gives infinity.
        value = std::wcstod(s, &end);
        consumed = static_cast<std::size_t>(end - s);
    }
    // With nothing consumed the function returns before rest is written, so the caller's rest
    // keeps its old value.
    if (consumed == 0)
    {
        if (value == 0.0)
            return FALSE;
    }
    if (rest)
        *rest = static_cast<int>(std::wcslen(s + consumed));
    return TRUE;
}

BOOL Tools::GetLong(const CString& str, LONG& value)
{
    return ParseLong(static_cast<LPCTSTR>(str), value);
}

BOOL Tools::GetInt(const CString& str, int& value)
{
    LONG v = 0;
    if (!ParseLong(static_cast<LPCTSTR>(str), v))
        return FALSE;
    value = v;
    return TRUE;
}

BOOL Tools::GetDouble(const CString& str, double& value, int& rest)
{
    return ParseDouble(static_cast<LPCTSTR>(str), value, &rest);
}

BOOL Tools::SeekPairInFile(CTextFile& file, int code, const CString& value)
{
    file.SeekToPosition(0);
    CString codeLine, valueLine;
    int current = (code == -1) ? -2 : -1; // differs from the wanted code before the first pair
    for (;;)
    {
        if (!file.ReadString(codeLine) || !file.ReadString(valueLine))
            return FALSE;
        // Only the text from the file is trimmed; the wanted value has to be passed without
        // surrounding white space or it cannot match.
        TrimSpace(valueLine);
        // GetInt writes only on success, so a code line that is not a number leaves current at the
        // previous pair's code.
        GetInt(codeLine, current);
        if (current == code && valueLine == value)
            return TRUE;
    }
}

BOOL Tools::SeekPairCurrentPos(CTextFile& file, int code, const CString& value)
{
    // The empty stop value switches the extra stop off, so the -1 is not compared with any code.
    return SeekPairCurrentPos(file, code, value, -1, CString());
}

BOOL Tools::SeekPairCurrentPos(CTextFile& file, int code, const CString& value, int stopCode,
                               const CString& stopValue)
{
    CString codeLine, valueLine;
    int current = (code == -1) ? -2 : -1;
    const bool useStop = !stopValue.IsEmpty();
    for (;;)
    {
        if (!file.ReadString(codeLine) || !file.ReadString(valueLine))
            return FALSE;
        TrimSpace(valueLine);
        GetInt(codeLine, current);
        // Tested before the wanted pair, so a search for 0/EOF itself returns false here, while
        // SeekPairInFile can find it. The same order lets the stop pair win over an identical
        // wanted pair. In both cases the stopping pair has already been read.
        if (current == 0 && valueLine == DXF_KW_EOF)
            return FALSE;
        if (useStop && current == stopCode && valueLine == stopValue)
            return FALSE;
        if (current == code && valueLine == value)
            return TRUE;
    }
}
