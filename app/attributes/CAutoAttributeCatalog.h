// The 30 automatic attribute names: an attribute definition whose name is one of them gets its
// value from the program (position, time, GPS quality and DOP, laser shot, geometry of the
// feature). The catalogue computes a value when a feature starts, recomputes the geometry and
// method values when the points change, and converts values to and from the text the entry
// form shows.
#pragma once

#include "core/CString.h"
#include "core/Time.h"

#include <cstdint>
#include <memory>

class CUdfAttributeRecord;
class CUdfFeatureRecord;
class CUdfPointRecord;
class CUdfFile;

// The logging inputs the catalogue reads: the last GPS fix of the main view, the active
// averaging control, the pending laser shot, the clock and the project file. The program
// supplies one bound to its view and document; tests supply their own.
class IAutoAttributeSources
{
public:
    virtual ~IAutoAttributeSources() = default;
    // Whether there is an active view with a last GPS fix to read.
    virtual bool HasActiveView() { return false; }
    virtual double GetLastHdop() { return 0.0; }
    virtual double GetLastVdop() { return 0.0; }
    virtual double GetLastPdop() { return 0.0; }
    virtual double GetLastSnr() { return 0.0; }
    virtual double GetLastSatellitesSeen() { return 0.0; }
    virtual double GetLastSatellitesUsed() { return 0.0; }
    // The active averaging control: epochs averaged (0 without a control) and the receiver's UTC
    // seconds of the day of its last epoch.
    virtual int GetAveragingEpochCount() { return 0; }
    virtual double GetAveragingLastEpochSeconds() { return 0.0; }
    // The pending laser shot: false when none was taken for the point being logged.
    virtual bool GetPendingLaserShot(double& slopeDistance, double& horizontalAngle, double& inclination)
    {
        (void)slopeDistance, (void)horizontalAngle, (void)inclination;
        return false;
    }
    virtual CTime GetCurrentTime() { return CTime::GetCurrentTime(); }
    virtual int GetCurrentGpsWeek();
    // The open project file, or null when nothing is written.
    virtual CUdfFile* GetProjectFile() { return nullptr; }
};

enum AUTO_ATTRIBUTE_ID
{
    AUTO_ELEVATION = 0,
    AUTO_DMS_LAT,
    AUTO_DMS_LONG,
    AUTO_DD_LAT,
    AUTO_DD_LONG,
    AUTO_RMS,
    AUTO_NUM_AVERAGED,
    AUTO_FEAT_NAME,
    AUTO_FEAT_TIME,
    AUTO_FEAT_METHOD,
    AUTO_AZIMUTH,
    AUTO_SLOPE_DIST,
    AUTO_VERT_ANGLE,
    AUTO_BEARING,
    AUTO_H_OFFSET,
    AUTO_VDOP,
    AUTO_HDOP,
    AUTO_PDOP,
    AUTO_SNR,
    AUTO_NUM_OF_EPOCH,
    AUTO_SAT_SEEN,
    AUTO_SAT_USED,
    AUTO_GPS_TIME,
    AUTO_GPS_WEEK,
    AUTO_FEAT_AREA,
    AUTO_FEAT_PERIM,
    AUTO_FEAT_LENGTH,
    AUTO_FEAT_CUM_HEIGHT,
    AUTO_FEAT_3D_LENGTH,
    AUTO_FEAT_3D_PERIM,
    AUTO_COUNT
};

class CAutoAttributeCatalog
{
public:
    // Sources null: no view, no averaging, no laser shot, nothing written.
    explicit CAutoAttributeCatalog(IAutoAttributeSources* sources = nullptr);
    ~CAutoAttributeCatalog();
    CAutoAttributeCatalog(const CAutoAttributeCatalog&) = delete;
    CAutoAttributeCatalog& operator=(const CAutoAttributeCatalog&) = delete;

    static bool IsAutomaticName(const CString& name);
    static int GetId(const CString& name);
    static int GetValueType(const CString& name);
    static bool IsValidForFeatureKind(int featureKind, int id);
    static int GetDefaultDecimals(const CString& name);
    static CString GetName(int id);
    // The text of a signal quality code 0-9 ("FeatMethod"); empty above.
    static CString GetQualityText(int code);

    // The status an automatic value is appended and rewritten with (values changed).
    static constexpr DWORD kStatus = 0x820;

    // Fills a value record of a new feature from its first logged position (latitude and
    // longitude in radians, height in metres).
    void FillValue(CUdfAttributeRecord* record, CUdfFeatureRecord* feature, double latitude, double longitude,
                   double height, double deviation, int averaged, int quality, double bearing);
    // FillValue, then appends the record to the project file.
    void ComputeValue(CUdfAttributeRecord* record, CUdfFeatureRecord* feature, double latitude,
                      double longitude, double height, double deviation, int averaged, int quality,
                      double bearing);
    // Recomputes "FeatMethod" (only with a point) and the geometry values of the feature, and
    // rewrites the geometry values in the project file. The geometry values are the feature
    // record's measures (project/FeatureMeasures.h): a point the grid cannot take is left out of
    // the values measured on the grid, as the record leaves it out.
    void UpdateFeatureValues(CUdfFeatureRecord* feature, CUdfPointRecord* point);
    // Display text of an automatic value; bare for editing (no grouping, no unit suffix).
    CString FormatValue(const CUdfAttributeRecord* record, bool bare) const;
    // The number to store for edited text of an automatic attribute.
    double ParseValue(const CString& text, const CString& attributeName) const;

    void SetSources(IAutoAttributeSources* sources) { m_pSources = sources; }

private:
    struct RunningGeometry;
    // The measures of the feature: kept up from the ones of last time when its points still
    // begin with the ones measured then, else measured from all of its points.
    const class CFeatureMeasures& MeasureFeature(const CUdfFeatureRecord* feature);
    // Rewrites the stored copy of a recomputed value in place: the first copy from the start of
    // the file, where it was found the time before when that still holds.
    void RewriteStoredValue(CUdfFile& file, CUdfAttributeRecord* record);

    IAutoAttributeSources* m_pSources;
    // The sums over the vertices of the feature measured last (the one being logged), extended
    // by the vertices appended since.
    std::unique_ptr<RunningGeometry> m_pRunning;
};
