/*
 * Turns well-known text into a tree of nodes and writes such a tree back as text. WktParseText
 * picks the root node from the first token and calls its Parse; nodes build their parts through
 * ParseChild, which peeks at the next token, creates the matching node and lets it parse from the
 * same tokenizer. Each node owns its children in m_children, in the order they are written. A
 * failure sets m_nType to WKT_FAILED and leaves a message in m_strError, and ParseChild passes it
 * up one level at a time.
 */
#include "coordsys/CWktBase.h"

#include "coordsys/WktNodes.h"
#include "foundation/CTokenizer.h"
#include "geometry/CTextFile.h"

#include <cwchar>

namespace
{
// The position in this table is the kind value itself: WktReadLeadKey returns the index and
// WktKeyword looks it up again. Entries must therefore stay in step with the WKT_ constants.
const wchar_t* const kKeywords[22] = {
    L"PROJCS",    L"PROJECTION", L"GEOGCS",     L"DATUM",         L"SPHEROID",    L"PRIMEM",
    L"UNIT",      L"GEOCCS",     L"AUTHORITY",  L"VERT_CS",       L"VERT_DATUM",  L"COMPD_CS",
    L"AXIS",      L"TOWGS84",    L"FITTED_CS",  L"LOCAL_CS",      L"LOCAL_DATUM", L"PARAM_MT",
    L"PARAMETER", L"CONCAT_MT",  L"INVERSE_MT", L"PASSTHROUGH_MT"};
const wchar_t kDelimiters[] = L"[](),";

// Nesting depth of the parse running on this thread.
thread_local int g_depth = 0;

bool IsCoordSys(int k)
{
    return k == WKT_GEOGCS || k == WKT_PROJCS || k == WKT_GEOCCS || k == WKT_VERT_CS || k == WKT_COMPD_CS ||
           k == WKT_FITTED_CS || k == WKT_LOCAL_CS;
}

bool IsMathTransform(int k)
{
    return k == WKT_PARAM_MT || k == WKT_CONCAT_MT || k == WKT_INVERSE_MT || k == WKT_PASSTHROUGH_MT;
}

// The name a message gives for an expected kind without a keyword.
CString ExpectedName(int kind)
{
    if (LPCTSTR k = WktKeyword(kind))
        return k;
    switch (kind)
    {
    case WKT_NUMBER:
        return L"number";
    case WKT_TEXT:
        return L"text";
    case WKT_ANY_HEAD_CS:
    case WKT_ANY_TAIL_CS:
    case WKT_ANY_BASE_CS:
        return L"coordinate system";
    case WKT_ANY_TO_BASE_MT:
    case WKT_ANY_MT:
        return L"math transform";
    default:
        return L"unknown";
    }
}
} // namespace

LPCTSTR WktKeyword(int kind)
{
    return kind >= 0 && kind < 22 ? kKeywords[kind] : nullptr;
}

bool WktKindMatches(int expected, int found)
{
    switch (expected)
    {
    // The three system categories accept the same kinds; they differ only as expected values.
    case WKT_ANY_HEAD_CS:
    case WKT_ANY_TAIL_CS:
    case WKT_ANY_BASE_CS:
        return IsCoordSys(found);
    case WKT_ANY_TO_BASE_MT:
    case WKT_ANY_MT:
        return IsMathTransform(found);
    default:
        return found == expected;
    }
}

int WktReadLeadKey(const wchar_t* text, int length)
{
    // Only the lead token is looked at (and copied): a look-ahead costs the length of one token,
    // not of the rest of the text, so a whole text is read in time linear in its length.
    int end = 0;
    // wcschr also finds the terminating null of the delimiter string, so a null character inside
    // the text has to be tested first or it would end the token. For UNIT["metre",1] the scan
    // stops at the bracket with end = 4, and the lead UNIT gives kind 6.
    while (end < length && (text[end] == L'\0' || std::wcschr(kDelimiters, text[end]) == nullptr))
        ++end;
    const CString lead(text, end);
    for (int i = 0; i < 22; ++i)
        if (lead == kKeywords[i])
            return i;
    // The length test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (lead.GetLength() >= 2 && lead[0] == L'"' && lead[lead.GetLength() - 1] == L'"')
        return WKT_TEXT;
    CTokenizer tokenizer(lead, kDelimiters, false);
    double value = 0;
    return tokenizer.ReadDouble(value) ? WKT_NUMBER : WKT_FAILED;
}

int WktReadLeadKey(const CString& text)
{
    return WktReadLeadKey(text.GetString(), text.GetLength());
}

CWktBase* WktCreateNode(int kind, const CTokenizer& tokenizer)
{
    switch (kind)
    {
    case WKT_PROJCS:
        return new CWktProjCs;
    case WKT_PROJECTION:
        return new CWktProjection;
    case WKT_GEOGCS:
        return new CWktGeographicCs;
    case WKT_DATUM:
        return new CWktDatum;
    case WKT_SPHEROID:
        return new CWktSpheroid;
    case WKT_PRIMEM:
        return new CWktPrimeMeridian;
    case WKT_UNIT:
        return new CWktUnit;
    case WKT_GEOCCS:
        return new CWktGeocentricCs;
    case WKT_AUTHORITY:
        return new CWktAuthority;
    case WKT_VERT_CS:
        return new CWktVertCs;
    case WKT_VERT_DATUM:
        return new CWktVertDatum;
    case WKT_COMPD_CS:
        return new CWktCompdCs;
    case WKT_AXIS:
        return new CWktAxis;
    case WKT_TOWGS84:
        return new CWktWgs84;
    case WKT_FITTED_CS:
        return new CWktFittedCs;
    case WKT_LOCAL_CS:
        return new CWktLocalCs;
    case WKT_LOCAL_DATUM:
        return new CWktLocalDatum;
    case WKT_PARAM_MT:
        return new CWktParamMt;
    case WKT_PARAMETER:
        return new CWktParameter;
    case WKT_CONCAT_MT:
        return new CWktConcatMt;
    case WKT_INVERSE_MT:
    case WKT_PASSTHROUGH_MT:
        return new CWktInverseMt;
    case WKT_NUMBER:
        return new CWktNum;
    case WKT_TEXT:
        return new CWktText;
    default:
        if (kind >= 27 && kind <= 33)
        {
            // A category: the node for the keyword that stands next. That keyword is 0-21 or an
            // item, never a category again, so this goes one level deep at most.
            int found = WktReadLeadKey(tokenizer.RemainderData(), tokenizer.RemainderLength());
            if (found >= 27)
                return nullptr;
            return WktCreateNode(found, tokenizer);
        }
        return nullptr;
    }
}

CWktBase* WktParseText(const CString& text, int expectedKind)
{
    int kind = WktReadLeadKey(text);
    CTokenizer tokenizer;
    // The tokenizer is still empty here, which does no harm: WktCreateNode reads it only for a
    // category, and a lead key is never one.
    CWktBase* root = WktCreateNode(kind, tokenizer);
    if (!root)
        return nullptr;
    tokenizer.SetText(text);
    int result = root->Parse(tokenizer);
    // The root is chosen by what the text starts with, and only after parsing is it held against
    // the expected kind, by exact value and not through WktKindMatches. On success the caller owns
    // the root; on failure its message goes with it.
    if (result == WKT_FAILED || root->m_nType != expectedKind)
    {
        delete root;
        return nullptr;
    }
    return root;
}

void WktWriteString(CTextFile& file, const CString& text)
{
    // Cleared before every piece, so the tree comes out as one line without line ends.
    file.m_bLineEnd = 0;
    file.WriteString(text);
}

CWktBase::~CWktBase()
{
    // Deleting a child runs this destructor for it in turn, so deleting the root frees the whole
    // tree.
    for (POSITION pos = m_children.GetHeadPosition(); pos;)
        delete static_cast<CWktBase*>(m_children.GetNext(pos));
    m_children.RemoveAll();
}

int CWktBase::Parse(CTokenizer&)
{
    return WKT_FAILED;
}

bool CWktBase::Write(CTextFile&)
{
    return false;
}

CString CWktBase::GetClassName() const
{
    return L"CWktBase";
}

bool CWktBase::Validate() const
{
    return false;
}

int CWktBase::Fail(const CString& message)
{
    m_strError = message;
    m_nType = WKT_FAILED;
    return WKT_FAILED;
}

int CWktBase::PeekKind(const CTokenizer& tokenizer)
{
    return WktReadLeadKey(tokenizer.RemainderData(), tokenizer.RemainderLength());
}

bool CWktBase::ParseChild(int expected, CWktBase** member, CTokenizer& tokenizer)
{
    int found = PeekKind(tokenizer);
    // The peek does not consume anything, so after a mismatch the tokenizer still stands before
    // the unexpected token. *member keeps its old value here and at the depth limit, but becomes
    // null on the later failures.
    if (!WktKindMatches(expected, found))
    {
        m_nType = WKT_FAILED;
        m_strError.Format(L"Parse failed in %s::Parse un-recognized lead key %s\n", GetClassName(),
                          ExpectedName(expected));
        return false;
    }
    // Parsing recurses once per nested element, so this bounds the stack used by deeply nested
    // text. The root runs at depth 0, which allows WKT_MAX_DEPTH levels below it.
    if (g_depth >= WKT_MAX_DEPTH)
    {
        m_nType = WKT_FAILED;
        m_strError.Format(L"Elements nested deeper than %d levels in %s::Parse\n", WKT_MAX_DEPTH,
                          GetClassName());
        return false;
    }
    // The expected kind is passed, not the found one; for a category WktCreateNode reads the lead
    // key again to pick the concrete node.
    CWktBase* child = WktCreateNode(expected, tokenizer);
    if (!child)
    {
        m_nType = WKT_FAILED;
        m_strError.Format(L"No node for %s in %s::Parse\n", ExpectedName(expected), GetClassName());
        if (member)
            *member = nullptr;
        return false;
    }
    ++g_depth;
    int r = child->Parse(tokenizer);
    --g_depth;
    if (r != WKT_FAILED)
    {
        if (member)
            *member = child;
        // The list owns the child and *member is only a second pointer to it, so a derived class
        // must not delete its member.
        m_children.AddTail(child);
        return true;
    }
    m_nType = WKT_FAILED;
    // The message takes the child's class name, so it has to be built before the child is deleted.
    m_strError.Format(L"%s::Parse failed in %s::Parse\n", child->GetClassName(), GetClassName());
    delete child;
    if (member)
        *member = nullptr;
    return false;
}

bool CWktBase::Write(int kind, CTextFile& file)
{
    // A node whose parse failed has m_nType WKT_FAILED and so is not written under its keyword.
    if (kind != m_nType)
        return false;
    file.Seek(0, CFile::end);
    WktWriteString(file, CString(WktKeyword(kind)) + L"[");
    for (POSITION pos = m_children.GetHeadPosition(); pos;)
    {
        static_cast<CWktBase*>(m_children.GetNext(pos))->Write(file);
        // GetNext has already moved on, so pos is null after the last child and commas stand only
        // between children: three children give [a,b,c].
        if (pos)
            WktWriteString(file, L",");
    }
    WktWriteString(file, L"]");
    return true;
}

bool CWktBase::ReadLead(CTokenizer& tokenizer, int kind)
{
    // WktParseText hands over a tokenizer with only its text set, so both settings must be made
    // before the first token is taken.
    tokenizer.SetDelimiters(kDelimiters);
    tokenizer.SetTrimming(false);
    CString lead;
    tokenizer.NextToken(lead);
    if (lead == WktKeyword(kind))
        return true;
    m_strError.Format(L"Can't Find %s in %s::Parse\n", WktKeyword(kind), GetClassName());
    m_nType = WKT_FAILED;
    return false;
}

void CWktBase::ReadFinal(CTokenizer& tokenizer)
{
    CString final;
    tokenizer.NextToken(final);
}

// Takes ownership, so a child may be adopted only once and must come from new. Null is skipped,
// which lets callers pass absent optional parts.
void CWktBase::Adopt(CWktBase* child)
{
    if (child)
        m_children.AddTail(child);
}

int CWktBase::RequiredNull()
{
    m_strError.Format(L"Required Pointer in constructor was NULL in %s", GetClassName());
    m_nType = WKT_FAILED;
    return WKT_FAILED;
}
