/*
 * Loads feature definitions from a line-based text file into memory, saves them back, and can
 * build a default set. Read dispatches on keyword lines and hands each feature to ReadFeature,
 * which passes the lines below it to ReadAttributeLine; numeric codes there either create an
 * attribute or modify the one before it. Write produces the same layout through WriteFeature, so
 * the field order in the two directions must be changed together. The map holds the definitions by
 * name and a separate list keeps their order. Commas inside texts are escaped, since the comma
 * separates fields.
 */
#include "project/CFeatureFile.h"

#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "foundation/CTokenizer.h"
#include "foundation/NumberHelpers.h"
#include "geometry/CTextFile.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>

namespace
{
// The whole line must match, ignoring case; a keyword with extra characters after it is not
// recognized and Read passes over it.
bool IsKeyword(const CString& line, LPCTSTR keyword)
{
    return line.CompareNoCase(keyword) == 0;
}

// The leading decimal integer of a count line (trailing characters ignored).
bool LeadingInt(const CString& text, int& value)
{
    const wchar_t* p = text;
    wchar_t* end = nullptr;
    const long v = std::wcstol(p, &end, 10);
    // An end pointer that has not moved means that no digits were found. "12 items" gives 12,
    // while "items" fails and leaves the caller's value untouched.
    if (end == p || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

CString Unescaped(const CString& text)
{
    CString t = text;
    CFeatureFile::UnescapeCommas(t);
    return t;
}

// Delimiter texts keep their commas as "_COMMA_" inside the comma-separated line.
CString EscapeDelimiter(const CString& text)
{
    // The comma is replaced before EscapeCommas runs, so that call finds none left and a delimiter
    // "," is stored as "_COMMA_".
    CString t = text;
    t.Replace(L",", L"_COMMA_");
    return CFeatureFile::EscapeCommas(t);
}

CString UnescapeDelimiter(const CString& text)
{
    // Both spellings of a comma are accepted, "&#44;" and "_COMMA_", so delimiters escaped either
    // way are read.
    CString t = Unescaped(text);
    t.Replace(L"_COMMA_", L",");
    return t;
}

// A number of a number attribute: the program's formatting with the attribute's decimals when
// that text reads back as the same value, otherwise the shortest text that does, so that limits
// and defaults are never rounded by a save.
CString NumberText(double value, unsigned decimals)
{
    CString text = ProjectHooks::FormatNumber(value, static_cast<int>(decimals), true);
    if (std::wcstod(static_cast<LPCTSTR>(text), nullptr) == value)
        return text;
    char buf[64];
    // Seventeen significant digits are enough to restore a double exactly, so the loop ends with a
    // matching text for a finite value. If 0.125 were formatted with two decimals as 0.13, the
    // comparison above would fail and precision 15 would give "0.125".
    for (int precision = 15; precision <= 17; ++precision)
    {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    return CString(buf);
}

// The arguments are not type-checked, so callers cast a CString to LPCTSTR for "%ls" and must
// match each specifier by hand. The finished text has to fit into 4096 characters with its
// terminator; long menu lines are therefore best appended in pieces, as WriteFeature does.
CString Fmt(LPCTSTR format, ...)
{
    wchar_t buf[4096];
    va_list args;
    va_start(args, format);
    std::vswprintf(buf, sizeof buf / sizeof buf[0], format, args);
    va_end(args);
    return CString(buf);
}

// Adds eleven numbers, each with its own trailing comma, so that two layouts can follow each other
// on one line. Each rectangle is written as left, right, top, bottom, which is not the member
// order of a RECT.
void AppendLayout(CString& line, const CFormControlLayout& l)
{
    line += Fmt(L"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,", l.m_bPlaced ? 1 : 0, static_cast<int>(l.m_rcLabel.left),
                static_cast<int>(l.m_rcLabel.right), static_cast<int>(l.m_rcLabel.top),
                static_cast<int>(l.m_rcLabel.bottom), static_cast<int>(l.m_rcControl.left),
                static_cast<int>(l.m_rcControl.right), static_cast<int>(l.m_rcControl.top),
                static_cast<int>(l.m_rcControl.bottom), static_cast<int>(l.m_nWord1),
                static_cast<int>(l.m_nWord2));
}

// All eleven numbers are read before the layout is touched, so a short line leaves it unchanged.
bool ReadLayout(CTokenizer& t, CFormControlLayout& l)
{
    int v[11];
    for (int& x : v)
        if (!t.ReadInt(x))
            return false;
    l.m_bPlaced = v[0] == 1;
    // The middle values are swapped back into left, top, right, bottom. A label stored as
    // 10,110,20,40 becomes left 10, top 20, right 110, bottom 40.
    l.m_rcLabel = {v[1], v[3], v[2], v[4]};
    l.m_rcControl = {v[5], v[7], v[6], v[8]};
    l.m_nWord1 = static_cast<DWORD>(v[9]);
    l.m_nWord2 = static_cast<DWORD>(v[10]);
    return true;
}

// Cuts after the last separator of either kind, so "maps/soil.thm" gives "soil.thm"; a path
// without a separator is returned whole.
CString FeatureFileNamePart(const CString& path)
{
    int slash = path.ReverseFind(L'\\');
    int other = path.ReverseFind(L'/');
    if (other > slash)
        slash = other;
    return slash >= 0 ? path.Mid(slash + 1) : path;
}
} // namespace

CFeatureFile::~CFeatureFile()
{
    Clear();
}

// Empties the definitions, their order, the units and the problem texts together, so that no name
// in the order list outlives its definition. The version is left alone; Read resets that itself.
void CFeatureFile::Clear()
{
    m_mapFeatures.DeleteAll();
    m_arrOrder.clear();
    m_lstUnits.clear();
    m_strProblems.Empty();
}

// Turns "Oak, old" into "Oak&#44; old", so that the tokenizer sees one field. Every free text put
// into a comma-separated line has to pass through here, and through the reverse step on reading.
CString CFeatureFile::EscapeCommas(const CString& text)
{
    CString t = text;
    t.Replace(L",", L"&#44;");
    return t;
}

void CFeatureFile::UnescapeCommas(CString& text)
{
    text.Replace(L"&#44;", L",");
}

// Returns 0.0 when there is no path, no file that opens, or no readable version, which Write takes
// to mean that there is nothing to ask about before saving.
double CFeatureFile::GetFileVersion(const CString& path)
{
    if (path.IsEmpty())
        return 0.0;
    CTextFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0.0;
    CString line;
    double version = 0.0;
    while (file.ReadString(line))
    {
        if (IsKeyword(line, L"$Ver:"))
        {
            if (file.ReadString(line))
            {
                double v = 0.0;
                int left = 0;
                if (ParseDouble(line, v, left))
                    version = v;
            }
            break;
        }
        // The version is looked for in the header only, so the scan stops at the first feature
        // instead of reading the whole file.
        if (line.Left(2) == L"$F")
            break;
    }
    file.Close();
    return version;
}

// Starts from an empty state, so earlier definitions are gone even if the file cannot be opened.
// Returns false for a file that cannot be opened, is too new or lacks its end line. After an error
// in a line it reports the place, offers the collected problems and returns true with the features
// read up to there.
bool CFeatureFile::Read(const CString& path, bool offerProblems)
{
    if (path.IsEmpty())
        return false;
    Clear();
    m_dVersion = 0.0;
    CTextFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
    {
        ProjectMessage(Fmt(L"Unable to open the feature file: '%ls'.", static_cast<LPCTSTR>(path)), MB_OK);
        return false;
    }
    bool readError = false;
    bool ended = false;
    int unitCount = 0;
    CString line;
    // Lines that match none of the branches, such as the banner written at the top, are skipped
    // without a message.
    while (!readError && file.ReadString(line))
    {
        if (IsKeyword(line, L"$Ver:"))
        {
            // The version is the number at the start of the line; text after it (a note of the
            // program that wrote the file) does not make the line unreadable.
            CString value;
            double v = 0.0;
            int left = 0;
            if (!file.ReadString(value) || !ParseDouble(value, v, left))
            {
                readError = true;
                break;
            }
            // The version has to be known before the features are read, because ReadAttributeLine
            // interprets code 4 by it.
            m_dVersion = v;
            // Only the whole part decides: 3.2 and 3.9 are read, 4.0 is refused.
            if (std::floor(v) > 3.0)
            {
                ProjectMessage(Fmt(L"This version of the Application does not recognize Feature file version "
                                   L"%ls.\n '%ls' could not be read.",
                                   static_cast<LPCTSTR>(value), static_cast<LPCTSTR>(path)),
                               MB_OK);
                file.Close();
                return false;
            }
        }
        else if (IsKeyword(line, L"$#Units:"))
        {
            CString value;
            if (!file.ReadString(value) || !LeadingInt(value, unitCount) || unitCount < 0)
                readError = true;
        }
        else if (IsKeyword(line, L"$Units:"))
        {
            // The number of unit lines comes from the count section, which must therefore stand
            // earlier in the file; without it the count is 0 and no units are taken.
            for (int i = 0; i < unitCount; ++i)
            {
                CString unit;
                if (!file.ReadString(unit))
                {
                    readError = true;
                    break;
                }
                m_lstUnits.push_back(unit);
            }
        }
        else if (IsKeyword(line, L"$#Features:"))
        {
            // The count only has to be a number. It is not kept, since the features are found by
            // their own "$F" lines.
            CString value;
            int count = 0;
            if (!file.ReadString(value) || !LeadingInt(value, count))
                readError = true;
        }
        else if (line.GetLength() >= 2 && line.Left(2) == L"$F")
        {
            if (!ReadFeature(file))
                readError = true;
        }
        else if (IsKeyword(line, L"$End of File"))
        {
            ended = true;
            break;
        }
    }
    // The line number for the error message is fetched before the file is closed.
    const DWORD lines = file.GetLinesRead();
    const bool cut = !readError && !ended;
    // The reader's own error flag is added only after the cut test, but the error branch below is
    // tested first, so an error is reported as such and not as a missing end line.
    readError = readError || file.HasReadError();
    file.Close();
    if (readError)
    {
        ProjectMessage(Fmt(L"An error has occurred while reading the Feature file.\n\n'%ls', line %u.",
                           static_cast<LPCTSTR>(path), static_cast<unsigned>(lines)),
                       MB_OK | MB_ICONSTOP);
        offerProblems = true;
    }
    else if (cut)
    {
        // The file is written with its end line last: one without it was cut short (a card pulled
        // while it was written), and what is missing cannot be told. It is not taken.
        ProjectMessage(Fmt(L"The feature file '%ls' ends before its \"$End of File\" line: it is not whole "
                           L"and was not read.",
                           static_cast<LPCTSTR>(path)),
                       MB_OK | MB_ICONSTOP);
        // Features read before the cut are dropped as well, so the caller never works with part of
        // a file.
        Clear();
        return false;
    }
    if (!offerProblems)
        return true;
    if (!m_strProblems.IsEmpty())
    {
        if (ProjectMessage(
                L"There were problems reading the feature file.\n\nView messages showing problems?\n",
                MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        {
            if (GetProjectApp().showNotice)
                GetProjectApp().showNotice(m_strProblems);
            else
                ProjectMessage(m_strProblems, MB_OK);
        }
    }
    return true;
}

// Called with the "$F" line already consumed: reads the definition line and then exactly as many
// lines as it announces. On failure the half-built type is deleted and neither the map nor the
// order list has changed.
bool CFeatureFile::ReadFeature(CTextFile& file)
{
    CString line;
    if (!file.ReadString(line))
        return false;
    auto* type = new CFeatureType;
    CTokenizer t(line, L",", false);
    CString name, text2;
    // This counts the lines that follow, including item codes and modifiers, and not the
    // attributes alone.
    int count = 0, kind = 0, icon = 0;
    if (!t.NextToken(name) || !t.ReadInt(count) || !t.ReadInt(kind) || kind < 1 || kind > 3 ||
        !t.NextToken(text2) || !t.ReadInt(icon) || count < 0)
    {
        delete type;
        return false;
    }
    type->m_strName = Unescaped(name);
    type->m_nKind = kind;
    type->m_strText2 = Unescaped(text2);
    type->m_nIconSymbol = icon;
    // Optional fields keep the defaults when missing or unreadable.
    std::uint32_t colour = 0;
    // From here on a field that cannot be read is passed over, so shorter lines with fewer
    // settings are still accepted. The order must match the one in WriteFeature.
    if (t.ReadULong(colour))
        type->m_crColor = colour;
    CString s;
    if (t.NextToken(s))
        type->m_strThemeAttribute = Unescaped(s);
    int v = 0;
    if (t.ReadInt(v))
        type->m_nSymbolStyle = v;
    if (t.ReadInt(v))
        type->m_nSymbolSize = v;
    if (t.ReadInt(v))
        type->m_nLineWidth = v;
    if (t.ReadInt(v))
        type->m_nDisplayMode = v;
    if (t.ReadInt(v))
        type->m_bLabel = v != 0;
    if (t.NextToken(s))
        type->m_strLabelAttribute = Unescaped(s);

    // Modifier lines do not name their attribute; they apply to the last one created, which is
    // remembered here.
    CAttributeDef* current = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (!file.ReadString(line))
        {
            delete type;
            return false;
        }
        CAttributeDef* created = nullptr;
        CString problem;
        if (!ReadAttributeLine(line, current, created, problem))
        {
            delete type;
            return false;
        }
        // An item code arrives in an attribute object but does not become an attribute. Its texts
        // move to the menu it names, the carrier is deleted, and current stays as it was, so later
        // modifiers still reach the same attribute. A code whose menu has not been read yet is
        // dropped.
        if (created && created->m_nKind == ATTR_KIND_ITEM_CODE)
        {
            if (CAttributeDef* menu = type->FindAttribute(created->m_strCodeAttribute))
            {
                auto* code =
                    new CMenuItemCode(created->m_strCodeAttribute, created->m_strName, created->m_strDefault);
                // One object is entered in the menu's list and in the submenu list of every item,
                // so these lists share the pointer. The items must already exist at this point,
                // which holds because the menu line precedes its codes.
                menu->m_Items.m_Codes.push_back(code);
                for (CMenuItemNode* item : menu->m_Items.m_Items)
                    item->m_SubItems.m_Codes.push_back(code);
            }
            delete created;
        }
        else if (created)
        {
            type->AddAttribute(created);
            current = created;
        }
        if (!problem.IsEmpty())
        {
            // The introduction is put in front of the first problem only; later ones add just
            // their own line.
            if (m_strProblems.IsEmpty())
                m_strProblems =
                    L"Unknown Attributes or Attribute Modifiers were found.\r\nThey have been dropped "
                    L"from the feature codes.\r\n\r\n";
            m_strProblems += Fmt(L"Feature: %ls. %ls\r\n", static_cast<LPCTSTR>(type->m_strName),
                                 static_cast<LPCTSTR>(problem));
        }
    }
    CFeatureType* old = nullptr;
    if (m_mapFeatures.Lookup(type->m_strName, old) && old)
    {
        // The map still holds the old pointer until the assignment below replaces it, so nothing
        // may use that entry in between.
        delete old;
        // The later definition takes the name's place; its name is not listed twice.
        for (auto it = m_arrOrder.begin(); it != m_arrOrder.end(); ++it)
            if (it->CompareNoCase(type->m_strName) == 0)
            {
                m_arrOrder.erase(it);
                break;
            }
    }
    m_mapFeatures[type->m_strName] = type;
    m_arrOrder.push_back(type->m_strName);
    return true;
}

// Reads one line below a feature. Codes 0 to 5 return a new object in created, which the caller
// then owns; codes above 2000 change current. False means an unreadable line and ends the reading
// of the file, while an unknown code returns true with a text in problem and is dropped.
bool CFeatureFile::ReadAttributeLine(const CString& line, CAttributeDef* current, CAttributeDef*& created,
                                     CString& problem)
{
    created = nullptr;
    CTokenizer t(line, L",", false);
    std::uint16_t code = 0;
    if (!t.ReadWord(code))
        return false;
    unsigned c = code;
    // Before version 3.0 code 4 marked a form layout, which now has code 2001; from 3.0 on code 4
    // is a date attribute.
    if (m_dVersion < 3.0 && c == 4)
        c = 2001;
    CString s;
    if (c <= 5)
    {
        auto* a = new CAttributeDef;
        a->m_nKind = c;
        bool ok = true;
        if (c != 0)
        {
            ok = t.NextToken(s);
            a->m_strName = Unescaped(s);
        }
        switch (c)
        {
        case 1:
        {
            // The length is required, the default text is not: a line that ends after the length
            // leaves the default as constructed.
            ok = ok && t.ReadInt(a->m_nMaxLength);
            if (ok && t.NextToken(s))
                a->m_strDefault = Unescaped(s);
            break;
        }
        case 2:
        {
            std::uint16_t decimals = 0;
            // The maximum stands before the minimum in the file, and WriteFeature follows the same
            // order.
            ok = ok && t.ReadWord(decimals) && t.ReadDouble(a->m_dMax) && t.ReadDouble(a->m_dMin);
            a->m_nDecimals = decimals;
            if (ok)
            {
                double d = 0.0;
                if (!t.ReadDouble(d))
                    d = 0.0;
                a->m_dDefault = a->m_dCurrent = a->m_dLast = d;
                int unit = -1;
                // Units count from 1 in the file and from 0 in memory: 3 becomes 2, 0 becomes -1,
                // and a negative number is kept as it is.
                if (t.ReadInt(unit))
                    a->m_nUnit = unit >= 0 ? unit - 1 : unit;
                double inc = 0.0;
                if (t.ReadDouble(inc))
                    a->m_dIncrement = inc;
            }
            break;
        }
        case 3:
        {
            int items = 0, defaultItem = 0;
            ok = ok && t.ReadInt(items);
            if (!ok)
                break;
            if (items < 1)
            {
                // The source-file form: the second number is ignored, then the file name. A menu
                // stored without items and without a file (no name field) has no items.
                ok = t.ReadInt(defaultItem);
                CString fileName;
                if (ok && t.NextToken(fileName) && !Unescaped(fileName).IsEmpty())
                {
                    fileName = Unescaped(fileName);
                    a->m_Items.m_strSourceFile = fileName;
                    // A source file that cannot be loaded is only reported. The attribute stays
                    // and keeps the file name, so a later save writes the reference again.
                    if (!a->LoadMenuFile(fileName))
                        problem = Fmt(L"Can't open menu item source file %ls %ls.",
                                      static_cast<LPCTSTR>(GetProjectApp().m_strDataFolder),
                                      static_cast<LPCTSTR>(fileName));
                }
                break;
            }
            // Defaults count from 1 in the file and are lowered by one below, so a missing number
            // selects the first item and a stored 0 becomes -1.
            if (!t.ReadInt(defaultItem))
                defaultItem = 1;
            // The line lists all items first, each with its submenu count and default, and only
            // then all submenu names in a row. In "3,Type,2,1,Pipe,2,1,Post,0,0,Iron,Clay," Pipe
            // takes Iron and Clay, and Post has no submenu. The counts are kept here until the
            // names are reached.
            std::vector<int> subCounts;
            for (int i = 0; ok && i < items; ++i)
            {
                int subs = 0, defSub = 0;
                ok = t.NextToken(s) && t.ReadInt(subs) && subs >= 0;
                if (!ok)
                    break;
                auto* item = new CMenuItemNode(Unescaped(s));
                a->m_Items.m_Items.push_back(item);
                if (!t.ReadInt(defSub))
                    defSub = 0;
                item->m_SubItems.m_nDefault = defSub - 1;
                item->m_SubItems.m_nWorking = defSub - 1;
                subCounts.push_back(subs);
            }
            for (int i = 0; ok && i < items; ++i)
            {
                CMenuItemNode* item = a->m_Items.m_Items[i];
                for (int j = 0; ok && j < subCounts[i]; ++j)
                {
                    ok = t.NextToken(s);
                    if (ok)
                        item->m_SubItems.m_Items.push_back(new CMenuItemNode(Unescaped(s)));
                }
                item->m_SubItems.m_nCount = subCounts[i];
            }
            a->m_Items.m_nCount = items;
            a->m_Items.m_nDefault = defaultItem - 1;
            a->m_Items.m_nWorking = defaultItem - 1;
            break;
        }
        case 4:
        {
            // A missing limit becomes the largest double of its sign, which leaves that side open;
            // a missing creation time becomes the present time.
            if (!t.ReadDouble(a->m_dDateMin))
                a->m_dDateMin = -DBL_MAX;
            if (!t.ReadDouble(a->m_dDateMax))
                a->m_dDateMax = DBL_MAX;
            if (!t.ReadDouble(a->m_dCreated))
                a->m_dCreated = static_cast<double>(std::time(nullptr));
            break;
        }
        case 5:
        {
            // Item code: attribute name (already read), item text, code text.
            a->m_strCodeAttribute = a->m_strName;
            // The object serves only to carry the three texts to ReadFeature, which copies them
            // into a CMenuItemCode and deletes it.
            ok = ok && t.NextToken(s);
            a->m_strName = Unescaped(s);
            ok = ok && t.NextToken(s);
            a->m_strDefault = Unescaped(s);
            break;
        }
        default:
            break;
        }
        // Items and texts already attached go with the attribute, and created stays null, so the
        // caller has nothing to free.
        if (!ok)
        {
            delete a;
            return false;
        }
        created = a;
        return true;
    }
    // Codes 6 to 1999 are taken as attribute types this program does not know. They are reported
    // by name and skipped, so the rest of the feature can still be read.
    if (c < 2000)
    {
        t.NextToken(s);
        problem = Fmt(L"Unknown attribute: Type: %d, Name: %ls", static_cast<int>(code),
                      static_cast<LPCTSTR>(Unescaped(s)));
        return true;
    }
    if (c == 2000)
        return false;
    // A modifier that comes before the first attribute has nothing to act on and is ignored
    // without a message.
    if (!current)
        return true;
    CAttributeDef* a = current;
    switch (c)
    {
    case 2001:
    {
        CFormControlLayout l1, l2;
        // Both layouts are read into locals first, so a damaged second one does not leave the
        // attribute with only the first replaced.
        if (!ReadLayout(t, l1) || !ReadLayout(t, l2))
            return false;
        a->m_Layout1 = l1;
        a->m_Layout2 = l2;
        return true;
    }
    case 2002:
    {
        int mode = 0;
        CString db, field;
        if (!t.ReadInt(mode) || !t.NextToken(db) || !t.NextToken(field))
            return false;
        // The two match settings may be missing at the end of the line and then count as 0; the
        // mode and both names are required.
        int partial = 0, first = 0;
        if (!t.ReadInt(partial))
            partial = 0;
        if (!t.ReadInt(first))
            first = 0;
        a->m_DataLink.SetMode(mode);
        a->m_DataLink.SetDatabaseFile(Unescaped(db));
        a->m_DataLink.SetFieldName(Unescaped(field));
        a->m_DataLink.SetPartialMatch(partial);
        a->m_DataLink.SetFirstMatch(first);
        return true;
    }
    case 2003:
    {
        int flag = 0;
        if (!t.ReadInt(flag))
            return false;
        a->m_bRequired = flag != 0 ? 1 : 0;
        return true;
    }
    case 2004:
    {
        int v[5];
        CString prog, folder, ftype;
        // The five numbers and three texts are all read before the first setter is called, so a
        // bad line changes nothing in the attribute.
        for (int& x : v)
            if (!t.ReadInt(x))
                return false;
        if (!t.NextToken(prog) || !t.NextToken(folder) || !t.NextToken(ftype))
            return false;
        CHyperlinkSettings& h = a->m_Hyperlink;
        h.SetLinkState(v[0]);
        h.SetOpenWhenSelected(v[1]);
        h.SetShowBrowseButton(v[2]);
        h.SetShowLinkButton(v[3]);
        h.SetViewer(v[4]);
        h.SetOtherProgram(Unescaped(prog));
        h.SetFolder(Unescaped(folder));
        h.SetFileType(Unescaped(ftype));
        return true;
    }
    case 2005:
    {
        int enabled = 0, field = 0, port = 0;
        CString starts, delims;
        if (!t.ReadInt(enabled) || !t.NextToken(starts) || !t.NextToken(delims) || !t.ReadInt(field))
            return false;
        if (!t.ReadInt(port))
            port = 0;
        CSerialInputBinding& b = a->m_SerialInput;
        // A missing port number counts as 0, the first port; every other number selects the
        // second. Each line sets one port only, so the other keeps its binding.
        if (port == 0)
        {
            b.SetUsePort1(true);
            b.SetStartsWith1(Unescaped(starts));
            b.SetDelimiters1(UnescapeDelimiter(delims));
            b.SetFieldNumber1(field);
            if (!enabled)
                b.SetUsePort1(false);
        }
        else
        {
            b.SetUsePort2(true);
            b.SetStartsWith2(Unescaped(starts));
            b.SetDelimiters2(UnescapeDelimiter(delims));
            b.SetFieldNumber2(field);
            if (!enabled)
                b.SetUsePort2(false);
        }
        return true;
    }
    case 2006:
    {
        CString file;
        if (!t.NextToken(file))
            return false;
        // The smart pointer frees the theme on the early returns below; only a fully read line
        // hands it over to the attribute.
        auto theme = std::make_unique<CThemeSettings>();
        CString path = GetProjectApp().m_strDataFolder;
        if (!path.IsEmpty() && path.Right(1) != L"\\")
            path += L"\\";
        // Only the file name counts, whatever folder was stored with it, and it is looked up in
        // the current data folder. With the folder "\Data", an entry "soil.thm" is read from
        // "\Data\soil.thm".
        path += FeatureFileNamePart(Unescaped(file));
        theme->m_strPath = path;
        auto& reader = GetProjectApp().readThemeFile;
        // A theme file that cannot be read is reported, yet the theme is still created with the
        // settings of this line. The file is read first, so the values assigned below replace
        // whatever it set in the same members.
        if (!reader || !reader(path, *theme))
            problem = Fmt(L"Can't read Theme file %ls.",
                          static_cast<LPCTSTR>(FeatureFileNamePart(Unescaped(file))));
        // The array takes the plain numbers in file order: two before the colours, seven after
        // them and two after the range limits.
        int v[11];
        std::uint32_t c1 = 0, c2 = 0;
        if (!t.ReadInt(v[0]) || !t.ReadInt(v[1]) || !t.ReadULong(c1) || !t.ReadULong(c2))
            return false;
        for (int i = 2; i < 9; ++i)
            if (!t.ReadInt(v[i]))
                return false;
        double low = 0, high = 0;
        if (!t.ReadDouble(low) || !t.ReadDouble(high) || !t.ReadInt(v[9]) || !t.ReadInt(v[10]))
            return false;
        theme->m_bEnabled = v[0];
        theme->m_bRecompute = v[1];
        theme->m_crFirst = c1;
        theme->m_crSecond = c2;
        theme->m_bColorByClass = v[2];
        theme->m_bUseSecondColor = v[3];
        theme->m_nFirstSize = v[4];
        theme->m_nSecondSize = v[5];
        theme->m_nSymbolStyle = v[6];
        theme->m_bGraduatedSize = v[7];
        theme->m_nClassBreaks = v[8];
        theme->m_dLow = low;
        theme->m_dHigh = high;
        theme->m_bMatchContains = v[9];
        theme->m_bFixedRange = v[10];
        theme->m_strFeatureType = a->m_strName;
        // Texts and menus share value kind 1, numbers have kind 2, and the other attribute kinds
        // get 0.
        theme->m_nValueKind = (a->m_nKind == ATTR_KIND_TEXT || a->m_nKind == ATTR_KIND_MENU) ? 1
                              : a->m_nKind == ATTR_KIND_NUMBER                               ? 2
                                                                                             : 0;
        // A second theme line for the same attribute replaces the first, which has to be freed
        // here.
        delete a->m_pTheme;
        a->m_pTheme = theme.release();
        return true;
    }
    case 2007:
    {
        CString mnemonic, delim;
        int field = 0, handling = 0, seconds = 0, enabled = 0;
        // All six fields are required here; unlike in several other modifiers, a missing one makes
        // the whole line unreadable.
        if (!t.NextToken(mnemonic) || !t.ReadInt(field) || !t.NextToken(delim) || !t.ReadInt(handling) ||
            !t.ReadInt(seconds) || !t.ReadInt(enabled))
            return false;
        a->m_strNmeaMnemonic = Unescaped(mnemonic);
        a->m_nNmeaField = field;
        a->m_strNmeaDelimiter = UnescapeDelimiter(delim);
        a->m_nNmeaHandling = handling;
        a->m_nNmeaSeconds = seconds;
        a->m_bNmeaEnabled = enabled != 0 ? 1 : 0;
        return true;
    }
    case 2008:
    {
        int flag = 0;
        if (!t.ReadInt(flag))
            return false;
        // Only 1 switches this on, whereas the required flag of code 2003 accepts any number but
        // 0.
        a->m_bContinuousSerial = flag == 1 ? 1 : 0;
        return true;
    }
    default:
        // As with unknown attribute types, the line is reported and dropped and reading continues;
        // the attribute itself is kept.
        problem = Fmt(L"Unknown attribute modifier: Type: %d, Modifies attribute: %ls",
                      static_cast<int>(code), static_cast<LPCTSTR>(a->m_strName));
        return true;
    }
}

// Asks first if the file on disk has a different version, and returns false if the user declines.
// All output goes to a temporary file, so each failure path removes that file and leaves the
// target alone.
bool CFeatureFile::Write(const CString& path)
{
    const double old = GetFileVersion(path);
    // 0.0 stands for a new file or one without a readable version, and is saved without a
    // question.
    if (old != 0.0 && old != kVersion)
    {
        CString text;
        if (old > kVersion)
            text = Fmt(
                L"The Feature file '%ls' has a version number (%g) more recent than that produced by this "
                L"version of the Application (%g).\n\nSome information in the FEA file might be lost if "
                L"you edit the Feature Codes.",
                static_cast<LPCTSTR>(FeatureFileNamePart(path)), old, kVersion);
        else
            text = Fmt(L"The Feature file '%ls' has a version number (%g) older than that produced by this "
                       L"version of the Application (%g).\nOlder versions of the Application may not be able "
                       L"to read the Feature file if you edit it.",
                       static_cast<LPCTSTR>(FeatureFileNamePart(path)), old, kVersion);
        text += L"\n\nDo you want to continue saving anyway?\n";
        if (ProjectMessage(text, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
    }
    // The file is written whole beside the old one and then takes its place: a write that fails
    // (a full or pulled card) leaves the old file as it was.
    const CString temp = DurableFile::TempPathFor(path.GetString());
    CTextFile file(GetProjectApp().m_bTextModeUnicode);
    if (temp.IsEmpty() || !file.Open(temp, CFile::modeCreate | CFile::modeWrite))
    {
        ProjectMessage(Fmt(L"Unable to create the feature file: '%ls'.", static_cast<LPCTSTR>(path)), MB_OK);
        return false;
    }
    try
    {
        CString version = GetProjectApp().programVersion ? GetProjectApp().programVersion() : CString(L"1.0");
        // The banner's lines end as every other line of the file does (the file is not opened in
        // text mode, so a bare "\n" would stay a bare line feed).
        file.WriteString(
            Fmt(L"$\r\n$\r\n$QNV Feature File (Generated by OrvaField for Windows CE, %ls)\r\n$\r\n$",
                static_cast<LPCTSTR>(CString(L"Version ") + version)));
        file.WriteString(L"$Ver:");
        // This text must parse to the value of kVersion; otherwise each later save of the file
        // would ask about a version difference.
        file.WriteString(L"3.2");
        file.WriteString(L"$#Units:");
        file.WriteString(Fmt(L"%d", static_cast<int>(m_lstUnits.size())));
        file.WriteString(L"$Units:");
        for (const CString& u : m_lstUnits)
            file.WriteString(u);
        file.WriteString(L"$#Features:");
        file.WriteString(Fmt(L"%d", m_mapFeatures.GetCount()));
        // The order list is used only if it has as many names as the map and each of them is found
        // there. SetFeatures and SetFeatureOrder work separately, so the two can differ; with four
        // definitions and three names the map's own order is used, and no definition is left out.
        bool useOrder = static_cast<int>(m_arrOrder.size()) == m_mapFeatures.GetCount();
        for (size_t i = 0; useOrder && i < m_arrOrder.size(); ++i)
        {
            CFeatureType* type = nullptr;
            useOrder = m_mapFeatures.Lookup(m_arrOrder[i], type);
        }
        int number = 1;
        if (useOrder)
        {
            for (const CString& name : m_arrOrder)
            {
                CFeatureType* type = nullptr;
                m_mapFeatures.Lookup(name, type);
                WriteFeature(file, type, number++);
            }
        }
        else
        {
            for (const auto& entry : m_mapFeatures)
                WriteFeature(file, entry.second, number++);
        }
        // This has to remain the last line, since Read takes a file without it as cut short and
        // refuses it.
        file.WriteString(L"$End of File");
        // Closing can still write buffered data and fail, so it belongs inside the try block,
        // before the file takes the old one's place.
        file.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        // Abort closes the handle without throwing, which must happen before the temporary file
        // can be deleted.
        file.Abort();
        DeleteFile(temp);
        ProjectMessage(Fmt(L"Unable to create the feature file: '%ls'.", static_cast<LPCTSTR>(path)), MB_OK);
        return false;
    }
    if (!DurableFile::Commit(temp.GetString(), path.GetString()))
    {
        DeleteFile(temp);
        ProjectMessage(Fmt(L"Unable to create the feature file: '%ls'.", static_cast<LPCTSTR>(path)), MB_OK);
        return false;
    }
    return true;
}

// Writes the "$F" line, the definition line and then, for each attribute, its own line followed by
// its item codes and modifiers. That order is required, because the reader attaches modifiers to
// the attribute before them. A null type writes nothing.
void CFeatureFile::WriteFeature(CTextFile& file, const CFeatureType* type, int number) const
{
    if (!type)
        return;
    // ReadFeature reads exactly this many lines, so the sum must match what the loop below writes,
    // and a new modifier has to be added in both places. A menu with three item codes and a form
    // layout counts 1 + 3 + 1 = 5.
    int lines = 0;
    for (const CAttributeDef* a : type->m_Attributes)
    {
        lines += 1 + a->GetItemCodeCount();
        lines += a->HasFormLayout() + a->HasDataLink() + a->IsValueRequired() + a->HasHyperlink() +
                 a->HasSerialInput() + a->IsContinuousSerial() + a->HasEmbeddedNmea() + a->HasTheme();
    }
    file.WriteString(Fmt(L"$F%d", number));
    file.WriteString(Fmt(
        L"%ls,%d,%d,%ls,%d,%ld,%ls,%d,%d,%d,%d,%d,%ls,", static_cast<LPCTSTR>(EscapeCommas(type->m_strName)),
        lines, type->m_nKind, static_cast<LPCTSTR>(EscapeCommas(type->m_strText2)), type->m_nIconSymbol,
        static_cast<long>(type->m_crColor), static_cast<LPCTSTR>(EscapeCommas(type->m_strThemeAttribute)),
        type->m_nSymbolStyle, type->m_nSymbolSize, type->m_nLineWidth, type->m_nDisplayMode,
        type->m_bLabel ? 1 : 0, static_cast<LPCTSTR>(EscapeCommas(type->m_strLabelAttribute))));
    for (const CAttributeDef* a : type->m_Attributes)
    {
        const CString name = EscapeCommas(a->m_strName);
        const LPCTSTR n = name;
        CString line;
        switch (a->m_nKind)
        {
        case ATTR_KIND_TEXT:
            line = Fmt(L"%d,%ls,%d,%ls", 1, n, a->m_nMaxLength,
                       static_cast<LPCTSTR>(EscapeCommas(a->m_strDefault)));
            break;
        case ATTR_KIND_NUMBER:
            line = Fmt(L"%d,%ls,%d,", 2, n, static_cast<int>(a->m_nDecimals));
            line += NumberText(a->m_dMax, a->m_nDecimals) + L"," + NumberText(a->m_dMin, a->m_nDecimals) +
                    L"," + NumberText(a->m_dDefault, a->m_nDecimals);
            // Undoes the reader's shift: unit 2 in memory is written as 3, and no unit is written
            // as -1.
            line += Fmt(L",%d,", a->m_nUnit >= 0 ? a->m_nUnit + 1 : -1);
            line += NumberText(a->m_dIncrement, a->m_nDecimals) + L",";
            break;
        case ATTR_KIND_MENU:
            if (a->m_Items.GetItemCount() == 0 || !a->m_Items.m_strSourceFile.IsEmpty())
            {
                // Items from a source file (whatever was read from it lately), or none at all: the
                // source-file form (an empty name reads back as a menu without items).
                line = Fmt(L"%d,%ls,0,0,%ls", 3, n,
                           static_cast<LPCTSTR>(EscapeCommas(a->m_Items.m_strSourceFile)));
                break;
            }
            // The stored defaults count from 1, so index 0 is written as 1 and "no default", -1,
            // as 0.
            line = Fmt(L"%d,%ls,%d,%d,", 3, n, a->m_Items.GetItemCount(), a->m_Items.m_nDefault + 1);
            for (const CMenuItemNode* item : a->m_Items.m_Items)
                line += Fmt(L"%ls,%d,%d,", static_cast<LPCTSTR>(EscapeCommas(item->m_strName)),
                            item->m_SubItems.GetItemCount(), item->m_SubItems.m_nDefault + 1);
            // The submenu names follow only after the last item, in item order, because the reader
            // assigns them by the counts written above.
            for (const CMenuItemNode* item : a->m_Items.m_Items)
                for (const CMenuItemNode* sub : item->m_SubItems.m_Items)
                    line += EscapeCommas(sub->m_strName) + L",";
            break;
        case ATTR_KIND_DATE:
            // Six decimals as before, unless that would cut the time of day off a limit.
            line = Fmt(L"%d,%ls,", 4, n) + NumberText(a->m_dDateMin, 6) + L"," +
                   NumberText(a->m_dDateMax, 6) + L"," + NumberText(a->m_dCreated, 6);
            break;
        default:
            line = Fmt(L"%d,%ls", static_cast<int>(a->m_nKind), n);
            break;
        }
        file.WriteString(line);
        // The codes come directly after their menu's line, since the reader looks the menu up by
        // name and drops a code that comes too early.
        for (const CMenuItemCode* code : a->m_Items.m_Codes)
            file.WriteString(Fmt(L"%d,%ls,%ls,%ls,", 5,
                                 static_cast<LPCTSTR>(EscapeCommas(code->m_strAttribute)),
                                 static_cast<LPCTSTR>(EscapeCommas(code->m_strItem)),
                                 static_cast<LPCTSTR>(EscapeCommas(code->m_strCode))));
        if (a->HasFormLayout())
        {
            line = L"2001,";
            // Both layouts go on one line, 22 numbers in all, and the reader rejects the line if
            // one of them is missing.
            AppendLayout(line, a->m_Layout1);
            AppendLayout(line, a->m_Layout2);
            file.WriteString(line);
        }
        if (a->HasDataLink())
            file.WriteString(Fmt(L"%d,%d,%ls,%ls,%d,%d,", 2002, a->m_DataLink.GetMode(),
                                 static_cast<LPCTSTR>(EscapeCommas(a->m_DataLink.GetDatabaseFile())),
                                 static_cast<LPCTSTR>(EscapeCommas(a->m_DataLink.GetFieldName())),
                                 a->m_DataLink.GetPartialMatch(), a->m_DataLink.GetFirstMatch()));
        if (a->IsValueRequired())
            file.WriteString(Fmt(L"%d,%d,", 2003, 1));
        if (a->HasHyperlink())
        {
            const CHyperlinkSettings& h = a->m_Hyperlink;
            file.WriteString(Fmt(L"%d,%d,%d,%d,%d,%d,%ls,%ls,%ls,", 2004, h.GetLinkState(),
                                 h.GetOpenWhenSelected(), h.GetShowBrowseButton(), h.GetShowLinkButton(),
                                 h.GetViewer(), static_cast<LPCTSTR>(EscapeCommas(h.GetOtherProgram())),
                                 static_cast<LPCTSTR>(EscapeCommas(h.GetFolder())),
                                 static_cast<LPCTSTR>(EscapeCommas(h.GetFileType()))));
        }
        if (a->HasSerialInput())
        {
            const CSerialInputBinding& b = a->m_SerialInput;
            const int port = b.m_bUsePort1 ? 0 : 1;
            file.WriteString(Fmt(L"%d,%d,%ls,%ls,%d,%i,", 2005, b.IsEnabled() ? 1 : 0,
                                 static_cast<LPCTSTR>(EscapeCommas(b.m_strStartsWith[port])),
                                 static_cast<LPCTSTR>(EscapeDelimiter(b.m_strDelimiters[port])),
                                 b.m_nField[port], port));
        }
        if (a->IsContinuousSerial())
            file.WriteString(Fmt(L"%d,%d,", 2008, a->m_bContinuousSerial == 1 ? 1 : 0));
        if (a->HasEmbeddedNmea())
            file.WriteString(Fmt(L"%d,%ls,%d,%ls,%d,%d,%d,", 2007,
                                 static_cast<LPCTSTR>(EscapeCommas(a->m_strNmeaMnemonic)), a->m_nNmeaField,
                                 static_cast<LPCTSTR>(EscapeDelimiter(a->m_strNmeaDelimiter)),
                                 a->m_nNmeaHandling, a->m_nNmeaSeconds, a->m_bNmeaEnabled ? 1 : 0));
        if (a->HasTheme())
        {
            const CThemeSettings& th = *a->m_pTheme;
            // Only the theme's file name is stored, because the reader puts the data folder in
            // front of it. The numbers must keep the order in which case 2006 reads them, with the
            // two range limits before the last two flags.
            file.WriteString(Fmt(L"%d,%ls,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%lf,%lf,%d,%d", 2006,
                                 static_cast<LPCTSTR>(EscapeCommas(FeatureFileNamePart(th.m_strPath))),
                                 th.m_bEnabled, th.m_bRecompute, static_cast<int>(th.m_crFirst),
                                 static_cast<int>(th.m_crSecond), th.m_bColorByClass, th.m_bUseSecondColor,
                                 th.m_nFirstSize, th.m_nSecondSize, th.m_nSymbolStyle, th.m_bGraduatedSize,
                                 th.m_nClassBreaks, th.m_dLow, th.m_dHigh, th.m_bMatchContains,
                                 th.m_bFixedRange));
        }
    }
}

// Replaces everything held so far, the units included, with a built-in set of point, line and area
// features, and always returns true.
bool CFeatureFile::CreateDefaultFeatures()
{
    Clear();
    struct Attr
    {
        const wchar_t* name;
        int kind; // 1 text, 2 number (acreage), 3 menu (structure types)
    };
    struct Def
    {
        const wchar_t* name;
        int kind;
        std::vector<Attr> attrs;
    };
    const std::vector<Def> defs = {
        {L"Plot", 1, {{L"ID:", 1}, {L"Comment:", 1}}},
        {L"Structure", 1, {{L"Type:", 3}, {L"Comment:", 1}}},
        {L"Stream", 2, {{L"Width:", 1}, {L"Comment:", 1}}},
        {L"Road", 2, {{L"Type:", 1}, {L"Comment:", 1}}},
        {L"Buffer", 3, {{L"Description", 1}}},
        {L"Sale", 3, {{L"Name:", 1}, {L"Acreage:", 2}, {L"Comment:", 1}}},
        {L"Stand", 3, {{L"Name:", 1}, {L"Acreage:", 2}, {L"Comment:", 1}}},
        {L"Wetland", 3, {{L"Type:", 1}, {L"Comment:", 1}}},
        {L"Generic Point", 1, {{L"Comment:", 1}}},
        {L"Generic Line", 2, {{L"Comment:", 1}}},
        {L"Generic Area", 3, {{L"Comment:", 1}}},
    };
    for (size_t i = 0; i < defs.size(); ++i)
    {
        auto* type = new CFeatureType;
        type->m_strName = defs[i].name;
        type->m_nKind = defs[i].kind;
        for (const Attr& at : defs[i].attrs)
        {
            auto* a = new CAttributeDef;
            a->m_strName = at.name;
            a->m_nKind = static_cast<unsigned>(at.kind);
            // The index test covers the first eight definitions, Plot to Wetland, so the three
            // generic ones keep the constructed length for their comment.
            if (i < 8 && CString(at.name) == L"Comment:")
                a->m_nMaxLength = 80;
            if (at.kind == 2)
            {
                // The upper limit is set wide enough to accept any practical area; the lower limit
                // keeps its constructed value.
                a->m_dMax = 1e30;
                a->m_nDecimals = 6;
            }
            if (at.kind == 3)
            {
                for (const wchar_t* item : {L"Bridge", L"Gate", L"Pole", L"Building", L"Well"})
                    a->m_Items.m_Items.push_back(new CMenuItemNode(item));
                // The count is kept apart from the list and must equal the five items added above;
                // default index 0 selects Bridge.
                a->m_Items.m_nCount = 5;
                a->m_Items.m_nDefault = 0;
            }
            type->AddAttribute(a);
        }
        // The names in the table are all different, so no earlier entry is overwritten and the map
        // and order list stay equally long.
        m_mapFeatures[type->m_strName] = type;
        m_arrOrder.push_back(type->m_strName);
    }
    return true;
}

// False means only that there are no definitions; the caller's map has been replaced by then in
// either case.
bool CFeatureFile::GetFeatures(CFeatureTypeMap& map) const
{
    map.CopyFrom(m_mapFeatures);
    return map.GetCount() > 0;
}

// The order list is not adjusted here. A caller that adds, removes or renames features should also
// call SetFeatureOrder, or Write falls back to the map's order.
bool CFeatureFile::SetFeatures(const CFeatureTypeMap& map)
{
    m_mapFeatures.CopyFrom(map);
    return m_mapFeatures.GetCount() > 0;
}

bool CFeatureFile::GetFeatureOrder(std::vector<CString>& order) const
{
    order = m_arrOrder;
    return !order.empty();
}

// The names are not checked against the map here; Write does that before it uses them. An empty
// list is stored too, although the result is then false.
bool CFeatureFile::SetFeatureOrder(const std::vector<CString>& order)
{
    m_arrOrder = order;
    return !order.empty();
}

bool CFeatureFile::GetUnits(std::vector<CString>& units) const
{
    units = m_lstUnits;
    return !units.empty();
}

// The new list replaces the old one even when it is empty; false tells only that no units are
// left.
bool CFeatureFile::SetUnits(const std::vector<CString>& units)
{
    m_lstUnits = units;
    return !units.empty();
}
