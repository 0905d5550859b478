// Writes the logged features of one feature type to a MIF/MID pair: one MIF object and one MID
// line per feature, coordinates as longitude and latitude in decimal degrees, the chosen
// attribute values and, on request, logging properties as extra columns.
//
// Values are written by column: each column's value is looked up by its attribute name, a
// missing one is empty (0 in a float column), and text values stand in double quotes with inner
// quotes doubled. Both files are single-byte text (Windows-1252), the form the MID reader reads.
// A point feature without any point is not exported (neither object nor MID line).
#pragma once

#include "core/CFile.h"
#include "core/CString.h"

#include <string>
#include <vector>

class COrvaFieldDoc;
class CUdfFeatureRecord;

class CMifExporter
{
public:
    CMifExporter() = default;
    CMifExporter(const CMifExporter&) = delete;
    CMifExporter& operator=(const CMifExporter&) = delete;
    virtual ~CMifExporter();

    // Writes the features named typeName of the document (the active one when null). False on an
    // empty path, a path whose extension is not ".MIF" (any case), a file that cannot be created
    // and a write that fails; both files are closed in every case.
    bool Export(const CString& path, const CString& typeName, const std::vector<CString>& attributeNames,
                COrvaFieldDoc* doc = nullptr);

    // The MID path of a MIF path: its extension replaced, in the extension's own case; empty when
    // the path does not end in ".MIF".
    static CString MidPathOf(const CString& mifPath);
    // The column name of an attribute: space, "-", tab, "/" and ":" become "_".
    static CString SafeName(const CString& name);
    // A char value as written: in double quotes, inner quotes doubled, line ends as spaces.
    static CString QuoteValue(const CString& value);

    bool m_bFeatureId = false;
    bool m_bFeatureName = false;
    bool m_bPointName = false;
    bool m_bLoggingTime = false;
    bool m_bLoggingStatus = false;
    bool m_bRmsError = false;
    bool m_bElevation = false;
    bool m_bPointId = false;
    CString m_strTypeName;

private:
    struct Column
    {
        CString attribute; // the attribute name (empty for a property)
        int property = -1; // the property index for property columns
        bool isFloat = false;
    };

    void WriteLine(CFile& file, const CString& text);
    void WriteColumns(COrvaFieldDoc& doc, const CUdfFeatureRecord& first, const std::vector<CString>& names);
    void WriteGeometry(const CUdfFeatureRecord& feature);
    void WriteRecord(const CUdfFeatureRecord& feature);
    bool PropertyApplies(int property, bool point) const;
    void CloseFiles();

    CFile m_MifFile;
    CFile m_MidFile;
    std::vector<Column> m_Columns;
};
