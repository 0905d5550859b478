// The shapefile driver: a shapefile set read through orvashape, one basemap element per record
// (element n is record n - 1), and its attribute table over the set's dBASE table, the only basemap
// table whose values can be edited.
#pragma once

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFile.h"

#include <cstdint>
#include <memory>
#include <vector>

class CShapeCoordRecord;
class CShapefileObject;

class CShpAttrTable : public CBasemapAttrTable
{
public:
    CShpAttrTable() = default;
    ~CShpAttrTable() override;

    bool SetUpFields(const CString& name) override;
    bool GetValueString(CString& out, uint32_t record, int fieldIndex) override;
    bool ReadFieldBytes(int fieldIndex, uint32_t first, uint32_t last, FieldBytesReader reader,
                        void* context) override;
    bool FormatValue(CString& out, uint32_t record, const CString& fieldName) override;
    bool LoadRecord(uint32_t record) override;
    bool IsEditable() override;
    bool SetValue(uint32_t record, const CString& fieldName, const CString& value) override;
    int GetFieldWidth(const CString& fieldName) override;
    int GetFieldDecimals(const CString& fieldName) override;
    int GetFieldType(const CString& fieldName) override;
    int GetFieldIndex(const CString& fieldName) override;
    bool HasTable() override;
    bool GetRecordCount(int32_t& count) override;
    // FormatValue's answer under the table's lock; it neither touches the current record nor
    // leaves the table's file position anywhere another operation relies on. The values of the
    // label field are read for every record in one pass and kept while the field, the number of
    // records and the values written through the table stay the same, so that a labelled pass
    // does not read the table once per label.
    bool ReadLabelValue(CString& out, uint32_t record, const CString& fieldName) override;
    // Changes with every value written through the table, every set-up of the fields, another set
    // and another number of records in the dBASE table.
    bool GetLabelStamp(uint64_t& stamp) override;

    void SetShapefile(CShapefileObject* shapefile)
    {
        m_pShapefile = shapefile;
        ForgetLabelValues();
    }
    CShapefileObject* GetShapefile() const { return m_pShapefile; }

private:
    bool HasOpenTable() const;
    void FreeCurrentRecord();
    void ReadLabelValues(const CString& fieldName, DWORD count);
    void ForgetLabelValues();
    CShapefileObject* m_pShapefile = nullptr; // owned

    // The kept label values: FormatValue's result for each record (found, and the text).
    struct LabelValues
    {
        CString field;
        DWORD count = 0;
        std::vector<CString> text;
        std::vector<char> found;
    };
    std::unique_ptr<LabelValues> m_LabelValues;
    DWORD m_StampedCount = 0;
};

class CShpBasemapFile : public CBasemapFile
{
public:
    explicit CShpBasemapFile(bool styled);
    ~CShpBasemapFile() override;

    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".SHP"; }
    int GetProgress() override;
    CString GetTypeName() override;
    int GetFeatureKind() override;
    bool CanEditAttributes() override;

    // Builds the element of one record (null for a shape type the driver does not handle).
    CBasemapElement* MakeElement(const CShapeCoordRecord& record) const;

    CShapefileObject* m_pShapefile = nullptr; // owned by the attribute table
    uint32_t m_nRecordCount = 0;
    uint32_t m_nNextRecord = 0;
    bool m_bStyled = false;

private:
    // The record read last; kept so that its storage serves every record of the load.
    std::unique_ptr<CShapeCoordRecord> m_pRecord;
};
