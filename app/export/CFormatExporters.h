// The format exporters: delimited text, PDR text, CR5 point file, DXF release 12 drawing and
// ESRI shapefile with its index and dBASE table. Each writes only bytes; the export loops, the
// naming and the counts are CExporter's.
#pragma once

#include "export/CExporter.h"

#include <string>

// Delimited text: one line per logged point. Values that hold the delimiter, a quote or a line
// break are quoted CSV-style (inner quotes doubled), so that columns never shift.
class CTxtExporter : public CExporter
{
public:
    explicit CTxtExporter(IExportShell& shell);
    void SetOptions(bool featureNames, bool featureNumbers, bool pointNames, bool pointNumbers, bool gps,
                    bool attributes, bool header, bool footer, const CString& delimiter);
    bool WriteHeader(CUdfFeatureRecord* feature, CExportFile* file) override;
    int WriteFeature(CUdfFeatureRecord* feature, CExportFile* file) override;
    bool EndFile(CExportFile* file) override;
    // The value as written into a column.
    CString Quote(const CString& value) const;

    bool m_bFeatureNames = false, m_bFeatureNumbers = false, m_bPointNames = false, m_bPointNumbers = false;
    bool m_bGps = false, m_bAttributes = false, m_bHeader = false, m_bFooter = false;
    CString m_strDelimiter = L",";
    bool m_bOneHeaderPerFile = true;
    bool m_bHeaderWritten = false;
};

// PDR text: a block of labelled lines per logged point.
class CPdrExporter : public CExporter
{
public:
    explicit CPdrExporter(IExportShell& shell);
    // Positions are written as latitude and longitude whatever the coordinate format.
    bool WritesGeographic() const override { return true; }
    bool WriteHeader(CUdfFeatureRecord*, CExportFile*) override { return true; }
    int WriteFeature(CUdfFeatureRecord* feature, CExportFile* file) override;
    bool EndFile(CExportFile*) override { return true; }
    // The "D M S.ss" text of a latitude (signed, southern negative) or of a longitude (positive
    // west) in degrees.
    static CString LatitudeText(double degrees);
    static CString LongitudeText(double degrees);
};

// CR5 point file: a 38-byte header and 45-byte records.
class CCr5Exporter : public CExporter
{
public:
    explicit CCr5Exporter(IExportShell& shell);
    bool BeginFile(CExportFile* file) override;
    int WriteFeature(CUdfFeatureRecord* feature, CExportFile* file) override;
    bool Finish(CExportFile* file) override;
};

// DXF release 12 drawing.
class CDxfExporter : public CExporter
{
public:
    explicit CDxfExporter(IExportShell& shell);
    void SetOptions(bool attributes, bool elevations, bool annotation, bool pnezd, double textHeight);
    bool UsesFeatureLayouts() const override { return true; }
    bool UsesExtents() const override { return true; }
    bool BeginFile(CExportFile* file) override;
    int WriteFeature(CUdfFeatureRecord* feature, CExportFile* file) override;
    bool EndFile(CExportFile* file) override;
    // Layer and block name of a layout name: at most 31 characters of A-Z, 0-9, "$", "-", "_".
    static CString LayerName(const CString& layoutName);
    static CString TagName(const CString& attributeName);

    bool m_bAttributes = true;
    bool m_bElevations = true;
    double m_dTextHeight = 1.0;
    bool m_bAnnotation = false;
    bool m_bPnezd = false;

private:
    std::string P(double x, double y, double z) const;
    // A distance of the drawing (the rows of attribute labels below their point, the margin of
    // the extents) given in grid units; in a latitude/longitude drawing the same number of metres
    // on the ground in degrees, so that labels stay beside their points instead of degrees away.
    double Spacing(double units) const;
    // The unique layer name of each layout (names that collide after cutting and replacing get
    // "_1", "_2", ...).
    std::vector<CString> m_LayerNames;
};

// ESRI shapefile (.SHP, .SHX) with a dBASE III table (.DBF).
class CShpExporter : public CExporter
{
public:
    explicit CShpExporter(IExportShell& shell);
    ~CShpExporter() override;
    void SetOptions(bool endPointNames, bool pointNames, bool pointNumbers, bool featureNumbers, bool shape3D,
                    bool timeDate, bool status, bool underscores, bool positions);
    bool IsPointKind(int) const override { return true; }
    bool WritesHeaderPerFeature() const override { return true; }
    bool GroupsByKind() const override { return true; }
    bool OpenFile(const CString& path) override;
    void CloseFile() override;
    void AbortFile() override;
    bool PrepareFile(const std::vector<CUdfFeatureRecord*>& features) override;
    bool BeginFile(CExportFile* file) override;
    bool WriteHeader(CUdfFeatureRecord* feature, CExportFile* file) override;
    int WriteFeature(CUdfFeatureRecord* feature, CExportFile* file) override;
    bool Finish(CExportFile* file) override;
    // Whether a ring of (x, y) points runs clockwise (the orientation test of the writer).
    static bool IsClockwise(const std::vector<double>& xy);

    bool m_bEndPointNames = false, m_bPointNames = false, m_bPointNumbers = false, m_bFeatureNumbers = false;
    bool m_bTimeDate = false, m_bStatus = false, m_bPositions = false, m_bUnderscores = false;
    bool m_bSourceFlags = true, m_b3D = false;

private:
    struct Field
    {
        std::string name; // 8-bit, unique, at most 10 bytes
        char type;
        int width;
        int decimals;
    };
    bool DefineFields(CUdfFeatureRecord* feature);
    void AddField(const CString& name, char type, int width, int decimals);
    // The table values of a feature in field order, as 8-bit text.
    void RecordValues(CUdfFeatureRecord* feature, std::vector<std::string>& values);
    bool WriteTableRecord(CUdfFeatureRecord* feature);
    void WriteMainHeader(CExportFile* file, std::int32_t lengthWords);

    std::unique_ptr<CExportFile> m_pIndex;
    std::unique_ptr<CExportFile> m_pTable;
    int m_nRecordCount = 0;
    std::int64_t m_nMainLength = 100;
    int m_nShapeType = 0;
    bool m_bReverse = false;
    int m_nFillers = 0;
    bool m_bFieldsDefined = false;
    int m_nRecordLength = 0;
    std::vector<Field> m_Fields;
    // The decimals of the number field of each attribute index among the features of the current
    // file (PrepareFile), and the decimals a number attribute is written with.
    std::vector<int> m_NumberDecimals;
    int NumberDecimals(size_t index, int decimals) const;
    // The widest value of each field among the features of the current file (PrepareFile).
    std::vector<size_t> m_ValueWidths;
    double m_dLowZ = 0.0, m_dHighZ = 0.0;
    bool m_bHaveZ = false;
    CBoundingBox m_FileExtents;
    std::vector<double> m_Work; // x, y of the current record's points
    struct XYZ
    {
        double x, y, z;
    };
    // The converted points of the feature whose record header was written last.
    std::vector<XYZ> m_Converted;
    const CUdfFeatureRecord* m_pConvertedFeature = nullptr;
    // How many of the converted points make the shape: an area whose last point repeats its
    // first is already closed, and that last point is the closing point the writer adds.
    size_t ShapePointCount(const CUdfFeatureRecord* feature) const;
};
