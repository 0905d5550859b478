/*
 * Translates one field of a dBASE table between its in-memory members and the 32-byte descriptor
 * stored in the table's header. Reading collects the whole block and hands it to Parse; writing
 * has Serialize fill a block and sends it out in one piece. The position within a record is not
 * part of the translation, so whoever reads descriptors sets it separately.
 */
#include "shape/CDbfFieldDescriptorEx.h"

#include "core/CFile.h"
#include "core/CodePage.h"

#include <cstring>

namespace
{
constexpr UINT kFieldDescriptorSize = 32;
}

char CDbfFieldDescriptorEx::TypeLetter(DBF_FIELD_TYPE type)
{
    switch (type)
    {
    case DBF_FIELD_LOGICAL:
        return 'L';
    case DBF_FIELD_CHARACTER:
        return 'C';
    case DBF_FIELD_NUMERIC:
        return 'N';
    case DBF_FIELD_DATE:
        return 'D';
    case DBF_FIELD_FLOAT:
        return 'F';
    default:
        return 0;
    }
}

DBF_FIELD_TYPE CDbfFieldDescriptorEx::TypeFromLetter(char letter)
{
    switch (letter)
    {
    case 'L':
        return DBF_FIELD_LOGICAL;
    case 'C':
        return DBF_FIELD_CHARACTER;
    case 'N':
        return DBF_FIELD_NUMERIC;
    case 'D':
        return DBF_FIELD_DATE;
    case 'F':
        return DBF_FIELD_FLOAT;
    default:
        return DBF_FIELD_UNKNOWN;
    }
}

void CDbfFieldDescriptorEx::Parse(const BYTE* bytes)
{
    // The name runs up to the first zero byte within bytes 0-10; byte 11 is the type letter.
    size_t nameLength = 0;
    while (nameLength < 11 && bytes[nameLength] != 0)
        ++nameLength;
    m_strName =
        CString(CodePage::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), nameLength)));
    m_nType = TypeFromLetter(static_cast<char>(bytes[11]));
    m_nLength = bytes[16];
    m_nDecimalCount = bytes[17];
}

bool CDbfFieldDescriptorEx::Read(CFile& file)
{
    BYTE bytes[kFieldDescriptorSize];
    try
    {
        UINT total = 0;
        // A read may deliver fewer bytes than asked for, so the rest is requested until the block
        // is full. Parse runs only after that, which leaves the members untouched on failure.
        while (total < kFieldDescriptorSize)
        {
            UINT got = file.Read(bytes + total, kFieldDescriptorSize - total);
            if (got == 0)
                return false;
            total += got;
        }
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    Parse(bytes);
    return true;
}

void CDbfFieldDescriptorEx::Serialize(BYTE* bytes) const
{
    std::memset(bytes, 0, kFieldDescriptorSize);
    // At most the first 10 characters of the name, then zero bytes.
    std::string name = CodePage::WideToAnsi(m_strName.Str().substr(0, 10));
    // The byte count is capped again after conversion, so byte 10 stays zero and ends the name.
    std::memcpy(bytes, name.data(), name.size() < 10 ? name.size() : 10);
    bytes[11] = static_cast<BYTE>(TypeLetter(m_nType));
    // Callers keep the width within 0-255: only the low byte is stored, so 300 would become 44.
    bytes[16] = static_cast<BYTE>(m_nLength);
    bytes[17] = static_cast<BYTE>(m_nDecimalCount);
}

int CDbfFieldDescriptorEx::Write(CFile& file) const
{
    BYTE bytes[kFieldDescriptorSize];
    Serialize(bytes);
    try
    {
        file.Write(bytes, kFieldDescriptorSize);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return -1;
    }
    return static_cast<int>(kFieldDescriptorSize);
}
