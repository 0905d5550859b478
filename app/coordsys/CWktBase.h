// The well-known-text tree: nested elements KEYWORD[item,item,...] whose items are elements,
// numbers or quoted texts. CWktBase is the node base; the node classes are in WktNodes.h. Parsing
// reads the text through a CTokenizer with the delimiters "[](),", one token per read; writing puts
// the whole tree on one line of a CTextFile.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"

class CTokenizer;
class CTextFile;

// Kind codes: 0-21 are the keyword indices (WKT_PROJCS ... WKT_PASSTHROUGH_MT).
enum
{
    WKT_PROJCS = 0,
    WKT_PROJECTION = 1,
    WKT_GEOGCS = 2,
    WKT_DATUM = 3,
    WKT_SPHEROID = 4,
    WKT_PRIMEM = 5,
    WKT_UNIT = 6,
    WKT_GEOCCS = 7,
    WKT_AUTHORITY = 8,
    WKT_VERT_CS = 9,
    WKT_VERT_DATUM = 10,
    WKT_COMPD_CS = 11,
    WKT_AXIS = 12,
    WKT_TOWGS84 = 13,
    WKT_FITTED_CS = 14,
    WKT_LOCAL_CS = 15,
    WKT_LOCAL_DATUM = 16,
    WKT_PARAM_MT = 17,
    WKT_PARAMETER = 18,
    WKT_CONCAT_MT = 19,
    WKT_INVERSE_MT = 20,
    WKT_PASSTHROUGH_MT = 21,
    WKT_NOT_SET = 23,
    WKT_FAILED = 24,
    WKT_NUMBER = 25,
    WKT_TEXT = 26,
    WKT_ANY_HEAD_CS = 29,
    WKT_ANY_TAIL_CS = 30,
    WKT_ANY_TO_BASE_MT = 31,
    WKT_ANY_BASE_CS = 32,
    WKT_ANY_MT = 33,
};

// Elements may nest at most this deep; deeper text fails instead of exhausting the stack.
const int WKT_MAX_DEPTH = 32;

// The keyword of a kind code 0-21, or null.
LPCTSTR WktKeyword(int kind);
// Whether a found kind fits the expected kind or category.
bool WktKindMatches(int expected, int found);

class CWktBase
{
public:
    CWktBase() = default;
    virtual ~CWktBase();
    CWktBase(const CWktBase&) = delete;
    CWktBase& operator=(const CWktBase&) = delete;

    virtual int Parse(CTokenizer& tokenizer);
    virtual bool Write(CTextFile& file);
    virtual CString GetClassName() const;
    virtual bool Validate() const;

    // Parses the next element as a child of the expected kind; on success it is appended to
    // m_children and stored in *member.
    bool ParseChild(int expected, CWktBase** member, CTokenizer& tokenizer);
    template <class T> bool ParseChild(int expected, T*& member, CTokenizer& tokenizer)
    {
        CWktBase* child = member;
        bool ok = ParseChild(expected, &child, tokenizer);
        member = static_cast<T*>(child);
        return ok;
    }
    // The generic writer: keyword, "[", the children separated by ",", "]".
    bool Write(int kind, CTextFile& file);
    int Fail(const CString& message);

    int m_nType = WKT_NOT_SET;
    CPtrList m_children{10};
    CString m_strError;

protected:
    // Steps shared by the composite parsers.
    bool ReadLead(CTokenizer& tokenizer, int kind);
    static void ReadFinal(CTokenizer& tokenizer);
    static int PeekKind(const CTokenizer& tokenizer);
    // Appends a value-built child (ignored when null).
    void Adopt(CWktBase* child);
    int RequiredNull();
};

// The kind of the element that the text begins with: 0-21, WKT_TEXT, WKT_NUMBER or WKT_FAILED.
int WktReadLeadKey(const CString& text);
int WktReadLeadKey(const wchar_t* text, int length);
// A new, unparsed node for the kind (for a category code: the kind found at the head of the
// tokenizer's remaining text), or null.
CWktBase* WktCreateNode(int kind, const CTokenizer& tokenizer);
// Reads a whole text (no spaces) into a tree; null unless the root parsed and is of the expected
// kind. The caller deletes the root.
CWktBase* WktParseText(const CString& text, int expectedKind);
// Writes a text file line with the file's state cleared first.
void WktWriteString(CTextFile& file, const CString& text);
