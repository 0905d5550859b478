// Group-code/value pair helpers of the DXF library and its keyword vocabulary.
//
// A DXF drawing in text form is a sequence of pairs, each on two lines: the decimal group code,
// then the value. Every reader of the library (entities, layers, header, blocks, the file) uses
// these helpers to parse codes and numbers and to search for a pair.
#pragma once

#include "core/CString.h"

class CTextFile;

// Keywords compared with, or written to, DXF files. Compared exactly (case-sensitive).
extern const CString DXF_KW_CONTINUOUS; // default line type of a layer
extern const CString DXF_KW_ZERO;       // default layer name; the code line "0"
extern const CString DXF_KW_SECTION;
extern const CString DXF_KW_ENDSEC;
extern const CString DXF_KW_HEADER;
extern const CString DXF_KW_TABLES;
extern const CString DXF_KW_BLOCKS;
extern const CString DXF_KW_ENTITIES;
extern const CString DXF_KW_LAYER; // name of the layer table and keyword of a layer entry
extern const CString DXF_KW_LAYER_ENTRY;
extern const CString DXF_KW_EOF;
extern const CString DXF_KW_TABLE;
extern const CString DXF_KW_ENDTAB;
extern const CString DXF_KW_ENDBLK;
extern const CString DXF_KW_SEQEND;
extern const CString DXF_KW_EXTMAX;
extern const CString DXF_KW_EXTMIN;
extern const CString DXF_KW_LIMMAX;
extern const CString DXF_KW_LIMMIN;
extern const CString DXF_KW_CECOLOR;
extern const CString DXF_KW_ACADVER;
extern const CString DXF_KW_AC1009;
extern const CString DXF_KW_AC1012;
extern const CString DXF_KW_AC1014;
extern const CString DXF_KW_AC1015;
extern const CString DXF_KW_ATTMODE;
extern const CString DXF_KW_HANDLING;
extern const CString DXF_KW_ANGDIR;
extern const CString DXF_KW_ANGBASE;
extern const CString DXF_KW_AUNITS;
extern const CString DXF_KW_AUPREC;
extern const CString DXF_KW_BLOCK;
extern const CString DXF_KW_LINE;
extern const CString DXF_KW_POINT;
extern const CString DXF_KW_SOLID;
extern const CString DXF_KW_CIRCLE;
extern const CString DXF_KW_ARC;
extern const CString DXF_KW_ELLIPSE;
extern const CString DXF_KW_LWPOLYLINE;
extern const CString DXF_KW_MTEXT;
extern const CString DXF_KW_TEXT;
extern const CString DXF_KW_POLYLINE;
extern const CString DXF_KW_VERTEX;
extern const CString DXF_KW_TRACE;
extern const CString DXF_KW_INSERT;
extern const CString DXF_KW_ATTDEF;
extern const CString DXF_KW_ATTRIB;

// Stateless pair helpers. Entities, layers, blocks and the file each embed one; copying copies
// nothing.
class Tools
{
public:
    Tools() = default;
    Tools(const Tools&) {}
    Tools& operator=(const Tools&) { return *this; }

    // Removes white space on both sides; always true.
    static BOOL TrimSpace(CString& str);
    // Parses a base-10 integer as the wide string-to-long conversion does (leading white space,
    // optional sign, stops at the first non-digit, clamps to the 32-bit range). False for the two
    // clamp values and when no digit was read; the value is written in every case.
    static BOOL GetLong(const CString& str, LONG& value);
    // GetLong into a temporary; the int changes only on success.
    static BOOL GetInt(const CString& str, int& value);
    // Parses a real as the wide string-to-double conversion does; the value is written in every
    // case (0.0 when nothing parses). False only when nothing was consumed and the value is 0.0;
    // otherwise `rest` receives the number of characters after the number.
    static BOOL GetDouble(const CString& str, double& value, int& rest);

    // Rewinds and reads pairs until one has exactly this code and (trimmed) value; the file is
    // then just after that value line. False at the end of the file.
    BOOL SeekPairInFile(CTextFile& file, int code, const CString& value);
    // The same search from the current position; also stops (false) at 0/"EOF".
    BOOL SeekPairCurrentPos(CTextFile& file, int code, const CString& value);
    // As above and, when stopValue is not empty, also stops (false) at stopCode/stopValue.
    BOOL SeekPairCurrentPos(CTextFile& file, int code, const CString& value, int stopCode,
                            const CString& stopValue);

    // Fast forms on raw text used by the readers (same rules as the CString forms).
    static BOOL ParseLong(LPCTSTR text, LONG& value);
    static BOOL ParseDouble(LPCTSTR text, double& value, int* rest);
};
