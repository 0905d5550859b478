// Built-in function families of the interpreter: numbers and angles, the clock, text, files and
// dBASE tables, and the file commands `open` and `close`.
#include "basic/CBasicEngine.h"

#include "basic/CTextFile.h"
#include "core/CFile.h"
#include "core/FileApi.h"
#include "core/Time.h"
#include "shape/CDbf.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>

namespace
{
// Carries out the interpreter's built-in functions, with one method for each family and a numeric
// type that picks the function inside it. Arguments arrive as script values, are converted at the
// point of use, and the answer is put into result; a false return stops at the call, mostly after
// ReportError has named the error. Open files live in m_Files under the number the script chose,
// while tables live in m_FileFormats under an index handed out when they are opened. Exceptions
// from files and tables are caught here and deleted, so they do not travel on into the
// interpreter.
constexpr std::size_t kMaxBuiltinText = 4u * 1024u * 1024u;
// Largest block `read` and `write` move in one call.
constexpr std::uint64_t kMaxBlock = 256u * 1024u * 1024u;
// The most items an array of the interpreter holds (the largest size dim accepts).
constexpr std::uint64_t kMaxArrayItems = 16000;

// Brings an angle into one turn. fmod keeps the sign of its input, so negatives need the extra
// turn: -30 becomes 330 and 725 becomes 5.
double ModDegrees(double v)
{
    v = std::fmod(v, 360.0);
    if (v < 0)
        v += 360.0;
    return v;
}

// Packs decimal degrees as degrees, a point, two digits of minutes and then the seconds. For
// 12.5125 the minutes are 30.75, so M is 30 and s is 0.75 * 0.006 = 0.0045, which gives 12.3045. A
// negative angle is packed by its magnitude and negated, so floor works on positive values only.
double DegreesToPacked(double d)
{
    if (d < 0)
        return -DegreesToPacked(-d);
    d = ModDegrees(d);
    double D = std::floor(d);
    double m = (d - D) * 60.0;
    double M = std::floor(m);
    double s = (m - M) * 0.006;
    // From 59.995 seconds on, the seconds are carried into the minute; otherwise such a value
    // would show as 60 seconds when printed with two decimals.
    if (s >= 0.0059995)
    {
        s = 0;
        M += 1;
    }
    // The carry above can make 60 minutes, which has to become a whole degree.
    if (M > 59)
    {
        M -= 60;
        D += 1;
    }
    double r = M * 0.01 + s + D;
    // A carry at 359 degrees 59 minutes reaches a full turn, which is given as 0.
    return r == 360.0 ? 0.0 : r;
}

// Undoes DegreesToPacked. For 12.3045, D is 12, M is 30 and g is 0.45; g / 36 adds 0.0125 degrees
// and M / 60 adds 0.5, which gives 12.5125. The sign is taken off first and put back at the end.
double PackedToDegrees(double p)
{
    double sign = p < 0 ? -1.0 : 1.0;
    double v = ModDegrees(std::fabs(p));
    if (v == 0)
        return 0;
    double D = std::floor(v);
    // The small addition keeps floor from losing a minute when a fraction such as 0.30 is stored
    // slightly low and would give 29. The same amount, scaled by 100, is taken off again in g.
    double f = v - D + 5e-14;
    double M = std::floor(f * 100.0);
    double g = f * 100.0 - M - 5e-12;
    return (g * 0.027777777777777776 + M * 0.016666666666666666 + D) * sign;
}

// Converts as a 32-bit register would: the fraction is dropped and the value wraps, so -1 gives
// 4294967295 and 4294967297 gives 1. Infinities, NaN and values outside the 64-bit range give 0,
// because casting those directly is undefined in C++.
std::uint32_t ToUInt32(double d)
{
    if (!std::isfinite(d))
        return 0;
    d = std::trunc(d);
    if (d >= 18446744073709551616.0 || d <= -9223372036854775808.0)
        return 0;
    // A negative value goes through a signed type first, since casting a negative double to an
    // unsigned type is undefined.
    if (d < 0)
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(d));
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(d));
}

// Formats one value with a script's printf-style pattern. The pattern is parsed here: the first
// conversion receives the value with the type it asks for, every other conversion (and any `*`
// width or precision, `%n`) is copied as text, so a pattern never reads an argument that is not
// there; widths and precisions are bounded.
CString FormatPattern(const CString& pattern, const CBasicVariable& x)
{
    const std::wstring& p = pattern.Str();
    std::wstring out;
    bool used = false;
    std::size_t i = 0;
    while (i < p.size())
    {
        wchar_t c = p[i];
        if (c != L'%')
        {
            out += c;
            ++i;
            continue;
        }
        // A doubled percent sign is one literal percent and does not use up the value.
        if (i + 1 < p.size() && p[i + 1] == L'%')
        {
            out += L'%';
            i += 2;
            continue;
        }
        // start remembers the percent sign, so that a conversion refused later can be copied from
        // its beginning.
        std::size_t start = i++;
        std::wstring flags;
        // wcschr also finds the terminating zero of its list, so the extra test on p[i] keeps an
        // embedded zero character from counting as a flag.
        while (i < p.size() && std::wcschr(L"-+ #0", p[i]) && p[i])
            flags += p[i++];
        int width = -1;
        int prec = -1;
        bool bad = false;
        if (i < p.size() && p[i] == L'*')
            bad = true;
        std::size_t ws = i;
        while (i < p.size() && p[i] >= L'0' && p[i] <= L'9')
            ++i;
        // The clamp bounds the buffer allocated below, since the width comes from the script. -1
        // stands for no width given.
        if (i > ws)
            width = static_cast<int>(std::min<long>(std::wcstol(p.c_str() + ws, nullptr, 10), 100000));
        if (i < p.size() && p[i] == L'.')
        {
            ++i;
            if (i < p.size() && p[i] == L'*')
                bad = true;
            std::size_t ps = i;
            while (i < p.size() && p[i] >= L'0' && p[i] <= L'9')
                ++i;
            // A point without digits means precision 0, as in printf.
            prec = i > ps ? static_cast<int>(std::min<long>(std::wcstol(p.c_str() + ps, nullptr, 10), 100000))
                          : 0;
        }
        // Length modifiers are dropped because the argument type is fixed by the switch below:
        // "%ld" is rebuilt as "%d" and receives an int.
        while (i < p.size() && std::wcschr(L"hlLqjzt", p[i]) && p[i])
            ++i;
        // With the value 3, the pattern "%d of %d" gives "3 of %d", because used is set after the
        // first conversion. A pattern that ends in the middle of a conversion is copied up to its
        // end.
        if (i >= p.size() || bad || used)
        {
            // Not a usable conversion: the text stays as written.
            std::size_t end = i < p.size() ? i + 1 : i;
            out.append(p, start, end - start);
            i = end;
            continue;
        }
        wchar_t conv = p[i++];
        std::wstring fmt = L"%" + flags;
        if (width >= 0)
            fmt += std::to_wstring(width);
        if (prec >= 0)
            fmt += L"." + std::to_wstring(prec);
        // The 400 spare characters cover the longest whole part of a double, a little over 300
        // digits, besides the requested width and precision.
        std::vector<wchar_t> buf(static_cast<std::size_t>(std::max(width, 0)) +
                                 static_cast<std::size_t>(std::max(prec, 0)) + 400);
        int n = -1;
        bool number = x.GetType() == VAR_NUMBER;
        switch (conv)
        {
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            fmt += conv;
            n = std::swprintf(buf.data(), buf.size(), fmt.c_str(), x.GetNumberValue());
            break;
        case L'd':
        case L'i':
            fmt += conv;
            n = std::swprintf(buf.data(), buf.size(), fmt.c_str(),
                              static_cast<int>(BasicTruncToLong(x.GetNumberValue())));
            break;
        case L'o':
        case L'u':
        case L'x':
        case L'X':
            fmt += conv;
            n = std::swprintf(buf.data(), buf.size(), fmt.c_str(),
                              static_cast<unsigned>(ToUInt32(x.GetNumberValue())));
            break;
        // A number is taken as a character code in its low 16 bits. A text gives its first
        // character, or a space when it is empty.
        case L'c':
        case L'C':
            fmt += L'c';
            n = std::swprintf(
                buf.data(), buf.size(), fmt.c_str(),
                static_cast<wint_t>(number ? ToUInt32(x.GetNumberValue()) & 0xFFFF
                                           : (x.GetStringValue().IsEmpty() ? L' ' : x.GetStringValue()[0])));
            break;
        case L's':
        case L'S':
        {
            // In the standard wide printf functions a plain %s expects narrow characters, so the
            // wide form is asked for.
            fmt += L"ls";
            CString text = x.GetStringValue();
            // The text can be longer than the width, so the buffer grows by its length before
            // formatting.
            std::size_t need = static_cast<std::size_t>(text.GetLength()) + buf.size();
            buf.resize(need);
            n = std::swprintf(buf.data(), buf.size(), fmt.c_str(), static_cast<LPCTSTR>(text));
            break;
        }
        // used stays false here, so a later usable conversion in the same pattern still receives
        // the value.
        default:
            // %n, %p and unknown conversions are copied as text.
            out.append(p, start, i - start);
            continue;
        }
        used = true;
        // swprintf returns a negative count when it fails; nothing is added to the output then.
        if (n > 0)
            out.append(buf.data(), static_cast<std::size_t>(n));
    }
    return CString(out);
}

// Lets a table sit among the file format objects. The kind 1 set in the constructor is what
// ExecDBFOperation tests before it casts the base pointer back to this type, so another kind of
// object must use a different number.
class CDbfObject : public CFileFormatObj
{
public:
    CDbfObject() { m_nKind = 1; }
    // A table the script left open is closed when the script ends; nothing is left to tell then.
    ~CDbfObject() override
    {
        if (m_Dbf.IsOpen())
            static_cast<void>(m_Dbf.Close());
    }
    CDbf m_Dbf;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Numbers and angles

bool CBasicEngine::ExecArithmetics(CBasicVariable& result, CBasicVarArray& args, int type)
{
    // A call without arguments gives 0 rather than an error. The trigonometric functions work in
    // radians.
    if (args.empty())
    {
        result.SetValue(0);
        return true;
    }
    double x = args[0].GetNumberValue();
    switch (type)
    {
    case 1:
        result.SetValue(std::sin(x));
        break;
    case 2:
        result.SetValue(std::cos(x));
        break;
    case 3:
        result.SetValue(std::tan(x));
        break;
    case 9:
        result.SetValue(std::asin(x));
        break;
    case 10:
        result.SetValue(std::acos(x));
        break;
    case 11:
        result.SetValue(std::atan(x));
        break;
    case 8:
        result.SetValue(std::log(x));
        break;
    case 6:
        result.SetValue(std::log(x) / std::log(2.0));
        break;
    case 7:
        result.SetValue(std::log10(x));
        break;
    case 5:
        result.SetValue(std::sqrt(x));
        break;
    case 4:
        result.SetValue(std::fabs(x));
        break;
    // Lets a script detect a result outside a function's domain, such as the square root of -1,
    // which arrives as NaN and not as an error.
    case 13:
        result.SetValue(std::isnan(x) ? 1 : 0);
        break;
    // Cases 15 and 16 split a 32-bit value into its halves: 0x12345678 gives 0x5678 here and
    // 0x1234 in the next case.
    case 15:
        result.SetValue(static_cast<int>(ToUInt32(x) & 0xFFFFu));
        break;
    case 16:
        result.SetValue(static_cast<int>(ToUInt32(x) >> 16));
        break;
    // Reverses the order of the four bytes, so 0x01020304 becomes 0x04030201. The result is stored
    // as a signed int and is negative when its top bit is set.
    case 70:
    {
        std::uint32_t v = ToUInt32(x);
        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
        result.SetValue(static_cast<int>(v));
        break;
    }
    case 30:
        result.SetValue(static_cast<int>(BasicTruncToLong(x)));
        break;
    // Type 31 gives the largest argument and type 32 the smallest. The loop meets the first
    // argument again, which changes nothing. A later NaN is passed over because comparisons with
    // it are false, while a NaN in first place stays.
    case 31:
    case 32:
    {
        if (args.size() < 2)
        {
            ReportError(24);
            return false;
        }
        double r = x;
        for (const CBasicVariable& a : args)
        {
            double v = a.GetNumberValue();
            if (type == 31 ? v > r : v < r)
                r = v;
        }
        result.SetValue(r);
        break;
    }
    case 44:
        result.SetValue(GetVariableSize(args[0].GetStringValue().Str()));
        break;
    // The draw is reduced to 0..32767 and scaled by 1/32767, then truncated. With x = 10 a draw of
    // 16384 gives 5.
    case 93:
        result.SetValue(static_cast<int>(BasicTruncToLong(std::rand() % 32768 * x * 3.051850947599719e-05)));
        break;
    // Scripts hold angles in radians, so the value is turned into degrees before packing; case 69
    // unpacks first and then goes back to radians.
    case 68:
        result.SetValue(DegreesToPacked(x * 57.29577951308232));
        break;
    case 69:
        result.SetValue(PackedToDegrees(x) * 0.017453292519943295);
        break;
    default:
        return false;
    }
    return true;
}

bool CBasicEngine::ExecTimeFunc(CBasicVariable& result, CBasicVarArray&, int type)
{
    // The clock is read anew on each call, so an hour and a minute fetched by two calls can belong
    // to different moments.
    SYSTEMTIME st;
    GetLocalTime(&st);
    int v = 0;
    switch (type)
    {
    case 38:
        v = st.wYear;
        break;
    case 37:
        v = st.wMonth;
        break;
    case 39:
        v = st.wDay;
        break;
    case 40:
        v = st.wHour;
        break;
    case 41:
        v = st.wMinute;
        break;
    case 42:
        v = st.wSecond;
        break;
    // SYSTEMTIME counts weekdays from 0 for Sunday, so scripts see 1 for Sunday up to 7 for
    // Saturday.
    case 36:
        v = st.wDayOfWeek + 1;
        break;
    default:
        return false;
    }
    result.SetValue(v);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text

bool CBasicEngine::ExecStringOperation(CBasicVariable& result, CBasicVarArray& args, int type)
{
    // Checks the argument count and reports error 24 when it does not fit. With exact set the
    // count must match; otherwise extra arguments are accepted and ignored.
    auto need = [&](std::size_t n, bool exact)
    {
        if (exact ? args.size() != n : args.size() < n)
        {
            ReportError(24);
            return false;
        }
        return true;
    };
    // The functions that read their first argument without a count test still need one.
    if (args.empty() && type != 35)
    {
        ReportError(24);
        return false;
    }
    switch (type)
    {
    // Only a text has a length here; a number gives 0 and is not measured by its printed form.
    case 12:
        if (args[0].GetType() == VAR_STRING)
            result.SetValue(args[0].GetStringValue().GetLength());
        else
            result.SetValue(0.0);
        return true;
    // Type 23 takes characters from the left and 24 from the right: "abcdef" with 2 gives "ab" or
    // "ef". The count is compared as a long before it is narrowed to int, so an oversized count
    // gives the whole text.
    case 23:
    case 24:
    {
        if (!need(2, true))
            return false;
        CString s = args[0].GetStringValue();
        long n = BasicTruncToLong(args[1].GetNumberValue());
        if (n <= 0)
            result.SetValue(CString());
        else if (n >= s.GetLength())
            result.SetValue(s);
        else
            result.SetValue(type == 23 ? s.Left(static_cast<int>(n)) : s.Right(static_cast<int>(n)));
        return true;
    }
    // The start counts from 0: "abcdef" with 2 and 3 gives "cde". Negative values count as 0. The
    // test on start is needed because substr throws when the start lies past the end, while a
    // count that is too large is cut by substr itself.
    case 25:
    {
        if (!need(3, true))
            return false;
        CString s = args[0].GetStringValue();
        long start = std::max(0L, BasicTruncToLong(args[1].GetNumberValue()));
        long count = std::max(0L, BasicTruncToLong(args[2].GetNumberValue()));
        if (start >= s.GetLength())
            result.SetValue(CString());
        else
            result.SetValue(
                CString(s.Str().substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count))));
        return true;
    }
    // Gives the position counted from 0, or -1 when the text is not found.
    case 26:
    {
        if (!need(2, true))
            return false;
        result.SetValue(args[0].GetStringValue().Find(args[1].GetStringValue()));
        return true;
    }
    case 29:
    {
        if (!need(3, true))
            return false;
        std::wstring s = args[0].GetStringValue().Str();
        std::wstring from = args[1].GetStringValue().Str();
        std::wstring to = args[2].GetStringValue().Str();
        // An empty search text would match at every position without moving on, so the text is
        // returned unchanged.
        if (!from.empty())
        {
            std::wstring out;
            std::size_t at = 0;
            for (;;)
            {
                std::size_t f = s.find(from, at);
                if (f == std::wstring::npos)
                    break;
                out.append(s, at, f - at);
                out += to;
                // The search goes on behind the match in the source text, so inserted text is not
                // searched again: replacing "a" by "aa" in "aa" gives "aaaa" and ends.
                at = f + from.size();
                // Tested after each replacement, so a short text with a long replacement is
                // stopped while it grows.
                if (out.size() > kMaxBuiltinText)
                {
                    ReportError(50);
                    return false;
                }
            }
            out.append(s, at, std::wstring::npos);
            s.swap(out);
        }
        result.SetValue(CString(s));
        return true;
    }
    case 27:
    case 28:
    {
        CString s = args[0].GetStringValue();
        if (type == 27)
            s.MakeLower();
        else
            s.MakeUpper();
        result.SetValue(s);
        return true;
    }
    case 33:
        result.SetValue(args[0].GetNumberValue());
        return true;
    case 43:
        result.SetValue(args[0].GetStringValue());
        return true;
    case 34:
    {
        if (!need(2, false))
            return false;
        std::wstring s = args[0].GetStringValue().Str();
        long n = BasicTruncToLong(args[1].GetNumberValue());
        std::wstring out;
        if (n > 0 && !s.empty())
        {
            // The product is taken in 64 bits and tested before anything is reserved. A count of
            // zero or less, or an empty text, gives an empty result.
            if (static_cast<std::uint64_t>(n) * s.size() > kMaxBuiltinText)
            {
                ReportError(50);
                return false;
            }
            out.reserve(static_cast<std::size_t>(n) * s.size());
            for (long i = 0; i < n; ++i)
                out += s;
        }
        result.SetValue(CString(out));
        return true;
    }
    // The script passes the value first and the pattern second, the reverse of FormatPattern's
    // order.
    case 35:
        if (!need(2, true))
            return false;
        result.SetValue(FormatPattern(args[1].GetStringValue(), args[0]));
        return true;
    // Gives the folder part with its closing backslash: "\Data\a.txt" becomes "\Data\". With no
    // backslash, or one only at the very start, result is left as it came in.
    case 61:
    {
        CString s = args[0].GetStringValue();
        int at = s.ReverseFind(L'\\');
        if (at > 0)
            result.SetValue(s.Left(at + 1));
        return true;
    }
    // Gives the part behind the last backslash. A path without a backslash, or one that ends in
    // it, leaves result as it came in.
    case 62:
    {
        CString s = args[0].GetStringValue();
        int at = s.ReverseFind(L'\\');
        if (at >= 0 && at + 1 < s.GetLength())
            result.SetValue(s.Mid(at + 1));
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Files

void CBasicEngine::FileAddObj(int number, std::unique_ptr<CFileHolder> holder)
{
    // A number can hold one file, so whatever was open under it is closed before the new holder
    // moves in. m_Files owns the holders.
    FileCloseObj(number);
    m_Files[number] = std::move(holder);
}

CFileHolder* CBasicEngine::FileFindObj(int number)
{
    auto it = m_Files.find(number);
    return it == m_Files.end() ? nullptr : it->second.get();
}

bool CBasicEngine::FileCloseObj(int number)
{
    auto it = m_Files.find(number);
    if (it == m_Files.end())
        return false;
    // The holder leaves the map before the file is closed, so the number is free again even if
    // Close throws. The holder itself is destroyed when this method returns.
    std::unique_ptr<CFileHolder> holder = std::move(it->second);
    m_Files.erase(it);
    try
    {
        if (CFile* f = holder->File())
            f->Close();
    }
    catch (CException* e)
    {
        // A failed close is dropped here; the return value only tells whether the number was in
        // use.
        e->Delete();
    }
    return true;
}

void CBasicEngine::FileCloseAll()
{
    // FileCloseObj erases the entry it closes, so the loop takes the first one each time and does
    // not keep an iterator.
    while (!m_Files.empty())
        FileCloseObj(m_Files.begin()->first);
}

bool CBasicEngine::ExecOpenFile()
{
    // Parses the rest of the statement itself: first an expression for the file name, then the
    // options in whatever order they come, and only then opens the file.
    CBasicVariable name;
    get_exp(name);
    if (name.GetType() != VAR_STRING)
    {
        ReportError(31);
        return false;
    }
    get_token();
    if (m_nCommand == 10 || m_nCommand == 11)
    {
        ReportError(46);
        return false;
    }
    // These are the defaults when no mode is given. append is tracked beside mode because it also
    // decides whether the position moves to the end after opening.
    UINT mode = 0x0040;
    bool text = false;
    bool append = false;
    bool hasNumber = false;
    long number = 0;
    // Reads options until command 10 or 11 turns up. The test on m_bHalt ends the loop once the
    // interpreter has been halted.
    while (m_nCommand != 10 && m_nCommand != 11 && !m_bHalt)
    {
        if (m_nTokenType == TOK_COMMAND && m_nCommand == 6)
        {
            // Command 6 must be followed by a keyword that names the mode. A keyword other than 38
            // or 39 falls back to the default mode, and when several modes are given the last one
            // counts.
            get_token();
            if (m_nTokenType != TOK_KEYWORD)
            {
                ReportError(1);
                return false;
            }
            if (m_nKeyword == 38)
                mode = 0x1042, append = false;
            else if (m_nKeyword == 39)
                mode = 0x2042, append = true;
            else
                mode = 0x0040, append = false;
        }
        else if (m_nTokenType == TOK_KEYWORD && m_nKeyword == 2)
        {
            CBasicVariable n;
            get_exp(n);
            number = BasicTruncToLong(n.GetNumberValue());
            hasNumber = true;
        }
        else if (m_nTokenType == TOK_KEYWORD && m_nKeyword == 47)
            text = true;
        else if (m_nTokenType == TOK_NONE && m_nPos < m_nEndPos)
            ++m_nPos;
        // A token without a type has been stepped over by one character just before this, so the
        // loop moves on past text it does not know.
        get_token();
    }
    // The file number is required and must lie within 1..256; a number given as 0 is refused just
    // like a missing one.
    if (!hasNumber || number < 1 || number > 256)
    {
        ReportError(46);
        return false;
    }
    // The holder gets either a text file or a plain file. Later operations tell the two apart by
    // whether m_pText is set.
    auto holder = std::make_unique<CFileHolder>();
    bool opened = false;
    try
    {
        if (text)
        {
            holder->m_pText = std::make_unique<CTextFile>(true);
            opened = holder->m_pText->Open(name.GetStringValue(), mode);
        }
        else
        {
            holder->m_pFile = std::make_unique<CFile>();
            opened = holder->m_pFile->Open(name.GetStringValue(), mode) != FALSE;
        }
        // Appending writes after what the file holds.
        if (opened && append)
            holder->File()->SeekToEnd();
    }
    catch (CException* e)
    {
        e->Delete();
        opened = false;
    }
    if (!opened)
    {
        ReportError(47);
        return false;
    }
    // Reached only after a successful open, so a failed one leaves any file already held under
    // this number open.
    FileAddObj(static_cast<int>(number), std::move(holder));
    return true;
}

bool CBasicEngine::ExecCloseFile()
{
    // The number must be a numeric value. Closing a number that has no open file is not an error,
    // since the answer of FileCloseObj is not used.
    CBasicVariable n;
    get_exp(n);
    if (n.GetType() != VAR_NUMBER)
    {
        ReportError(31);
        return false;
    }
    FileCloseObj(static_cast<int>(ToUInt32(n.GetNumberValue()) & 0xFFFF));
    return true;
}

bool CBasicEngine::ExecFileOperation(CBasicVariable& result, CBasicVarArray& args, int type)
{
    if (args.empty())
    {
        ReportError(24);
        return false;
    }
    // The first argument of each file function is the file number. A negative one turns into a
    // large unsigned value and so finds no holder.
    std::uint32_t number = ToUInt32(args[0].GetNumberValue());
    CFileHolder* holder = number <= 0xFFFF ? FileFindObj(static_cast<int>(number)) : nullptr;
    if (!holder)
    {
        ReportError(49);
        return false;
    }
    // Block reads and writes need file, data or count, and item size; types 51 to 53 need one
    // argument besides the file. Extra arguments are allowed, which type 52 uses for its optional
    // encoding.
    std::size_t need = (type == 48 || type == 49) ? 3 : (type == 52 || type == 53 || type == 51) ? 2 : 1;
    if (args.size() < need)
    {
        ReportError(24);
        return false;
    }
    long size = 0;
    if (type == 48 || type == 49)
    {
        size = BasicTruncToLong(args[2].GetNumberValue());
        // The switches further down handle 1, 2 and 4 by name and take everything else as 8 bytes,
        // so other sizes have to be refused here.
        if (size != 1 && size != 2 && size != 4 && size != 8)
        {
            ReportError(45);
            return false;
        }
    }
    // The cases for these types use m_pText without testing it, so a file opened without the text
    // option has to stop here.
    if ((type == 50 || type == 51 || type == 52) && !holder->m_pText)
    {
        ReportError(52);
        return false;
    }
    CFile* file = holder->File();
    // The cases set this and leave the switch; the error is reported after the try block, in one
    // place for refusals and exceptions alike.
    int error = 0;
    try
    {
        switch (type)
        {
        case 48:
        {
            double c = args[1].GetNumberValue();
            // Written as a negated comparison so that NaN is refused too. The upper bound keeps
            // count * size well inside 64 bits.
            if (!(c >= 0) || c > 4294967295.0)
            {
                error = 45;
                break;
            }
            std::uint64_t count = static_cast<std::uint64_t>(c);
            std::uint64_t bytes = count * static_cast<std::uint64_t>(size);
            ULONGLONG length = file->GetLength();
            ULONGLONG pos = file->GetPosition();
            // The request must fit in what is left of the file. A position at or past the end
            // leaves 0 bytes, and the comparison avoids an unsigned subtraction that would wrap.
            if (bytes > (length > pos ? length - pos : 0))
            {
                error = 51;
                break;
            }
            // One item per value: no more than an array may hold (as dim allows).
            if (count > kMaxArrayItems)
            {
                error = 32;
                break;
            }
            if (bytes > kMaxBlock)
            {
                error = 50;
                break;
            }
            std::vector<unsigned char> buf(static_cast<std::size_t>(bytes));
            UINT got = bytes ? file->Read(buf.data(), static_cast<UINT>(bytes)) : 0;
            // A short read gives no partial array: the error leaves the case before result is set.
            if (got < bytes)
            {
                error = 51;
                break;
            }
            CBasicVariable r;
            r.SetArraySize(static_cast<int>(count));
            for (std::uint64_t i = 0; i < count; ++i)
            {
                const unsigned char* p = buf.data() + i * static_cast<std::uint64_t>(size);
                int idx = static_cast<int>(i);
                switch (size)
                {
                // Single bytes are read as signed and two-byte items as unsigned: the byte 0xFF
                // gives -1, while 0xFFFF gives 65535. Four-byte items are signed and eight-byte
                // items are doubles.
                case 1:
                    r.SetValue(static_cast<int>(static_cast<signed char>(p[0])), idx);
                    break;
                case 2:
                {
                    std::uint16_t v;
                    // Items are copied out with memcpy in the machine's own byte order, which
                    // avoids reading through a pointer of another type.
                    std::memcpy(&v, p, 2);
                    r.SetValue(static_cast<int>(v), idx);
                    break;
                }
                case 4:
                {
                    std::int32_t v;
                    std::memcpy(&v, p, 4);
                    r.SetValue(static_cast<int>(v), idx);
                    break;
                }
                default:
                {
                    double v;
                    std::memcpy(&v, p, 8);
                    r.SetValue(v, idx);
                    break;
                }
                }
            }
            result.Set(r);
            break;
        }
        case 49:
        {
            // Each item of the value is turned into a double and then stored in the requested
            // size.
            const CBasicVariable& values = args[1];
            std::uint64_t count = static_cast<std::uint64_t>(values.GetNumItems());
            std::uint64_t bytes = count * static_cast<std::uint64_t>(size);
            if (bytes > kMaxBlock)
            {
                error = 50;
                break;
            }
            std::vector<unsigned char> buf(static_cast<std::size_t>(bytes));
            for (std::uint64_t i = 0; i < count; ++i)
            {
                unsigned char* p = buf.data() + i * static_cast<std::uint64_t>(size);
                double d = values.GetItem(static_cast<int>(i)).GetDoubleValue();
                switch (size)
                {
                // Whole numbers keep their low bits, so -1 is written as 0xFF in one byte and
                // 0xFFFF in two. Reading them back with type 48 gives -1 and 65535.
                case 1:
                    p[0] = static_cast<unsigned char>(BasicTruncToLong(d) & 0xFF);
                    break;
                case 2:
                {
                    std::uint16_t v = static_cast<std::uint16_t>(ToUInt32(d) & 0xFFFF);
                    std::memcpy(p, &v, 2);
                    break;
                }
                case 4:
                {
                    std::uint32_t v = ToUInt32(d);
                    std::memcpy(p, &v, 4);
                    break;
                }
                default:
                    std::memcpy(p, &d, 8);
                    break;
                }
            }
            if (bytes)
                file->Write(buf.data(), static_cast<UINT>(bytes));
            // The answer is the number of items, not of bytes.
            result.SetValue(static_cast<int>(count));
            break;
        }
        // The line ending is put back so that a script can tell an empty line, which gives a line
        // ending, from the end of the file, which gives an empty text.
        case 50:
        {
            CString line;
            if (holder->m_pText->ReadString(line))
                result.SetValue(line + L"\r\n");
            else
                result.SetValue(CString());
            break;
        }
        // Reads one line and splits it into numbers, stopping at the first piece that is empty or
        // not a number: "1,2,,4" with "," gives 1 and 2. At the end of the file result is left
        // alone.
        case 51:
        {
            CString line;
            if (!holder->m_pText->ReadString(line))
                break;
            std::wstring delims = args[1].GetStringValue().Str();
            const std::wstring& s = line.Str();
            CBasicVariable r;
            std::size_t at = 0;
            while (at <= s.size())
            {
                // Each character of delims separates on its own. Without delimiters the whole line
                // is one piece.
                std::size_t end = delims.empty() ? std::wstring::npos : s.find_first_of(delims, at);
                if (end == std::wstring::npos)
                    end = s.size();
                std::wstring tok = s.substr(at, end - at);
                if (tok.empty())
                    break;
                wchar_t* stop = nullptr;
                double v = std::wcstod(tok.c_str(), &stop);
                // The whole piece must be a number: "5m" ends the list and is not taken as 5.
                if (stop == tok.c_str() || *stop != 0)
                    break;
                r.AddItem(v);
                if (end >= s.size())
                    break;
                at = end + 1;
            }
            result.Set(r);
            break;
        }
        case 52:
        {
            // The encoding is set through a static call of CTextFile and not on this holder. A
            // name other than these two leaves the setting as it is.
            if (args.size() >= 3)
            {
                CString enc = args[2].GetStringValue();
                if (enc.CompareNoCase(L"ASCII") == 0)
                    CTextFile::SetTextDefault(0);
                else if (enc.CompareNoCase(L"UTF16") == 0)
                    CTextFile::SetTextDefault(1);
            }
            const CBasicVariable& lines = args[1];
            for (int i = 0; i < lines.GetNumItems(); ++i)
            {
                // Each item is written in pieces that end behind a line feed, so "a\nb" goes out
                // as "a\n" and then "b". No line ending is added, so the script has to supply its
                // own.
                std::wstring text = lines.GetItem(i).GetStringValue().Str();
                std::size_t at = 0;
                while (at < text.size())
                {
                    std::size_t nl = text.find(L'\n', at);
                    std::size_t end = nl == std::wstring::npos ? text.size() : nl + 1;
                    holder->m_pText->WriteString(CString(text.substr(at, end - at)));
                    at = end;
                }
            }
            result.SetValue(lines.GetNumItems());
            break;
        }
        case 53:
        {
            // Moves only to a position inside the file. A position at or past the end does nothing
            // and leaves result alone.
            std::uint32_t pos = ToUInt32(args[1].GetNumberValue());
            if (pos < file->GetLength())
            {
                // A text file may hold characters already read ahead; they are dropped first, or
                // the next line would come from the old position.
                if (holder->m_pText)
                    holder->m_pText->DiscardBuffer();
                result.SetValue(static_cast<double>(file->Seek(pos, CFile::begin)));
            }
            break;
        }
        case 54:
            result.SetValue(static_cast<double>(file->GetLength()));
            break;
        case 55:
        {
            // A text file reads ahead, so the position of the underlying file can reach the end
            // before the script has seen the last lines. The text reader's own position is used
            // instead.
            ULONGLONG pos = holder->m_pText ? holder->m_pText->GetReadPosition() : file->GetPosition();
            result.SetValue(file->GetLength() <= pos ? 1 : 0);
            break;
        }
        case 56:
            result.SetValue(static_cast<double>(file->GetPosition()));
            break;
        default:
            break;
        }
    }
    catch (CException* e)
    {
        // An exception replaces whatever went before with error 53; its own message is not shown.
        e->Delete();
        error = 53;
    }
    if (error)
    {
        ReportError(error);
        return false;
    }
    return true;
}

// fileopendlg (45) / filesaveasdlg (46): default extension, file name, filter ("|"-separated pairs)
// and an optional initial folder; the chosen path, or an empty string when the user cancels.
bool CBasicEngine::ExecFileDlg(CBasicVariable& result, CBasicVarArray& args, int type)
{
    // Set first, so that leaving the dialog without a choice needs no further step.
    result.SetValue(CString());
    // Missing leading arguments count as empty texts.
    auto arg = [&args](size_t i) { return i < args.size() ? args[i].GetStringValue() : CString(); };
    CString defExt = arg(0);
    CString fileName = arg(1);
    CString filter = arg(2);
    const bool open = type == 45;
    const DWORD flags =
        open ? OFN_FILEMUSTEXIST : (OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    // An empty extension is passed as null, which tells the dialog that there is no default
    // extension to add.
    CFileDialog dlg(open ? TRUE : FALSE, defExt.IsEmpty() ? nullptr : static_cast<LPCTSTR>(defExt),
                    static_cast<LPCTSTR>(fileName), flags, static_cast<LPCTSTR>(filter), AfxGetMainWnd());
    // Declared outside the if because the dialog structure only points at its characters; it has
    // to live until DoModal has returned.
    CString initialDir;
    if (args.size() > 3)
    {
        initialDir = args[3].GetStringValue();
        dlg.m_ofn.lpstrInitialDir = initialDir;
    }
    if (dlg.DoModal() == IDOK)
        result.SetValue(dlg.GetPathName());
    return true;
}

bool CBasicEngine::ExecAsk(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.empty())
    {
        ReportError(24);
        return false;
    }
    // Yes gives 1 and the other answer gives 0.
    result.SetValue(Box(args[0].GetStringValue(), MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0);
    return true;
}

bool CBasicEngine::ExecFindFiles(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.size() < 2)
    {
        ReportError(24);
        return false;
    }
    WIN32_FIND_DATAW data;
    // When nothing matches, the call succeeds and result keeps its state, so finding no files is
    // not a script error.
    HANDLE h = FindFirstFileW(args[0].GetStringValue(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    CBasicVariable r;
    // FindFirstFileW has already delivered the first entry, so the body runs before the next one
    // is asked for.
    do
    {
        if (std::wcscmp(data.cFileName, L".") && std::wcscmp(data.cFileName, L".."))
            r.AddItem(CString(data.cFileName));
    } while (FindNextFileW(h, &data));
    FindClose(h);
    // A search that met nothing but the two dot entries leaves r unset, and result is then left
    // alone as if nothing had matched.
    if (r.GetType() != VAR_UNSET || r.IsArray())
        result.Set(r);
    return true;
}

// ---------------------------------------------------------------------------------------------
// dBASE tables

int CBasicEngine::FileFormatAddObj(std::unique_ptr<CFileFormatObj> obj)
{
    // The handle is the index in the vector. Closed tables leave an empty slot behind, so the
    // handles of the others stay valid and a number is not given out again until all are cleared.
    m_FileFormats.push_back(std::move(obj));
    return static_cast<int>(m_FileFormats.size()) - 1;
}

CFileFormatObj* CBasicEngine::FileFormatFindObj(std::uint16_t handle)
{
    // Gives null both for an index that was not handed out and for a table already closed.
    return handle < m_FileFormats.size() ? m_FileFormats[handle].get() : nullptr;
}

bool CBasicEngine::FileFormatCloseObj(std::uint16_t handle)
{
    if (handle >= m_FileFormats.size() || !m_FileFormats[handle])
        return false;
    // Destroys the object, which closes a table still open, and keeps the slot.
    m_FileFormats[handle].reset();
    return true;
}

void CBasicEngine::FileFormatCloseAll()
{
    m_FileFormats.clear();
}

bool CBasicEngine::ExecDBFOperation(CBasicVariable& result, CBasicVarArray& args, int type)
{
    // Opening and creating come first because their first argument is a path; for the other types
    // it is a handle.
    if (args.empty())
    {
        ReportError(24);
        return false;
    }
    if (type == 71)
    {
        auto obj = std::make_unique<CDbfObject>();
        bool ok = false;
        try
        {
            ok = obj->m_Dbf.Open(args[0].GetStringValue(), RW_READ);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        // A table that cannot be opened gives the handle -1 and lets the script go on. The object
        // is destroyed on return in that case.
        result.SetValue(ok ? FileFormatAddObj(std::move(obj)) : -1);
        return true;
    }
    if (type == 72)
    {
        // -1 is set in advance, so a call without field descriptions or a failed creation gives it
        // without more work.
        result.SetValue(-1);
        if (args.size() < 2)
            return true;
        std::vector<CDbfFieldDescriptorEx> fields(args.size() - 1);
        for (std::size_t i = 1; i < args.size(); ++i)
        {
            const CBasicVariable& d = args[i];
            // Each argument after the path describes one field as an array of name, type, length
            // and, if present, decimal count. Without the fourth item the count is 0.
            if (d.GetNumItems() < 3)
            {
                ReportError(24);
                return false;
            }
            CDbfFieldDescriptorEx& f = fields[i - 1];
            f.m_strName = d.GetItem(0).GetStringValue();
            DBF_FIELD_TYPE t = DBF_FIELD_UNKNOWN;
            CDbf::StringToDBFFieldType(d.GetItem(1).GetStringValue(), t);
            f.m_nType = t;
            f.m_nLength = d.GetItem(2).GetLongValue();
            f.m_nDecimalCount = d.GetNumItems() > 3 ? d.GetItem(3).GetLongValue() : 0;
        }
        // The pointers are gathered once fields has its final size; growing the vector afterwards
        // would leave them dangling.
        std::vector<CDbfFieldDescriptorEx*> ptrs;
        for (auto& f : fields)
            ptrs.push_back(&f);
        auto obj = std::make_unique<CDbfObject>();
        bool ok = false;
        try
        {
            ok = obj->m_Dbf.Create(args[0].GetStringValue(), ptrs.data(), static_cast<DWORD>(ptrs.size()));
        }
        catch (CException* e)
        {
            e->Delete();
        }
        if (ok)
            result.SetValue(FileFormatAddObj(std::move(obj)));
        return true;
    }
    long handle = BasicTruncToLong(args[0].GetNumberValue());
    if (type == 73)
    {
        // A handle out of range gets an answer here, before it is narrowed to 16 bits, where it
        // could match a different table.
        if (handle < 0 || handle > 0xFFFF)
        {
            result.SetValue(handle < 0 ? -1 : 0);
            return true;
        }
        // A table is closed here, so that a header that could not be written is the script's
        // failure, not a success.
        bool closed = true;
        CFileFormatObj* obj = FileFormatFindObj(static_cast<std::uint16_t>(handle));
        // The table is closed explicitly because the destructor discards the outcome. The kind is
        // tested before the cast.
        if (obj && obj->m_nKind == 1)
            closed = static_cast<CDbfObject*>(obj)->m_Dbf.Close();
        // The slot is freed by the left side of the test, which runs even when closing the table
        // failed. The script gets true only if both worked.
        result.SetValue(FileFormatCloseObj(static_cast<std::uint16_t>(handle)) && closed);
        return true;
    }
    // These types answer 0 unless they get as far as setting something else, for example when the
    // handle belongs to a closed table.
    if (type == 75 || type == 76 || type == 79 || type == 80)
        result.SetValue(0);
    // Catches the -1 of a failed open or create when the script goes on to use it. A positive
    // handle without a table returns quietly below instead.
    if (handle < 0)
    {
        ReportError(57);
        return false;
    }
    CFileFormatObj* obj = handle <= 0xFFFF ? FileFormatFindObj(static_cast<std::uint16_t>(handle)) : nullptr;
    if (!obj || obj->m_nKind != 1)
        return true;
    CDbf& dbf = static_cast<CDbfObject*>(obj)->m_Dbf;
    try
    {
        switch (type)
        {
        // Reads the next record and gives its fields as an array. When there is no further record
        // result stays as it is, which is how a loop in the script can notice the end.
        case 74:
        {
            if (!dbf.ReadRecord())
                break;
            CStringArray values;
            dbf.GetRecordFields(values);
            CBasicVariable r;
            for (int i = 0; i < values.GetSize(); ++i)
                r.AddItem(values[i]);
            result.Set(r);
            break;
        }
        case 75:
        case 76:
        {
            // Type 75 has a handle and a record number before the values, type 76 only a handle.
            // For a table with 3 fields they need 5 and 4 arguments; extra ones are ignored.
            std::size_t first = type == 75 ? 2 : 1;
            DWORD n = dbf.GetNumFields();
            // The first comparison has to come first, since the unsigned subtraction behind it
            // would wrap when there are too few arguments.
            if (args.size() < first || args.size() - first < n)
            {
                ReportError(24);
                return false;
            }
            CStringArray values;
            for (DWORD i = 0; i < n; ++i)
                values.Add(args[first + i].GetStringValue());
            // The values are placed in the table's current record, which WriteRecord or
            // AppendRecord then stores, so this has to happen before either call.
            dbf.SetRecordFields(values);
            bool ok = type == 75 ? dbf.WriteRecord(ToUInt32(args[1].GetNumberValue()), true)
                                 : dbf.AppendRecord(true);
            result.SetValue(ok);
            break;
        }
        case 77:
        case 78:
        {
            if (args.size() < 2)
            {
                ReportError(24);
                return false;
            }
            // The record number is passed on as the script gave it, without an offset, and the
            // table's own answer becomes the result.
            DWORD rec = ToUInt32(args[1].GetNumberValue());
            result.SetValue(type == 77 ? dbf.SeekToRecord(rec) : dbf.MarkRecordAsDeleted(rec));
            break;
        }
        case 79:
            result.SetValue(static_cast<int>(dbf.GetNumRecords()));
            break;
        case 80:
            result.SetValue(static_cast<int>(dbf.GetNumFields()));
            break;
        // Gives the field names as an array in the order in which the table lists them.
        case 81:
        {
            CStringArray names;
            dbf.GetAttributes(names);
            CBasicVariable r;
            for (int i = 0; i < names.GetSize(); ++i)
                r.AddItem(names[i]);
            result.Set(r);
            break;
        }
        default:
            break;
        }
    }
    catch (CException* e)
    {
        // A failure inside the table is not reported. The result keeps what it held, which is 0
        // for the types preset above, and the script goes on.
        e->Delete();
    }
    return true;
}
