// An attribute table whose records are kept whole in memory: a list of name/value pairs per
// element number, as the UDF driver gathers them from the project file (the DGN driver's table
// has the same shape and stays empty). The fields are the distinct pair names, "SUBMENU" left out.
#pragma once

#include "basemap/CBasemapAttrTable.h"

#include <cstdint>
#include <map>
#include <vector>

class CPairListAttrTable : public CBasemapAttrTable
{
public:
    CPairListAttrTable() = default;
    ~CPairListAttrTable() override;

    // The names of every stored list, trimmed, first occurrence kept, "SUBMENU" (any case) left
    // out, all of type text.
    bool SetUpFields(const CString& name) override;
    // The value of the first pair of the record's list whose name equals the field name exactly;
    // the current record is not touched.
    bool FormatValue(CString& out, uint32_t record, const CString& fieldName) override;
    bool LoadRecord(uint32_t record) override;
    bool HasTable() override { return !m_FieldNames.IsEmpty(); }

    // Stores the pairs under an element number (taking them over); a later list replaces the
    // earlier one.
    void SetFeatureValues(uint32_t record, std::vector<CBasemapAttrValue*>&& pairs);
    size_t GetStoredCount() const { return m_Records.size(); }

private:
    void FreeList(std::vector<CBasemapAttrValue*>& pairs);
    std::map<uint32_t, std::vector<CBasemapAttrValue*>> m_Records;
};
