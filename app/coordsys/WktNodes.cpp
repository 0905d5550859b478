/*
 * Reads, writes and checks the nodes of a coordinate system description in well-known text, such
 * as UNIT["metre",1]. Parse of a bracketed element calls ReadLead for its own kind, reads the
 * children in grammar order through ParseChild and closes with WKT_DONE; the recursion ends at
 * number and text items, which take single tokens. The tokenizer is passed by reference all the
 * way down, so the order of the macro lines is the grammar itself. Validate states the same
 * grammar again as a list of places and compares it with m_children, so the two must be changed
 * together.
 */
#include "coordsys/WktNodes.h"

#include "foundation/CTokenizer.h"
#include "geometry/CTextFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

// Needs a local named tokenizer, and makes the enclosing Parse return at the first child that
// fails, so the members after it keep their earlier values. It expands to a bare if without its
// closing semicolon, so it must not stand directly before an else.
#define WKT_REQUIRED(kind, member)                                                                           \
    if (!ParseChild(kind, member, tokenizer))                                                                \
    return WKT_FAILED
// Decides by looking ahead: an element of another kind stays unread for the next line and the
// member becomes null, while an element of the right kind must then parse in full. In UNIT["m",1]
// the lookahead finds no AUTHORITY and m_pAuthority becomes null. The test is plain equality, so a
// group such as WKT_ANY_MT does not fit here.
#define WKT_OPTIONAL(kind, member)                                                                           \
    if (PeekKind(tokenizer) == kind)                                                                         \
    {                                                                                                        \
        if (!ParseChild(kind, member, tokenizer))                                                            \
            return WKT_FAILED;                                                                               \
    }                                                                                                        \
    else                                                                                                     \
        member = nullptr
// Expands to three statements, so it cannot be the body of an unbraced if or loop. The returned
// kind is what tells success from WKT_FAILED.
#define WKT_DONE(kind)                                                                                       \
    ReadFinal(tokenizer);                                                                                    \
    m_nType = kind;                                                                                          \
    return kind

namespace
{
// The position of a word is the value kept in CWktAxis::m_eDirection, so EAST is 2. Reordering the
// table changes the meaning of stored values, and the loop and the range test in CWktAxis repeat
// its length of seven.
const wchar_t* const kDirections[7] = {L"NORTH", L"SOUTH", L"EAST", L"WEST", L"UP", L"DOWN", L"OTHER"};

// Appends every node of a repeated place that stands last in m_children to the class list.
void AddLast(CPtrList& children, CPtrList* list)
{
    // Relies on being called right after a successful ParseChild, when the new child is the tail
    // of m_children. The list receives the same pointer and does not become a second owner.
    if (list && !children.IsEmpty())
        list->AddTail(children.GetTail());
}

// Builds the messages handed to Fail; format needs exactly one %s, which takes the class name.
CString Formatted(const wchar_t* format, const CString& name)
{
    CString s;
    s.Format(format, name);
    return s;
}
} // namespace

// Walks the children once from head to tail and matches them greedily, with no backtracking. A
// UNIT with text, number and authority has 3 children, within 2 to 3, and each place takes one.
// With text and authority alone the count of 2 still passes, but the number place meets an
// authority and the result is false.
bool WktValidatePlaces(const CWktBase& node, int kind, std::initializer_list<WktPlace> places, int minCount,
                       int maxCount)
{
    // Callers pass their own kind, so a node whose m_nType has become WKT_FAILED is refused
    // whatever its children are.
    if (node.m_nType != kind)
        return false;
    int count = node.m_children.GetCount();
    // A negative maxCount means no upper limit, which the elements with a repeated place use.
    if (count < minCount || (maxCount >= 0 && count > maxCount))
        return false;
    POSITION pos = node.m_children.GetHeadPosition();
    // Looks at the next child without consuming it: GetNext advances its argument, so it is given
    // the copy p and pos stays put. The loop below moves pos itself once a child has been
    // accepted.
    auto next = [&]() -> const CWktBase*
    {
        if (!pos)
            return nullptr;
        POSITION p = pos;
        return static_cast<const CWktBase*>(node.m_children.GetNext(p));
    };
    for (const WktPlace& place : places)
    {
        if (place.mode == WktPlace::Repeated)
        {
            // Takes zero or more children and stops at the first one of another kind, which is
            // left for the following place. In a PROJCS the run of PARAMETER children ends this
            // way at UNIT.
            while (const CWktBase* c = next())
            {
                if (!WktKindMatches(place.kind, c->m_nType))
                    break;
                // Find compares pointers, so the class list must hold this very node and not an
                // equal one. The cast drops const because CPtrList deals in void pointers; the
                // node is not changed.
                if (place.list && !place.list->Find(const_cast<CWktBase*>(c)))
                    return false;
                if (!c->Validate())
                    return false;
                node.m_children.GetNext(pos);
            }
            continue;
        }
        const CWktBase* c = next();
        bool fits = c && WktKindMatches(place.kind, c->m_nType);
        // A skipped optional place uses up no child, so the same child is offered to the next
        // place. In a DATUM with text, SPHEROID and AUTHORITY, the TOWGS84 place is passed over
        // and the AUTHORITY place takes the third child.
        if (!fits)
        {
            if (place.mode == WktPlace::Required)
                return false;
            continue;
        }
        // The child must be the node that the member points to, so a tree whose member and
        // m_children disagree is refused. Validate then descends, which makes one call on the root
        // check the whole tree.
        if (c != place.member || !c->Validate())
            return false;
        node.m_children.GetNext(pos);
    }
    // A child left over after the last place, for instance one out of order, makes the node
    // invalid even though the count was in range.
    return pos == nullptr;
}

// --- items ---

int CWktNum::Parse(CTokenizer& tokenizer)
{
    // Brackets, parentheses and the comma end a number. Setting them here keeps the read
    // independent of the set used before it.
    tokenizer.SetDelimiters(L"[](),");
    // The read goes through a local, so m_dValue keeps its old content on failure.
    double value = 0;
    if (!tokenizer.ReadDouble(value))
    {
        m_strError = L"Can't Find value in CWktNum::Parse\n";
        m_nType = WKT_FAILED;
        return WKT_FAILED;
    }
    m_dValue = value;
    m_nType = WKT_NUMBER;
    return WKT_NUMBER;
}

// Works on the digits of the scientific form, because printing "%.20f" directly would show digits
// beyond the 17 that suffice to identify a double. Results: 0 gives "0.0", 1234.5 gives "1234.50"
// and 0.1 gives "0.100000000000000010".
CString WktFormatNumber(double value)
{
    std::string text;
    char buf[400];
    // Infinity and NaN have no digits to place. Their text also has no point, so the trimming of
    // zeros further down passes them by.
    if (!std::isfinite(value))
    {
        std::snprintf(buf, sizeof buf, "%.20f", value);
        text = buf;
    }
    else
    {
        // The significant digits: at most 17, and none below the 20th decimal.
        const double a = std::fabs(value);
        std::string digits;
        int exponent = 0; // power of ten of the first digit
        if (a != 0.0)
        {
            // Sixteen decimals in this notation make 17 significant digits: 1234.5 prints as
            // 1.2345000000000000e+03, and the exponent read behind the 'e' is 3. This first print
            // serves to learn the exponent, which decides how many digits to keep.
            std::snprintf(buf, sizeof buf, "%.16e", a);
            exponent = std::atoi(std::strchr(buf, 'e') + 1);
            // Digit i stands at place exponent - i and the last place wanted is -20, which leaves
            // room for exponent + 21 digits. An exponent of 3 would allow 24 and is cut to 17; -10
            // allows 11; -21 allows none, so digits stays empty and the text is all zeros.
            const int keep = std::min(17, exponent + 21);
            if (keep > 0)
            {
                std::snprintf(buf, sizeof buf, "%.*e", keep - 1, a);
                // Rounding to fewer digits can carry into the next power of ten:
                // 9.99999999999999e-10 at 11 digits prints as 1.0000000000e-09. Without reading
                // the exponent again, each digit would land one place too low.
                exponent = std::atoi(std::strchr(buf, 'e') + 1);
                // Taking digits alone skips the decimal separator, whichever one the C locale
                // uses; the point in the result is added below.
                for (const char* p = buf; *p && *p != 'e'; ++p)
                    if (*p >= '0' && *p <= '9')
                        digits.push_back(*p);
            }
        }
        // Fixed notation with twenty decimals; places after the digits are zeros.
        std::string integer(static_cast<size_t>(std::max(exponent, 0)) + 1, '0'), fraction(20, '0');
        for (size_t i = 0; i < digits.size(); ++i)
        {
            // Place 0 is the units digit at the end of integer, and place -1 is fraction[0]. In
            // 1234.5 the '4' has index 3 and place 0, and the '5' has index 4 and place -1.
            // Positions that no digit reaches keep their '0'.
            const int place = exponent - static_cast<int>(i);
            if (place >= 0)
                integer[integer.size() - 1 - static_cast<size_t>(place)] = digits[i];
            else if (place >= -20)
                fraction[static_cast<size_t>(-place - 1)] = digits[i];
        }
        // The digits came from the absolute value, so the sign is taken from the sign bit;
        // negative zero therefore gives "-0.0".
        text = (std::signbit(value) ? "-" : "") + integer + "." + fraction;
    }
    if (text.find('.') != std::string::npos)
    {
        const size_t before = text.size();
        while (!text.empty() && text.back() == '0')
            text.pop_back();
        // The size tells whether zeros were cut. 6378137 shrinks to "6378137." and the added zero
        // makes it "6378137.0"; when the twentieth decimal is not zero, nothing is cut and nothing
        // is added.
        if (text.size() != before)
            text.push_back('0');
    }
    return CString(text.c_str());
}

bool CWktNum::Write(CTextFile& file)
{
    // Going to the end first makes the number an append, wherever the file position stood before.
    file.Seek(0, CFile::end);
    WktWriteString(file, WktFormatNumber(m_dValue));
    return true;
}

bool CWktNum::Validate() const
{
    // A number is a leaf, so a single child is enough to make it invalid.
    return m_nType == WKT_NUMBER && m_children.IsEmpty();
}

int CWktText::Parse(CTokenizer& tokenizer)
{
    tokenizer.SetDelimiters(L"[](),");
    CString token;
    bool read = tokenizer.NextToken(token);
    // The token is expected with its quotes still on. The length test stops a lone quote mark,
    // which is both first and last character, from passing; two quote marks give an empty text,
    // which is accepted.
    if (read && token.GetLength() >= 2 && token[0] == L'"' && token[token.GetLength() - 1] == L'"')
    {
        m_strValue = token.Mid(1, token.GetLength() - 2);
        m_nType = WKT_TEXT;
        return WKT_TEXT;
    }
    // Reached both when there is no token and when the token lacks its quotes, so UNIT[m,1] fails
    // at its name.
    m_strError = L"Can't Find '\"' in CWktText::Parse\n";
    m_nType = WKT_FAILED;
    return WKT_FAILED;
}

bool CWktText::Write(CTextFile& file)
{
    file.Seek(0, CFile::end);
    CString s;
    // m_strValue is kept without quotes, so they are put back here.
    s.Format(L"\"%s\"", m_strValue);
    WktWriteString(file, s);
    return true;
}

bool CWktText::Validate() const
{
    return m_nType == WKT_TEXT && m_children.IsEmpty();
}

// --- simple elements ---

int CWktAuthority::Parse(CTokenizer& tokenizer)
{
    // ReadLead is told which kind to expect. When it fails, no child is read and the members stay
    // as they were.
    if (!ReadLead(tokenizer, WKT_AUTHORITY))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    // The code is a text item, not a number: AUTHORITY["X","12"] parses, while AUTHORITY["X",12]
    // fails because CWktText insists on quotes.
    WKT_REQUIRED(WKT_TEXT, m_pCode);
    WKT_DONE(WKT_AUTHORITY);
}

bool CWktAuthority::Validate() const
{
    // Each place gives the kind, the mode, the member expected there and the class list, in that
    // order. Both places are required, so the lower and upper count are equal.
    return WktValidatePlaces(
        *this, WKT_AUTHORITY,
        {{WKT_TEXT, WktPlace::Required, m_pName, nullptr}, {WKT_TEXT, WktPlace::Required, m_pCode, nullptr}},
        2, 2);
}

int CWktAxis::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_AXIS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    CString word;
    tokenizer.NextToken(word);
    // The comparison is exact, and a word outside the table does not fail the parse. In a newly
    // made node m_eDirection then stays 7, and Validate refuses the axis later.
    for (int i = 0; i < 7; ++i)
        if (word == kDirections[i])
            m_eDirection = i;
    WKT_DONE(WKT_AXIS);
}

// The direction is a bare word held in m_eDirection and not a child, so this class writes itself
// instead of passing its kind to CWktBase::Write. A typical result is AXIS["Lat",NORTH].
bool CWktAxis::Write(CTextFile& file)
{
    if (m_nType != WKT_AXIS)
        return false;
    file.Seek(0, CFile::end);
    WktWriteString(file, L"AXIS[");
    for (POSITION pos = m_children.GetHeadPosition(); pos;)
    {
        static_cast<CWktBase*>(m_children.GetNext(pos))->Write(file);
        // GetNext has already moved pos, which is null after the last child, so no comma follows
        // that child here. The comma before the direction belongs to tail.
        if (pos)
            WktWriteString(file, L",");
    }
    CString tail = L",";
    // The range test keeps 7, the value for not set, from indexing past the end of the table.
    if (m_eDirection >= 0 && m_eDirection < 7)
        tail += kDirections[m_eDirection];
    WktWriteString(file, tail + L"]");
    return true;
}

bool CWktAxis::Validate() const
{
    // The direction has no place in the child list, so it needs its own test next to the check of
    // the name.
    return m_eDirection != 7 &&
           WktValidatePlaces(*this, WKT_AXIS, {{WKT_TEXT, WktPlace::Required, m_pName, nullptr}}, 1, 1);
}

// Makes the item nodes itself, so callers pass plain values. Adoption follows the grammar order,
// because Validate compares m_children with its places in sequence.
CWktUnit::CWktUnit(const CString& name, double factor)
{
    m_nType = WKT_UNIT;
    m_pName = new CWktText(name);
    m_pFactor = new CWktNum(factor);
    Adopt(m_pName);
    Adopt(m_pFactor);
}

int CWktUnit::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_UNIT))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_NUMBER, m_pFactor);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_UNIT);
}

bool CWktUnit::Validate() const
{
    return WktValidatePlaces(*this, WKT_UNIT,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pFactor, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             2, 3);
}

CWktSpheroid::CWktSpheroid(const CString& name, double semiMajorAxis, double inverseFlattening,
                           CWktAuthority* authority)
{
    m_nType = WKT_SPHEROID;
    m_pName = new CWktText(name);
    m_pSemiMajorAxis = new CWktNum(semiMajorAxis);
    m_pInverseFlattening = new CWktNum(inverseFlattening);
    // Unlike the name and the two numbers, the authority is an existing node handed in by the
    // caller. It is adopted last because AUTHORITY closes the grammar of a SPHEROID.
    m_pAuthority = authority;
    Adopt(m_pName);
    Adopt(m_pSemiMajorAxis);
    Adopt(m_pInverseFlattening);
    Adopt(authority);
}

int CWktSpheroid::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_SPHEROID))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_NUMBER, m_pSemiMajorAxis);
    WKT_REQUIRED(WKT_NUMBER, m_pInverseFlattening);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_SPHEROID);
}

bool CWktSpheroid::Validate() const
{
    return WktValidatePlaces(*this, WKT_SPHEROID,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pSemiMajorAxis, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pInverseFlattening, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             3, 4);
}

CWktPrimeMeridian::CWktPrimeMeridian(const CString& name, double longitude, CWktAuthority* authority)
{
    m_nType = WKT_PRIMEM;
    m_pName = new CWktText(name);
    m_pLongitude = new CWktNum(longitude);
    m_pAuthority = authority;
    Adopt(m_pName);
    Adopt(m_pLongitude);
    Adopt(authority);
}

int CWktPrimeMeridian::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_PRIMEM))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_NUMBER, m_pLongitude);
    // PRIMEM["Greenwich",0] ends up with a name, a longitude of 0 and a null m_pAuthority.
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_PRIMEM);
}

bool CWktPrimeMeridian::Validate() const
{
    return WktValidatePlaces(*this, WKT_PRIMEM,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pLongitude, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             2, 3);
}

int CWktWgs84::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_TOWGS84))
        return WKT_FAILED;
    // The loop variable is a reference to the pointer, so each parsed number lands in its own slot
    // of m_pValues. There is no short form: TOWGS84[1,2,3] fails at the fourth value.
    for (CWktNum*& value : m_pValues)
        WKT_REQUIRED(WKT_NUMBER, value);
    WKT_DONE(WKT_TOWGS84);
}

bool CWktWgs84::Validate() const
{
    // The array behind a braced initializer_list lives as long as the variable initialised from
    // it, so places can be passed on below.
    std::initializer_list<WktPlace> places = {{WKT_NUMBER, WktPlace::Required, m_pValues[0], nullptr},
                                              {WKT_NUMBER, WktPlace::Required, m_pValues[1], nullptr},
                                              {WKT_NUMBER, WktPlace::Required, m_pValues[2], nullptr},
                                              {WKT_NUMBER, WktPlace::Required, m_pValues[3], nullptr},
                                              {WKT_NUMBER, WktPlace::Required, m_pValues[4], nullptr},
                                              {WKT_NUMBER, WktPlace::Required, m_pValues[5], nullptr},
                                              {WKT_NUMBER, WktPlace::Required, m_pValues[6], nullptr}};
    return WktValidatePlaces(*this, WKT_TOWGS84, places, 7, 7);
}

CWktDatum::CWktDatum(CWktText* name, CWktSpheroid* spheroid, CWktWgs84* toWgs84, CWktAuthority* authority)
{
    m_nType = WKT_DATUM;
    // A missing name or spheroid ends construction before a pointer is stored or adopted, so the
    // arguments remain the caller's to release.
    if (!name || !spheroid)
    {
        RequiredNull();
        return;
    }
    m_pName = name;
    m_pSpheroid = spheroid;
    m_pToWgs84 = toWgs84;
    m_pAuthority = authority;
    Adopt(name);
    Adopt(spheroid);
    Adopt(toWgs84);
    Adopt(authority);
}

int CWktDatum::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_DATUM))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_SPHEROID, m_pSpheroid);
    // The optional parts have a fixed order. If AUTHORITY came directly after the spheroid,
    // m_pToWgs84 would be set to null and a TOWGS84 behind the authority would not be read as a
    // child.
    WKT_OPTIONAL(WKT_TOWGS84, m_pToWgs84);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_DATUM);
}

bool CWktDatum::Validate() const
{
    return WktValidatePlaces(*this, WKT_DATUM,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_SPHEROID, WktPlace::Required, m_pSpheroid, nullptr},
                              {WKT_TOWGS84, WktPlace::Optional, m_pToWgs84, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             2, 4);
}

CWktProjection::CWktProjection(const CString& name, CWktAuthority* authority)
{
    m_nType = WKT_PROJECTION;
    m_pName = new CWktText(name);
    m_pAuthority = authority;
    Adopt(m_pName);
    Adopt(authority);
}

// A PROJECTION carries just its name and authority; the numbers that go with it are PARAMETER
// siblings inside the PROJCS.
int CWktProjection::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_PROJECTION))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_PROJECTION);
}

bool CWktProjection::Validate() const
{
    return WktValidatePlaces(*this, WKT_PROJECTION,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             1, 2);
}

// Takes existing nodes, and both must be non-null for Validate to succeed, since name and value
// are required places.
CWktParameter::CWktParameter(CWktText* name, CWktNum* value)
{
    m_nType = WKT_PARAMETER;
    m_pName = name;
    m_pValue = value;
    Adopt(name);
    Adopt(value);
}

int CWktParameter::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_PARAMETER))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_NUMBER, m_pValue);
    WKT_DONE(WKT_PARAMETER);
}

bool CWktParameter::Validate() const
{
    return WktValidatePlaces(*this, WKT_PARAMETER,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pValue, nullptr}},
                             2, 2);
}

// --- coordinate systems ---

// The optional axis pair of PROJCS and GEOGCS: none or two.
#define WKT_AXIS_PAIR(first, second)                                                                         \
    {                                                                                                        \
        bool found = false;                                                                                  \
        if (PeekKind(tokenizer) == WKT_AXIS)                                                                 \
        {                                                                                                    \
            if (!ParseChild(WKT_AXIS, first, tokenizer))                                                     \
                return WKT_FAILED;                                                                           \
            found = true;                                                                                    \
        }                                                                                                    \
        if (PeekKind(tokenizer) == WKT_AXIS)                                                                 \
        {                                                                                                    \
            if (!ParseChild(WKT_AXIS, second, tokenizer))                                                    \
                return WKT_FAILED;                                                                           \
        }                                                                                                    \
        else if (found)                                                                                      \
            return Fail(Formatted(L"Found only one axis in twin axis pair, in %s", GetClassName()));         \
    }

CWktGeographicCs::CWktGeographicCs(CWktText* name, CWktDatum* datum, CWktPrimeMeridian* primeMeridian,
                                   CWktUnit* unit, CWktAxis* axis1, CWktAxis* axis2, CWktAuthority* authority)
{
    m_nType = WKT_GEOGCS;
    // The same rule as in CWktDatum, here for name, datum, prime meridian and unit: if one is
    // null, nothing is adopted.
    if (!name || !datum || !primeMeridian || !unit)
    {
        RequiredNull();
        return;
    }
    m_pName = name;
    m_pDatum = datum;
    m_pPrimeMeridian = primeMeridian;
    m_pUnit = unit;
    Adopt(name);
    Adopt(datum);
    Adopt(primeMeridian);
    Adopt(unit);
    // Axes are taken as a pair. If just one is given, it is neither stored nor adopted and stays
    // with the caller.
    if (axis1 && axis2)
    {
        m_pAxis1 = axis1;
        m_pAxis2 = axis2;
        Adopt(axis1);
        Adopt(axis2);
    }
    m_pAuthority = authority;
    Adopt(authority);
}

int CWktGeographicCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_GEOGCS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_DATUM, m_pDatum);
    WKT_REQUIRED(WKT_PRIMEM, m_pPrimeMeridian);
    WKT_REQUIRED(WKT_UNIT, m_pUnit);
    // With no AXIS ahead both lookaheads miss and the members stay null; with two, both are
    // filled. With one, found is set and the second lookahead misses, so Parse fails with a
    // message naming the class.
    WKT_AXIS_PAIR(m_pAxis1, m_pAxis2);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_GEOGCS);
}

bool CWktGeographicCs::Validate() const
{
    // The axis places are optional one by one, and the first AXIS child goes to m_pAxis1. The rule
    // of none or two is kept by Parse and by the constructor, not by this check.
    return WktValidatePlaces(*this, WKT_GEOGCS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_DATUM, WktPlace::Required, m_pDatum, nullptr},
                              {WKT_PRIMEM, WktPlace::Required, m_pPrimeMeridian, nullptr},
                              {WKT_UNIT, WktPlace::Required, m_pUnit, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis1, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis2, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             4, 7);
}

CWktProjCs::CWktProjCs(CWktText* name, CWktGeographicCs* geogCs, CWktProjection* projection,
                       CPtrList* parameters, CWktUnit* unit, CWktAxis* axis1, CWktAxis* axis2,
                       CWktAuthority* authority)
{
    m_nType = WKT_PROJCS;
    if (!name || !geogCs || !projection || !parameters || !unit)
    {
        // The node still gets an empty list of its own, as the default constructor would give it.
        // The list passed in is not taken over on this path.
        m_pParameters = new CPtrList(10);
        RequiredNull();
        return;
    }
    m_pName = name;
    m_pGeogCs = geogCs;
    m_pProjection = projection;
    // The list object itself changes hands and the destructor deletes it, so it must come from new
    // and must not be shared with another node.
    m_pParameters = parameters;
    m_pUnit = unit;
    Adopt(name);
    Adopt(geogCs);
    Adopt(projection);
    // The parameters are adopted between projection and unit, where Validate has its repeated
    // place. Their pointers then stand both in m_children and in m_pParameters.
    for (POSITION pos = parameters->GetHeadPosition(); pos;)
        Adopt(static_cast<CWktBase*>(parameters->GetNext(pos)));
    Adopt(unit);
    // Each axis is stored on its own here, in contrast to the CWktGeographicCs constructor, which
    // takes both or neither.
    m_pAxis1 = axis1;
    Adopt(axis1);
    m_pAxis2 = axis2;
    Adopt(axis2);
    m_pAuthority = authority;
    Adopt(authority);
}

int CWktProjCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_PROJCS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_GEOGCS, m_pGeogCs);
    WKT_REQUIRED(WKT_PROJECTION, m_pProjection);
    // A PROJCS may have no parameters at all. The loop ends at the first element of another kind,
    // and the required UNIT below then decides whether that element is acceptable.
    while (PeekKind(tokenizer) == WKT_PARAMETER)
    {
        // No single member can receive a repeated child, so a local does, and AddLast then picks
        // the node up from the tail of m_children.
        CWktBase* parameter = nullptr;
        if (!ParseChild(WKT_PARAMETER, &parameter, tokenizer))
            return WKT_FAILED;
        AddLast(m_children, m_pParameters);
    }
    WKT_REQUIRED(WKT_UNIT, m_pUnit);
    WKT_AXIS_PAIR(m_pAxis1, m_pAxis2);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_PROJCS);
}

bool CWktProjCs::Validate() const
{
    // The minimum of 4 stands for name, GEOGCS, PROJECTION and UNIT. The number of parameters is
    // open, hence no maximum.
    return WktValidatePlaces(*this, WKT_PROJCS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_GEOGCS, WktPlace::Required, m_pGeogCs, nullptr},
                              {WKT_PROJECTION, WktPlace::Required, m_pProjection, nullptr},
                              {WKT_PARAMETER, WktPlace::Repeated, nullptr, m_pParameters},
                              {WKT_UNIT, WktPlace::Required, m_pUnit, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis1, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis2, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             4, -1);
}

int CWktGeocentricCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_GEOCCS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_DATUM, m_pDatum);
    WKT_REQUIRED(WKT_PRIMEM, m_pPrimeMeridian);
    WKT_REQUIRED(WKT_UNIT, m_pUnit);
    // The axes are none or three, and the flags remember how far the set has come. With no axis
    // both stay false and neither failure branch is taken; with one, the second lookahead misses
    // while first is set.
    bool first = false, second = false;
    if (PeekKind(tokenizer) == WKT_AXIS)
    {
        WKT_REQUIRED(WKT_AXIS, m_pAxis1);
        first = true;
    }
    if (PeekKind(tokenizer) == WKT_AXIS)
    {
        WKT_REQUIRED(WKT_AXIS, m_pAxis2);
        second = true;
    }
    else if (first)
        return Fail(Formatted(L"Found only one axis in 3 axis set, in %s", GetClassName()));
    // With two axes this lookahead misses while second is set, so Parse fails with the message
    // about two axes.
    if (PeekKind(tokenizer) == WKT_AXIS)
    {
        WKT_REQUIRED(WKT_AXIS, m_pAxis3);
    }
    else if (first || second)
        return Fail(Formatted(L"Found only two axis in 3 axis set, in %s", GetClassName()));
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_GEOCCS);
}

bool CWktGeocentricCs::Validate() const
{
    return WktValidatePlaces(*this, WKT_GEOCCS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_DATUM, WktPlace::Required, m_pDatum, nullptr},
                              {WKT_PRIMEM, WktPlace::Required, m_pPrimeMeridian, nullptr},
                              {WKT_UNIT, WktPlace::Required, m_pUnit, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis1, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis2, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis3, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             4, 8);
}

int CWktVertDatum::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_VERT_DATUM))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    // The type is an ordinary number node, so a whole value such as 2005 is written back as
    // 2005.0.
    WKT_REQUIRED(WKT_NUMBER, m_pDatumType);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_VERT_DATUM);
}

bool CWktVertDatum::Validate() const
{
    return WktValidatePlaces(*this, WKT_VERT_DATUM,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pDatumType, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             2, 3);
}

int CWktVertCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_VERT_CS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_VERT_DATUM, m_pDatum);
    WKT_REQUIRED(WKT_UNIT, m_pUnit);
    // A single axis is complete here, so the plain optional macro is enough and no pair rule
    // applies.
    WKT_OPTIONAL(WKT_AXIS, m_pAxis1);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_VERT_CS);
}

bool CWktVertCs::Validate() const
{
    return WktValidatePlaces(*this, WKT_VERT_CS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_VERT_DATUM, WktPlace::Required, m_pDatum, nullptr},
                              {WKT_UNIT, WktPlace::Required, m_pUnit, nullptr},
                              {WKT_AXIS, WktPlace::Optional, m_pAxis1, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             3, 5);
}

int CWktCompdCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_COMPD_CS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    // WKT_ANY_HEAD_CS and WKT_ANY_TAIL_CS are groups of kinds, so the parsed child has its own
    // concrete kind. The two groups are tested separately, which fixes the order of head and tail.
    WKT_REQUIRED(WKT_ANY_HEAD_CS, m_pHeadCs);
    WKT_REQUIRED(WKT_ANY_TAIL_CS, m_pTailCs);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_COMPD_CS);
}

bool CWktCompdCs::Validate() const
{
    return WktValidatePlaces(*this, WKT_COMPD_CS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_ANY_HEAD_CS, WktPlace::Required, m_pHeadCs, nullptr},
                              {WKT_ANY_TAIL_CS, WktPlace::Required, m_pTailCs, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             3, 4);
}

int CWktFittedCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_FITTED_CS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    // The transform stands before the system it leads to; swapping these two lines would change
    // the accepted text.
    WKT_REQUIRED(WKT_ANY_TO_BASE_MT, m_pToBase);
    WKT_REQUIRED(WKT_ANY_BASE_CS, m_pBaseCs);
    WKT_DONE(WKT_FITTED_CS);
}

bool CWktFittedCs::Validate() const
{
    // Exactly three children fit. There is no authority place, so an AUTHORITY child would make
    // the node invalid.
    return WktValidatePlaces(*this, WKT_FITTED_CS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_ANY_TO_BASE_MT, WktPlace::Required, m_pToBase, nullptr},
                              {WKT_ANY_BASE_CS, WktPlace::Required, m_pBaseCs, nullptr}},
                             3, 3);
}

// Has the same shape as VERT_DATUM but a kind of its own, so that LOCAL_CS and VERT_CS each accept
// just their own datum.
int CWktLocalDatum::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_LOCAL_DATUM))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_NUMBER, m_pDatumType);
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_LOCAL_DATUM);
}

bool CWktLocalDatum::Validate() const
{
    return WktValidatePlaces(*this, WKT_LOCAL_DATUM,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_NUMBER, WktPlace::Required, m_pDatumType, nullptr},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             2, 3);
}

int CWktLocalCs::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_LOCAL_CS))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    WKT_REQUIRED(WKT_LOCAL_DATUM, m_pDatum);
    WKT_REQUIRED(WKT_UNIT, m_pUnit);
    // The first axis is required and goes to its own member without AddLast, so m_pAxes starts
    // with the second one. Three axes in the text leave two entries in the list.
    WKT_REQUIRED(WKT_AXIS, m_pAxis1);
    while (PeekKind(tokenizer) == WKT_AXIS)
    {
        CWktBase* axis = nullptr;
        if (!ParseChild(WKT_AXIS, &axis, tokenizer))
            return WKT_FAILED;
        AddLast(m_children, m_pAxes);
    }
    WKT_OPTIONAL(WKT_AUTHORITY, m_pAuthority);
    WKT_DONE(WKT_LOCAL_CS);
}

bool CWktLocalCs::Validate() const
{
    // The required place takes the first AXIS child and the repeated place the others, each of
    // which must be in m_pAxes. The run ends at AUTHORITY or at the end of the children.
    return WktValidatePlaces(*this, WKT_LOCAL_CS,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_LOCAL_DATUM, WktPlace::Required, m_pDatum, nullptr},
                              {WKT_UNIT, WktPlace::Required, m_pUnit, nullptr},
                              {WKT_AXIS, WktPlace::Required, m_pAxis1, nullptr},
                              {WKT_AXIS, WktPlace::Repeated, nullptr, m_pAxes},
                              {WKT_AUTHORITY, WktPlace::Optional, m_pAuthority, nullptr}},
                             4, -1);
}

int CWktParamMt::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_PARAM_MT))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_TEXT, m_pName);
    // A transform with a name and no parameters parses, which is why the minimum count in Validate
    // is 1.
    while (PeekKind(tokenizer) == WKT_PARAMETER)
    {
        CWktBase* parameter = nullptr;
        if (!ParseChild(WKT_PARAMETER, &parameter, tokenizer))
            return WKT_FAILED;
        AddLast(m_children, m_pParameters);
    }
    WKT_DONE(WKT_PARAM_MT);
}

bool CWktParamMt::Validate() const
{
    return WktValidatePlaces(*this, WKT_PARAM_MT,
                             {{WKT_TEXT, WktPlace::Required, m_pName, nullptr},
                              {WKT_PARAMETER, WktPlace::Repeated, nullptr, m_pParameters}},
                             1, -1);
}

int CWktConcatMt::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_CONCAT_MT))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_ANY_MT, m_pTransform);
    // WKT_ANY_MT is a group, so the kind ahead is tested with WktKindMatches where the other loops
    // can use equality.
    while (WktKindMatches(WKT_ANY_MT, PeekKind(tokenizer)))
    {
        CWktBase* transform = nullptr;
        if (!ParseChild(WKT_ANY_MT, &transform, tokenizer))
            return WKT_FAILED;
        // As with the axes of LOCAL_CS, the list holds the transforms after the first, which stays
        // in m_pTransform.
        AddLast(m_children, m_pTransforms);
    }
    WKT_DONE(WKT_CONCAT_MT);
}

bool CWktConcatMt::Validate() const
{
    // Both places accept the same group, so position decides: the first child must be m_pTransform
    // and the later ones must be in m_pTransforms. A single transform is enough.
    return WktValidatePlaces(*this, WKT_CONCAT_MT,
                             {{WKT_ANY_MT, WktPlace::Required, m_pTransform, nullptr},
                              {WKT_ANY_MT, WktPlace::Repeated, nullptr, m_pTransforms}},
                             1, -1);
}

int CWktInverseMt::Parse(CTokenizer& tokenizer)
{
    if (!ReadLead(tokenizer, WKT_INVERSE_MT))
        return WKT_FAILED;
    WKT_REQUIRED(WKT_ANY_MT, m_pTransform);
    WKT_DONE(WKT_INVERSE_MT);
}

bool CWktInverseMt::Validate() const
{
    // Exactly one transform fits, and no name is expected before it.
    return WktValidatePlaces(*this, WKT_INVERSE_MT, {{WKT_ANY_MT, WktPlace::Required, m_pTransform, nullptr}},
                             1, 1);
}
