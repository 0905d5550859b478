// The attribute table of a MIF/MID layer: the MID file beside the MIF file, one line per object.
// The table indexes the start of every line once (reading the file in large blocks) and reads a
// record back by its line number. Values are separated by the MIF header's delimiter; a value in
// double quotes may hold the delimiter, and a doubled quote inside it stands for one quote.
#pragma once

#include "basemap/CBasemapAttrTable.h"

#include "core/CFile.h"

#include <cstdint>
#include <vector>

// Column type codes of the MIF header.
enum MID_COLUMN_TYPE
{
    MID_SMALLINT = 0,
    MID_INTEGER = 1,
    MID_FLOAT = 2,
    MID_DATE = 3,
    MID_LOGICAL = 4,
    MID_CHAR = 5,
    MID_DECIMAL = 6
};

class CMidColumn
{
public:
    CString m_strName;
    int32_t m_nType = MID_CHAR;
};

class CMidTable : public CBasemapAttrTable
{
public:
    CMidTable() = default;
    ~CMidTable() override;

    // True when there is at least one column and one indexed line.
    bool SetUpFields(const CString& name) override;
    bool LoadRecord(uint32_t record) override;
    bool HasTable() override { return m_nColumnCount > 0 && m_nRecordCount > 0; }
    // Reads the value into out without changing the current record.
    bool ReadLabelValue(CString& out, uint32_t record, const CString& fieldName) override;
    // The values stay as indexed until the next OpenAndIndex.
    bool GetLabelStamp(uint64_t& stamp) override { return KeptLabelStamp(stamp); }

    // The column type code of an upper-cased MIF column type, -1 when it is not accepted.
    static int ColumnTypeFromText(const CString& upperType);
    // The table field type of a column type code.
    static int FieldTypeOfColumn(int columnType);
    // Splits one MID line into values (see the header comment); false when fewer than count
    // values stand on the line (the values before stay in out).
    static bool SplitLine(const CString& line, wchar_t delimiter, int count, std::vector<CString>& out);

    void AddColumn(const CString& name, int type);
    // Sets the field names and types from the columns.
    void SetFieldsFromColumns();
    // Opens the MID file and indexes its lines; false when it cannot be opened.
    bool OpenAndIndex(const CString& midPath);

    int32_t GetRecordCountValue() const { return m_nRecordCount; }
    const std::vector<CMidColumn>& GetColumns() const { return m_Columns; }

    CString m_strDelimiter = L"\t";
    int32_t m_nColumnCount = 0;

private:
    bool ReadLine(uint32_t record, CString& line);
    void FreeCurrent();

    CFile m_File;
    int32_t m_nRecordCount = 0;
    std::vector<CMidColumn> m_Columns;
    std::vector<uint32_t> m_LineIndex;
};
