/*
 * Indexes a MID file once and then reads single records back from disk on demand. The MIF reader
 * sets the delimiter and column count, adds the columns and calls OpenAndIndex, which leaves the
 * file open and fills m_LineIndex with line starts. LoadRecord and ReadLabelValue both go through
 * ReadLine and SplitLine; the first keeps the values as the current record, the second hands out
 * one of them. These three public methods take the same lock, because they share the file position
 * and the index.
 */
#include "basemap/CMidTable.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{
const UINT kBlock = 256 * 1024;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}
} // namespace

CMidTable::~CMidTable()
{
    FreeCurrent();
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
}

// The pairs are made with new in LoadRecord and belong to the table, so they are deleted before
// the list is cleared.
void CMidTable::FreeCurrent()
{
    for (CBasemapAttrValue* pair : m_CurrentRecord)
        delete pair;
    m_CurrentRecord.clear();
}

// The plain names must match whole, while CHAR and DECIMAL are searched for because a width may
// follow them: "CHAR(20)" gives MID_CHAR. The text must already be in upper case.
int CMidTable::ColumnTypeFromText(const CString& upper)
{
    if (upper == L"SMALLINT")
        return MID_SMALLINT;
    if (upper == L"INTEGER")
        return MID_INTEGER;
    if (upper == L"FLOAT")
        return MID_FLOAT;
    if (upper == L"DATE")
        return MID_DATE;
    if (upper == L"LOGICAL")
        return MID_LOGICAL;
    if (upper.Find(L"CHAR") >= 0)
        return MID_CHAR;
    if (upper.Find(L"DECIMAL") >= 0)
        return MID_DECIMAL;
    return -1;
}

int CMidTable::FieldTypeOfColumn(int type)
{
    switch (type)
    {
    case MID_DATE:
        return BM_FIELD_DATE;
    case MID_LOGICAL:
        return BM_FIELD_LOGICAL;
    case MID_CHAR:
        return BM_FIELD_TEXT;
    default:
        return BM_FIELD_NUMERIC;
    }
}

void CMidTable::AddColumn(const CString& name, int type)
{
    CMidColumn column;
    column.m_strName = name;
    column.m_nType = type;
    m_Columns.push_back(column);
}

void CMidTable::SetFieldsFromColumns()
{
    m_FieldNames.RemoveAll();
    m_FieldTypes.clear();
    for (const CMidColumn& column : m_Columns)
    {
        m_FieldNames.Add(column.m_strName);
        m_FieldTypes.push_back(FieldTypeOfColumn(column.m_nType));
    }
}

bool CMidTable::OpenAndIndex(const CString& midPath)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_LabelStamp = 0;
    if (!m_File.Open(midPath, CFile::shareDenyWrite))
        return false;
    m_LineIndex.assign(1, 0u);
    // Room for lines of 32 bytes on average, so that the index seldom moves while it grows.
    m_LineIndex.reserve(static_cast<size_t>(std::min<ULONGLONG>(m_File.GetLength(), 1ull << 32) / 32 + 1));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]);
    uint32_t position = 0;
    // Lives outside the read loop, so that a CR at the end of one block still pairs with an LF at
    // the start of the next.
    bool afterCr = false;
    try
    {
        for (;;)
        {
            const UINT got = m_File.Read(buffer.get(), kBlock);
            if (got == 0)
                break;
            UINT i = 0;
            while (i < got)
            {
                // Eight bytes at a time up to the first byte below 14 (a line end may be one).
                if (i + 8 <= got)
                {
                    uint64_t word;
                    std::memcpy(&word, buffer.get() + i, sizeof word);
                    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
                    // A byte below 14 borrows when 14 is taken from it and gets its high bit set;
                    // ~word masks out bytes of 128 and above. The borrow can mark later bytes
                    // wrongly, so only the lowest mark is used. With "AB\r" in front that mark is
                    // bit 23, and 23 / 8 gives 2 bytes of text.
                    const uint64_t low = (word - ones * 14) & ~word & highs;
                    if (low == 0)
                    {
                        afterCr = false;
                        i += 8;
                        continue;
                    }
                    const UINT text = static_cast<UINT>(__builtin_ctzll(low)) / 8;
                    // With no text before the marked byte the flag must stay, since that byte may
                    // be the LF of a CR LF pair.
                    if (text > 0)
                    {
                        afterCr = false;
                        i += text;
                    }
                }
                const unsigned char c = buffer[i++];
                if (c == '\r')
                {
                    m_LineIndex.push_back(position + i);
                    afterCr = true;
                }
                else if (c == '\n')
                {
                    // The CR has already made the entry; moving it past the LF keeps CR LF one
                    // line end instead of two.
                    if (afterCr)
                        m_LineIndex.back() = position + i;
                    else
                        m_LineIndex.push_back(position + i);
                    afterCr = false;
                }
                else
                    afterCr = false;
            }
            position += got;
        }
    }
    catch (CException* e)
    {
        // A read error ends the indexing, and the lines found up to then stay in the index.
        e->Delete();
    }
    // Every line end starts a new entry: the count of line ends is the record count.
    m_nRecordCount = static_cast<int32_t>(m_LineIndex.size() - 1);
    return true;
}

bool CMidTable::SetUpFields(const CString& /*name: the columns are those of the file already read*/)
{
    return m_nColumnCount >= 1 && m_nRecordCount >= 1;
}

// Record numbers count from 1. A last line without a line end can be read too, though
// m_nRecordCount does not count it. The callers hold the lock and catch what the file throws.
bool CMidTable::ReadLine(uint32_t record, CString& line)
{
    line.Empty();
    if (record < 1 || record > m_LineIndex.size() || m_File.m_hFile == CFile::hFileNull)
        return false;
    m_File.Seek(m_LineIndex[record - 1], CFile::begin);
    unsigned char chunk[4096];
    std::wstring text;
    for (;;)
    {
        const UINT got = m_File.Read(chunk, sizeof chunk);
        UINT i = 0;
        // 8-bit text in the device's code page (Windows-1252), as the MIF part is read.
        for (; i < got && chunk[i] != '\r' && chunk[i] != '\n'; ++i)
            text.push_back(CodePage::AnsiToWide(chunk[i]));
        if (i < got || got < sizeof chunk)
            break;
    }
    line = CString(std::move(text));
    return true;
}

// Each pass takes one value and moves past its delimiter. With a comma and two columns, "a,b",5
// gives a,b and 5, while x, gives x alone and returns false.
bool CMidTable::SplitLine(const CString& line, wchar_t delimiter, int count, std::vector<CString>& out)
{
    out.clear();
    const int length = line.GetLength();
    int at = 0;
    for (int column = 0; column < count; ++column)
    {
        // No text left: there is no further value (a trailing delimiter ends the values).
        if (at >= length)
            return false;
        int start = at;
        // The delimiter is not skipped even when it is a blank itself: with tabs between the
        // values, a tab here marks an empty value.
        while (start < length && IsBlank(line[start]) && line[start] != delimiter)
            ++start;
        CString value;
        if (start < length && line[start] == L'"')
        {
            // A quoted value runs to its closing quote; a doubled quote is one quote.
            int i = start + 1;
            bool closed = false;
            std::wstring text;
            while (i < length)
            {
                const wchar_t c = line[i];
                if (c == L'"')
                {
                    if (i + 1 < length && line[i + 1] == L'"')
                    {
                        text.push_back(L'"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text.push_back(c);
                ++i;
            }
            if (closed)
            {
                int next = line.Find(delimiter, i);
                value = CString(std::move(text));
                at = next < 0 ? length : next + 1;
                out.push_back(value);
                continue;
            }
            // No closing quote: the value is read as plain text.
        }
        int next = line.Find(delimiter, at);
        value = next < 0 ? line.Mid(at) : line.Mid(at, next - at);
        at = next < 0 ? length : next + 1;
        value.Trim();
        // A lone quote at either end is removed, so "abc without a closing quote gives abc.
        if (!value.IsEmpty() && value[0] == L'"')
            value.Delete(0);
        if (!value.IsEmpty() && value[value.GetLength() - 1] == L'"')
            value.Delete(value.GetLength() - 1);
        out.push_back(value);
    }
    return true;
}

bool CMidTable::LoadRecord(uint32_t record)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Cleared first, so that after a failure no record counts as current, even when a short line
    // leaves its first values in m_CurrentRecord.
    m_nCurrentRecord = 0;
    FreeCurrent();
    CString line;
    std::vector<CString> values;
    bool complete = false;
    try
    {
        if (!ReadLine(record, line))
            return false;
        complete = SplitLine(line, m_strDelimiter.IsEmpty() ? L'\t' : m_strDelimiter[0],
                             static_cast<int>(m_Columns.size()), values);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    for (size_t i = 0; i < values.size() && i < m_Columns.size(); ++i)
    {
        auto* pair = new CBasemapAttrValue;
        pair->m_strName = m_Columns[i].m_strName;
        pair->m_strValue = values[i];
        m_CurrentRecord.push_back(pair);
    }
    if (!complete)
        return false;
    m_nCurrentRecord = static_cast<int32_t>(record);
    return true;
}

bool CMidTable::ReadLabelValue(CString& out, uint32_t record, const CString& fieldName)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    out.Empty();
    if (fieldName.IsEmpty())
        return false;
    CString line;
    std::vector<CString> values;
    try
    {
        if (!ReadLine(record, line) || !SplitLine(line, m_strDelimiter.IsEmpty() ? L'\t' : m_strDelimiter[0],
                                                  static_cast<int>(m_Columns.size()), values))
            return false;
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    // The split succeeded, so there is one value per column and values[i] exists; of two columns
    // with the same name the first is taken.
    for (size_t i = 0; i < m_Columns.size(); ++i)
        if (m_Columns[i].m_strName == fieldName)
        {
            out = values[i];
            return true;
        }
    return false;
}
