/*
 * Stores a grid set-up and its rules as tagged text, one tag line at a time, and reads them back.
 * Saving composes the whole text in memory, picks ANSI or UTF-8 for it and replaces the file in
 * one call. Loading first gathers the lines and checks that the file is whole, then walks them
 * with one shared line index that the rule and pattern readers move forward. Attributes are
 * searched from left to right with a shared position, so the readers must ask for them in the
 * order in which the composer writes them. Problems are reported through the message callback, and
 * many of them cost a single value, pattern or rule instead of the whole load.
 */
#include "maptools/GridRulesFile.h"

#include "foundation/CDistanceUnits.h"

#include "core/CFile.h"
#include "core/CodePage.h"
#include "core/DurableFile.h"
#include "geometry/CTextFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <string>

namespace
{
// Compared with the length of a rule's opening tag plus its escaped description. The pattern block
// is not counted, so a large pattern does not use up this limit.
const int kMaxRuleText = 512;
const int kMaxSearchLines = 100;

// The comparison is exact and case-sensitive. Callers give a missing or unknown word their
// fallback choice, since an absent attribute arrives here as empty text.
bool IsValue(const CString& value, const wchar_t* word)
{
    return value == word;
}

// Gives empty text when the exception has no message. The buffer is zeroed and one element longer
// than the size passed, which keeps a terminator at its end.
CString FileErrorText(const CFileException& e)
{
    CString cause;
    TCHAR buffer[256] = {};
    if (const_cast<CFileException&>(e).GetErrorMessage(buffer, 255))
        cause = buffer;
    return cause;
}

// Moves first and reads afterwards. Past the end it gives an empty line, which fails the callers'
// tag tests and so ends their loops without a separate end check.
CString NextLine(const std::vector<CString>& lines, size_t& idx)
{
    ++idx;
    return idx < lines.size() ? lines[idx] : CString();
}

CString LineAt(const std::vector<CString>& lines, size_t idx)
{
    return idx < lines.size() ? lines[idx] : CString();
}

// A missing attribute and an unreadable number both give zero with a message, and reading goes on.
// When the name is missing, pos stays put, so the attributes after it can still be found.
int ReadInt(const CString& line, const wchar_t* name, int& pos, const GridMessageFn& message)
{
    CString value;
    int v = 0;
    if (FindAttribute(line, name, pos, value) && GetIntValue(value, v))
        return v;
    CString text;
    text.Format(L"Falure to parse %s defaulting to zero.", name);
    message(text);
    return 0;
}

double ReadDouble(const CString& line, const wchar_t* name, int& pos, const GridMessageFn& message)
{
    CString value;
    double v = 0;
    if (FindAttribute(line, name, pos, value) && ParseDoubleValue(value, v))
        return v;
    CString text;
    text.Format(L"Falure to parse %s defaulting to zero.", name);
    message(text);
    return 0;
}

CString ReadString(const CString& line, const wchar_t* name, int& pos)
{
    CString value;
    FindAttribute(line, name, pos, value);
    return value;
}

// The tag is passed without its closing bracket so that attributes may follow it. The bracket must
// be on the same line, so a tag split over two lines is refused.
bool HasTagWithClose(const CString& line, const wchar_t* tag)
{
    const int p = line.Find(tag);
    return p >= 0 && line.Find(L'>', p) >= 0;
}

// Looks for the closing tag from the current line on (it and at most 100 further lines); on
// success the current line becomes the one after it.
void SkipPast(const std::vector<CString>& lines, size_t& idx, const wchar_t* tag, const wchar_t* what,
              const GridMessageFn& message)
{
    for (int k = 0; k <= kMaxSearchLines && idx < lines.size(); ++k)
    {
        if (lines[idx].Find(tag) >= 0)
        {
            ++idx;
            return;
        }
        ++idx;
    }
    // After a failed search the index stays where the search stopped, up to 101 lines further on,
    // and the caller continues from there.
    CString text;
    text.Format(L"Have gone long past where a %s was expected in file Parseing of %s stopped. ", tag, what);
    message(text);
}

// Fills the pattern fields from the current line and one ROW line per unit of height. A bad row
// stops the reading with the earlier rows kept. The rule itself is not rejected here:
// ReadGridRulesLines decides that afterwards with IsUsable.
void ReadPattern(const std::vector<CString>& lines, size_t& idx, CGridRule& rule, const GridMessageFn& message)
{
    const CString line = LineAt(lines, idx);
    if (!HasTagWithClose(line, L"<PATTERN"))
    {
        message(L"Could not find the PatternSetup tag");
        return;
    }
    int pos = line.Find(L"<PATTERN");
    rule.m_nPatternWidth = static_cast<short>(ReadInt(line, L"width", pos, message));
    rule.m_nPatternHeight = static_cast<short>(ReadInt(line, L"height", pos, message));
    rule.m_nPatternOffset = static_cast<short>(ReadInt(line, L"offset", pos, message));
    rule.m_nPatternOrientation = IsValue(ReadString(line, L"type", pos), L"vertical") ? 0 : 1;
    const int width = rule.m_nPatternWidth;
    bool complete = true;
    for (int r = 0; r < rule.m_nPatternHeight; ++r)
    {
        // The PATTERN line is still current when the loop starts, so each pass steps onto its own
        // row. With a height of zero no row is read and the search for the closing tag starts on
        // the PATTERN line itself.
        const CString row = NextLine(lines, idx);
        const int open = row.Find(L"<ROW>");
        const int close = open >= 0 ? row.Find(L"</ROW>", open + 5) : -1;
        if (open < 0 || close < 0)
        {
            message(L"Could not find an expected Row tag!");
            complete = false;
            break;
        }
        const CString cells = row.Mid(open + 5, close - open - 5);
        // A cell is a digit and a comma, the last one included: a width of 3 needs six characters,
        // as in "1,0,1,".
        if (cells.GetLength() != 2 * width)
        {
            CString text;
            text.Format(L"Pattern Row not the expected width! string indicates %i col, var %i", cells.GetLength() / 2,
                        width);
            message(text);
            complete = false;
            break;
        }
        std::vector<unsigned char> cellRow;
        cellRow.reserve(static_cast<size_t>(width));
        bool bad = false;
        for (int c = 0; c < width; ++c)
        {
            // Digits stand at the even positions. The characters between them are not compared
            // with a comma.
            const wchar_t ch = cells[2 * c];
            if (ch == L'1')
                cellRow.push_back(1);
            else if (ch == L'0')
                cellRow.push_back(0);
            else
            {
                bad = true;
                break;
            }
        }
        if (bad)
        {
            message(L"Pattern Row contained unexpected character!");
            complete = false;
            break;
        }
        // The row is added after its last cell has been accepted, so m_Rows does not receive a
        // partly read row.
        rule.m_Rows.push_back(std::move(cellRow));
    }
    // After a bad row the line index stays on that row, and the search for the closing RULE tag in
    // ReadRule skips what is left of the pattern.
    if (complete)
        SkipPast(lines, idx, L"</PATTERN>", L"Pattern", message);
}

// One rule from the current line; null (after its message) when the line is no RULE line.
std::unique_ptr<CGridRule> ReadRule(const std::vector<CString>& lines, size_t& idx, const GridMessageFn& message)
{
    const CString line = LineAt(lines, idx);
    if (!HasTagWithClose(line, L"<RULE"))
    {
        message(L"Could not find the RuleSetup tag");
        return nullptr;
    }
    auto rule = std::make_unique<CGridRule>();
    // The order of the reads below matters because names are found as plain substrings: "weight"
    // also occurs in "ignoreweight", and "every" is also a value of type. Reading weight and every
    // first finds the attributes themselves.
    int pos = line.Find(L"<RULE");
    rule->m_nIcon = ReadInt(line, L"icon", pos, message);
    rule->m_nWeight = static_cast<short>(ReadInt(line, L"weight", pos, message));
    rule->m_nEvery = static_cast<short>(ReadInt(line, L"every", pos, message));
    rule->m_nPercent = CGridRule::ClampPercent(static_cast<short>(ReadInt(line, L"percent", pos, message)));
    rule->m_bIgnoreWeight = IsValue(ReadString(line, L"ignoreweight", pos), L"yes");
    const CString type = ReadString(line, L"type", pos);
    // A missing or unknown type becomes 2, which the composer writes as "all".
    rule->m_nType = IsValue(type, L"pattern") ? 0 : (IsValue(type, L"every") ? 1 : 2);
    const CString placement = ReadString(line, L"placement", pos);
    // A missing or unknown placement becomes 2, "random". The spelling "unalligned" is part of the
    // file format and must stay the same as in ComposeGridRulesText.
    rule->m_nPlacement = IsValue(placement, L"centered") ? 0 : (IsValue(placement, L"unalligned") ? 1 : 2);

    CString cur = NextLine(lines, idx);
    // The description line is optional. Without it the same line is tested for a pattern; with it
    // the line is used up even if its closing tag is missing, and the description then keeps its
    // initial value.
    const int d = cur.Find(L"<DESCRIPTION");
    if (d >= 0)
    {
        // 13 is the length of the full opening tag, including the bracket that the search text
        // leaves out.
        const int start = d + 13;
        const int end = cur.Find(L"</DESCRIPTION>", start);
        if (end >= 0)
            rule->m_strDescription = UnescapeRuleText(cur.Mid(start, end - start));
        cur = NextLine(lines, idx);
    }
    if (cur.Find(L"<PATTERN") >= 0)
        ReadPattern(lines, idx, *rule, message);
    // Runs after a good pattern, a broken one or none, and leaves the index on the line after the
    // closing tag, where the caller looks for the next rule.
    SkipPast(lines, idx, L"</RULE>", L"Rule", message);
    return rule;
}

std::string ToFileBytes(const CString& text, bool utf8)
{
    const std::wstring_view w(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()));
    return utf8 ? CodePage::WideToUtf8(w) : CodePage::WideToAnsi(w);
}

// A single character that does not convert is enough to make the caller write the whole file as
// UTF-8.
bool FitsAnsi(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
    {
        unsigned char b = 0;
        if (!CodePage::WideToAnsi(text[i], b))
            return false;
    }
    return true;
}
} // namespace

// Finds name at or after pos and returns the text between its quotes. On success pos moves to the
// start of the name, not past its value; on a miss it is unchanged and value is emptied.
bool FindAttribute(const CString& line, const wchar_t* name, int& pos, CString& value)
{
    const int p = line.Find(name, pos < 0 ? 0 : pos);
    if (p < 0)
    {
        value.Empty();
        return false;
    }
    pos = p;
    // The 2 skips the equals sign and the opening quote. For weight="5" with the name at index 10,
    // the value starts at 10 + 6 + 2 = 18.
    const int start = p + static_cast<int>(wcslen(name)) + 2;
    // The name was found but the line ends before a value. This counts as found with empty text,
    // which the number readers then report as a failed parse.
    if (start > line.GetLength())
    {
        value.Empty();
        return true;
    }
    const int end = line.Find(L'"', start);
    // Without a closing quote the rest of the line is taken as the value.
    value = end >= 0 ? line.Mid(start, end - start) : line.Mid(start);
    return true;
}

// Accepts leading blanks, a sign and at least one digit, and ignores what follows the digits, so
// "12abc" gives 12. On failure value is left unchanged.
bool GetIntValue(const CString& text, int& value)
{
    const wchar_t* s = text;
    while (*s == L' ' || *s == L'\t')
        ++s;
    const wchar_t* digits = s;
    if (*digits == L'-' || *digits == L'+')
        ++digits;
    if (*digits < L'0' || *digits > L'9')
        return false;
    // wcstoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    const long long v = wcstoll(s, nullptr, 10);
    // The two limits themselves are refused too: 2147483646 is the largest value accepted.
    if (errno == ERANGE || v >= INT_MAX || v <= INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Stricter than GetIntValue about what follows the number: "30.5" is accepted, but "30.5m" and
// "30.5 " are not. Infinity, NaN and overflowing numbers are refused, and value then keeps its old
// content.
bool ParseDoubleValue(const CString& text, double& value)
{
    if (text.IsEmpty())
        return false;
    const wchar_t* s = text;
    wchar_t* end = nullptr;
    const double v = wcstod(s, &end);
    if (end == s || *end != L'\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Keeps a description on one line and free of angle brackets, because the reader works line by
// line and looks for the closing tag as plain text. Escaping the ampersand lets a description that
// already contains "&lt;" come back unchanged.
CString EscapeRuleText(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        switch (const wchar_t ch = text[i])
        {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'\r': out += L"&#13;"; break;
        case L'\n': out += L"&#10;"; break;
        default: out += ch; break;
        }
    }
    return out;
}

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<".
CString UnescapeRuleText(const CString& text)
{
    static const struct
    {
        const wchar_t* entity;
        wchar_t ch;
    } kEntities[] = {{L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&#13;", L'\r'}, {L"&#10;", L'\n'}};
    CString out;
    for (int i = 0; i < text.GetLength();)
    {
        bool done = false;
        if (text[i] == L'&')
            for (const auto& e : kEntities)
            {
                const int len = static_cast<int>(wcslen(e.entity));
                if (text.Mid(i, len) == e.entity)
                {
                    out += e.ch;
                    i += len;
                    done = true;
                    break;
                }
            }
        // An ampersand that starts none of the known entities is copied as it stands.
        if (!done)
            out += text[i++];
    }
    return out;
}

// Builds the complete file text. Null rules are left out silently, over-long ones with a message;
// the numbers in messages are zero-based positions in the list passed in.
CString ComposeGridRulesText(const CGridSetup& setup, const std::vector<CGridRule*>& rules,
                             const GridMessageFn& message)
{
    CString out = L"<VERSION ver=\"1\">\n";
    CString line;
    line.Format(L"<GRIDSETUP angle=\"%lf\" area=\"%lf\" height=\"%lf\" width=\"%lf\"", setup.angle, setup.area,
                setup.height, setup.width);
    line += setup.gridType == 0 ? L" gridtype=\"square\"" : L" gridtype=\"hexagon\"";
    CString units;
    // The unit is stored by name, not by number, and the reader looks the name up again with
    // FindDistanceUnit.
    units.Format(L" units=\"%s\"", static_cast<LPCTSTR>(GetDistanceUnitName(setup.unit)));
    line += units;
    line += setup.gridLines ? L" gridlines=\"yes\" >\n" : L" gridlines=\"no\" >\n";
    out += line;
    for (size_t i = 0; i < rules.size(); ++i)
    {
        const CGridRule* rule = rules[i];
        if (!rule)
            continue;
        CString text;
        text.Format(L"\t<RULE icon=\"%i\" weight=\"%i\" every=\"%i\" percent=\"%i\"", rule->m_nIcon,
                    static_cast<int>(rule->m_nWeight), static_cast<int>(rule->m_nEvery),
                    static_cast<int>(rule->m_nPercent));
        text += rule->m_bIgnoreWeight ? L" ignoreweight=\"yes\"" : L" ignoreweight=\"no\"";
        text += rule->m_nType == 0 ? L" type=\"pattern\"" : (rule->m_nType == 1 ? L" type=\"every\"" : L" type=\"all\"");
        text += rule->m_nPlacement == 0 ? L" placement=\"centered\" >"
                                        : (rule->m_nPlacement == 1 ? L" placement=\"unalligned\" >"
                                                                   : L" placement=\"random\" >");
        text += L"\n\t\t<DESCRIPTION>";
        text += EscapeRuleText(rule->m_strDescription);
        text += L"</DESCRIPTION>";
        // The length is taken after escaping, so one "<" in the description counts as four
        // characters. Nothing of this rule has been added to the output yet, so skipping it leaves
        // no half-written tag behind.
        if (text.GetLength() >= kMaxRuleText)
        {
            CString msg;
            msg.Format(L"Rule %i was greater than 512 characters and will be skiped, please shorten your description "
                       L"and try again.",
                       static_cast<int>(i));
            message(msg);
            continue;
        }
        out += text;
        if (rule->m_nType == 0)
        {
            CString block;
            block.Format(L"\n\t\t<PATTERN width=\"%i\" height=\"%i\" offset=\"%i\"", static_cast<int>(rule->m_nPatternWidth),
                         static_cast<int>(rule->m_nPatternHeight), static_cast<int>(rule->m_nPatternOffset));
            block += rule->m_nPatternOrientation == 0 ? L" type=\"vertical\" >" : L" type=\"horizontal\" >";
            CString msg;
            // A pattern whose rows do not match its stated size is dropped with a message, but the
            // rule is still written without it. The width is compared with the first row alone.
            if (rule->m_Rows.size() != static_cast<size_t>(rule->m_nPatternHeight))
                msg.Format(L"Height member (%i) does not match list length(%i) in row writer, pattern not writen to file!",
                           static_cast<int>(rule->m_nPatternHeight), static_cast<int>(rule->m_Rows.size()));
            else if (!rule->m_Rows.empty() && rule->m_Rows[0].size() != static_cast<size_t>(rule->m_nPatternWidth))
                msg.Format(L"Width member (%i) does not match array length (%i) in row writer, pattern not writen to file!",
                           static_cast<int>(rule->m_nPatternWidth), static_cast<int>(rule->m_Rows[0].size()));
            if (!msg.IsEmpty())
                message(msg);
            else
            {
                for (const auto& row : rule->m_Rows)
                {
                    block += L"\n\t\t\t<ROW>";
                    // A shorter row is filled up with zeros and a longer one is cut, so each
                    // written row has the exact width that ReadPattern demands.
                    for (size_t c = 0; c < static_cast<size_t>(rule->m_nPatternWidth); ++c)
                        block += (c < row.size() && row[c]) ? L"1," : L"0,";
                    block += L"</ROW>";
                }
                block += L"\n\t\t</PATTERN>";
                out += block;
            }
        }
        // The next rule must start on the very next line, because the reader stops at the first
        // line without a RULE tag.
        out += L"\n\t</RULE>\n";
    }
    out += L"\n</GRIDSETUP>";
    return out;
}

// Returns false when the file could not be replaced. Rules or patterns left out while composing
// are reported by message but do not change the result.
bool WriteGridRulesFile(const CString& path, const CGridSetup& setup, const std::vector<CGridRule*>& rules,
                        const GridMessageFn& message)
{
    const CString text = ComposeGridRulesText(setup, rules, message);
    const bool utf8 = !FitsAnsi(text);
    // These three bytes are the UTF-8 byte order mark, which tells such a file from an ANSI one.
    std::string bytes = utf8 ? std::string("\xEF\xBB\xBF") : std::string();
    bytes += ToFileBytes(text, utf8);
    if (!DurableFile::Replace(path.GetString(), bytes))
    {
        message(CString(L"The data file could not be written: ") + path);
        return false;
    }
    return true;
}

// Reads the version line, the set-up line and then the rules. Until both header lines are
// accepted, setup and rules are untouched; accepted rules are appended to what the vector already
// holds.
int ReadGridRulesLines(const std::vector<CString>& lines, CGridSetup& setup,
                       std::vector<std::unique_ptr<CGridRule>>& rules, const GridMessageFn& message)
{
    size_t idx = 0;
    const CString first = LineAt(lines, 0);
    if (!HasTagWithClose(first, L"<VERSION"))
    {
        message(L"Could not find the Version tag");
        return GRR_NO_VERSION;
    }
    int pos = first.Find(L"<VERSION");
    // A missing or unreadable version reads as zero and is therefore refused here as well.
    if (ReadDouble(first, L"ver", pos, message) != 1.0)
    {
        message(L"Version number is unsupported!");
        return GRR_BAD_VERSION;
    }
    const CString second = NextLine(lines, idx);
    if (!HasTagWithClose(second, L"<GRIDSETUP"))
    {
        message(L"Could not find the Gridsetup tag");
        return GRR_NO_SETUP;
    }
    pos = second.Find(L"<GRIDSETUP");
    setup.angle = ReadDouble(second, L"angle", pos, message);
    setup.area = ReadDouble(second, L"area", pos, message);
    setup.height = ReadDouble(second, L"height", pos, message);
    setup.width = ReadDouble(second, L"width", pos, message);
    setup.gridType = IsValue(ReadString(second, L"gridtype", pos), L"square") ? 0 : 1;
    const int unit = FindDistanceUnit(ReadString(second, L"units", pos));
    // An unknown unit name falls back to unit 0 without a message.
    setup.unit = unit >= 0 ? unit : 0;
    setup.gridLines = IsValue(ReadString(second, L"gridlines", pos), L"yes");

    NextLine(lines, idx);
    int index = 0;
    // ReadRule moves the index past the rule it reads, so the loop has no step of its own, not
    // even for a rule that is then rejected.
    while (LineAt(lines, idx).Find(L"<RULE") >= 0)
    {
        // Counted before the rule is checked, so the number in a message is the rule's place in
        // the file, not in the loaded list.
        const int ruleIndex = index++;
        std::unique_ptr<CGridRule> rule = ReadRule(lines, idx, message);
        if (!rule)
            break; // a RULE line that the reader cannot take: the rules after it are not read
        CString reason;
        if (!rule->IsUsable(&reason))
        {
            CString text;
            text.Format(L"Rule %i cannot be used (%s) and was not loaded.", ruleIndex,
                        static_cast<LPCTSTR>(reason));
            message(text);
            continue;
        }
        rules.push_back(std::move(rule));
    }
    // Also returned when some or all rules were rejected, or when the file has none.
    return GRR_LOADED;
}

int LoadGridRulesFile(const CString& path, CGridSetup& setup, std::vector<std::unique_ptr<CGridRule>>& rules,
                      const GridMessageFn& message)
{
    CTextFile file;
    CFileException error;
    // Other programs may read the file meanwhile but not write to it, so the lines collected
    // belong to one state of the file.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
    {
        message(CString(L"The data file could not be opened because of this error: ") + FileErrorText(error));
        return GRR_OPEN_FAILED;
    }
    std::vector<CString> lines;
    CString line;
    bool ended = false;
    while (file.ReadString(line))
    {
        // The tag may be on any line; once seen, the flag stays set.
        ended = ended || line.Find(L"</GRIDSETUP") >= 0;
        lines.push_back(line);
    }
    const bool readError = file.HasReadError();
    file.Close();
    // The file is written with its closing tag last: without it (a card pulled while it was
    // written), or after a read error, what is missing cannot be told, and nothing is taken.
    if (readError || !ended)
    {
        CString text;
        if (readError)
            text.Format(L"The data file %s could not be read after line %u.", static_cast<LPCTSTR>(path),
                        static_cast<unsigned>(lines.size()));
        else
            text.Format(L"The data file %s ends before its closing </GRIDSETUP> tag: it is not whole and was "
                        L"not read.",
                        static_cast<LPCTSTR>(path));
        message(text);
        return GRR_NOT_WHOLE;
    }
    return ReadGridRulesLines(lines, setup, rules, message);
}
