// The description of one field of a dBASE table: name, width, decimal count, position within a
// record and type. The program reads the type member directly, so the members keep this order.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <cstdint>

class CFile;

// Field types of a dBASE table; the letter each one has in a field descriptor is given beside it.
enum DBF_FIELD_TYPE : std::int32_t
{
    DBF_FIELD_LOGICAL = 1,   // 'L'
    DBF_FIELD_CHARACTER = 2, // 'C'
    DBF_FIELD_NUMERIC = 3,   // 'N'
    DBF_FIELD_DATE = 4,      // 'D'
    DBF_FIELD_FLOAT = 5,     // 'F'
    DBF_FIELD_UNKNOWN = 6    // any other letter
};

class CDbfFieldDescriptorEx
{
public:
    CString m_strName;
    LONG m_nLength; // width in bytes within a record
    LONG m_nDecimalCount;
    LONG m_nOffset; // position of the value within a record, after the deletion flag
    DBF_FIELD_TYPE m_nType;

    CDbfFieldDescriptorEx() : m_nLength(0), m_nDecimalCount(0), m_nOffset(0), m_nType(DBF_FIELD_UNKNOWN) {}
    CDbfFieldDescriptorEx(const CDbfFieldDescriptorEx&) = default;
    CDbfFieldDescriptorEx& operator=(const CDbfFieldDescriptorEx&) = default;

    // Reads one 32-byte descriptor at the file position; false on a short read or a file error.
    bool Read(CFile& file);
    // Parses one 32-byte descriptor held in memory, and forms one.
    void Parse(const BYTE* bytes);
    void Serialize(BYTE* bytes) const;
    // Writes one 32-byte descriptor at the file position; 32, or -1 on a file error.
    int Write(CFile& file) const;

    // The descriptor's type letter in the file (0 for an unknown type) and the type of a letter.
    static char TypeLetter(DBF_FIELD_TYPE type);
    static DBF_FIELD_TYPE TypeFromLetter(char letter);
};
