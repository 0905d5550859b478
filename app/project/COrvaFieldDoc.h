// The project document: owns the open project file and the model of logged data read from it
// (features with their points, attribute values and end records; GPS quality and other blob
// records; links between features), gives out feature and point ids, appends what is logged,
// makes the edits and their undo, keeps the project header and the side files, and raises every
// update hint of the program.
#pragma once

#include "core/CString.h"
#include "core/Time.h"
#include "geometry/CBoundingBox.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureChange.h"
#include "project/CFeatureFilter.h"
#include "project/CLogFeature.h"
#include "project/CPointTagStore.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/ProjectBackup.h"
#include "ui/DocView.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CFeatureType;
class CLaserShot;
class CPolyline;
class IProjectMapControl;
class CUdfRecord;

// Update hints (the numbers are fixed: every listener compares them).
enum ORVA_HINT : UINT
{
    HINT_SETTINGS_APPLIED = 3,
    HINT_PROJECT_OPENED = 9,
    HINT_SIDE_DATA_CHANGED = 10,
    HINT_COORDSYS_CHANGED = 11,
    HINT_GPS_DATA = 12,
    HINT_RAW_TEXT = 13,
    HINT_GPS_LOST = 14,
    HINT_FEATURE_CHANGING = 15,
    HINT_FEATURE_CHANGED = 16,
    HINT_POINT_ADDED = 17,
    HINT_REDRAW = 18,
    HINT_DIALOGS_CLOSED = 19,
    HINT_BASEMAP_PASS = 20,
    HINT_RASTER_PASS = 21,
    HINT_LAYERS_CHANGED = 22,
    HINT_RAW_MEASUREMENTS = 23,
    HINT_EPHEMERIS = 24,
    HINT_LASER_SHOT = 25,
    HINT_LOG_DIALOG_OPENED = 26,
    HINT_LOG_DIALOG_CLOSED = 27,
    HINT_LISTENER_SETTINGS = 29,
    HINT_BINARY_MESSAGE = 30,
    HINT_INTERVAL_POINT = 33,
    HINT_THEME_CHANGED = 34,
    HINT_AUTO_ATTRIBUTES = 35
};

// Undo kinds of the last map edit.
enum ORVA_UNDO_KIND : std::uint32_t
{
    UNDO_NONE = 0,
    UNDO_MOVE_VERTEX = 1,
    UNDO_MOVE_FEATURE = 2,
    UNDO_INSERT_VERTEX = 3,
    UNDO_DELETE_VERTEX = 4,
    UNDO_DELETE_FEATURE = 5,
    UNDO_NEW_FEATURE = 6,
    UNDO_MERGE_FEATURES = 7,
    UNDO_SPLIT_AT_VERTEX = 8
};

// What a relocation changes of a point (position, deviation, quality and time), as it was before
// a move: undoing the move puts all of it back, not only the latitude and longitude.
struct CPointObservation
{
    CPointId pointId;
    double latitude = 0.0;  // radians
    double longitude = 0.0; // radians
    double height = 0.0;    // metres
    double stdDev = 0.0;
    int quality = 0;
    std::uint32_t time = 0; // seconds since 1970
    static CPointObservation Of(const CUdfPointRecord& point);
};

// The last map edit that can be undone. The target and the feature point at loaded records, and a
// deletion of one of them clears the record; kinds 4 and 5 keep copies of the deleted point or
// feature, which the record owns. Kind 7 holds copies of the merged sources that the merge
// deleted (owned) and the ids of the features it made: undoing it restores the one and deletes
// the other. Kind 2 names the points that the move reached (none
// named: all of them): a move stopped by a failed write moved only those, and only those move back.
struct CUndoRecord
{
    std::vector<CUdfOwner<CUdfFeatureRecord>> m_MergedSources;
    std::vector<CFeatureId> m_MergedIds;
    std::vector<CPointId> m_MovedPointIds;
    // Kinds 1 and 2: the moved points as they were (when recorded, the undo puts these back).
    std::vector<CPointObservation> m_Former;
    std::uint32_t m_nKind = UNDO_NONE;
    double m_dLonOffset = 0.0;
    double m_dLatOffset = 0.0;
    double m_dFormerLon = 0.0;
    double m_dFormerLat = 0.0;
    CUdfPointRecord* m_pTarget = nullptr;
    CPointId m_nAnchorPointId;
    CUdfFeatureRecord* m_pFeature = nullptr;
    BYTE m_bAppend = 0;
    // Kind 4: the copy of the deleted point that the undo restores (and of its feature as it was
    // when it was deleted after the point); kind 5: the copy of the deleted feature. The record
    // owns them.
    CUdfOwner<CUdfPointRecord> m_DeletedPoint;
    CUdfOwner<CUdfFeatureRecord> m_DeletedFeature;
};

// Key of a raw-data mark: two values of the raw-data log.
struct CIdPair
{
    std::uint32_t m_nA = 0;
    std::uint32_t m_nB = 0;
    bool operator<(const CIdPair& o) const { return m_nA != o.m_nA ? m_nA < o.m_nA : m_nB < o.m_nB; }
};

using CFeatureChangeArray = std::vector<CFeatureChange*>;

// Moves a point to a latitude, longitude and height (radians, metres) and writes it; false, after
// saying so, when it could not be written.
using CPointRelocation = std::function<bool(CUdfPointRecord* point, double lat, double lon, double height)>;

// The points of a feature moved one by one (ShiftFeaturePoints).
struct CPointShift
{
    // The ids of the points that moved, in the feature's order.
    std::vector<CPointId> moved;
    // A point could not be written: the walk stopped there.
    bool failed = false;
};

// Moves the points of a feature (those with the given ids, or all of them) by offsets, one after
// the other in the feature's order, through a relocation that tells the listeners of each point
// moved. A point that a listener deleted meanwhile is passed over; the walk ends when the feature
// is deleted, and at the first point that cannot be written, which the relocation has then said.
[[nodiscard]] CPointShift ShiftFeaturePoints(CUdfFeatureRecord* feature, const std::vector<CPointId>* ids,
                                             double dLat, double dLon, double dHeight,
                                             const CPointRelocation& relocate);

// The points of a feature as they were before a move whose writes the file took back (a group that
// failed): the model follows the file, and the feature's listeners hear of it.
void PutBackObservations(class COrvaFieldDoc& doc, CUdfFeatureRecord* feature,
                         const std::vector<CPointObservation>& formers, const std::vector<CPointId>& moved);

// The feature being logged: mode 2 adds points to an existing feature; mode 3 (nothing chosen)
// starts a plain point feature "PT"; otherwise the chosen definition starts a new feature. It lives
// in the document alone, which clears it when its feature is deleted or the project closes: it
// cannot be copied, and code that must put it back after a dialog or a script keeps a
// CSavedLogTarget (COrvaFieldDoc::SaveLogTarget).
struct CLogTarget
{
    CLogTarget() = default;
    CLogTarget(const CLogTarget&) = delete;
    CLogTarget& operator=(const CLogTarget&) = delete;

    int m_nMode = 0;
    CUdfFeatureRecord* m_pFeature = nullptr;
    CFeatureType* m_pFeatureType = nullptr;
    void Reset()
    {
        m_pFeatureType = nullptr;
        m_pFeature = nullptr;
        m_nMode = 3;
    }
    // As the document starts a project: mode 0, nothing chosen.
    void Clear()
    {
        Reset();
        m_nMode = 0;
    }
};

// The log target as it was before a dialog or a script ran, to be put back afterwards. It names
// the feature by id, the feature type by name and the project it was taken in, so that a feature
// deleted meanwhile, a feature library loaded again or another project opened is never put back.
struct CSavedLogTarget
{
    int m_nMode = 0;
    CFeatureId m_nFeatureId;
    bool m_bFeature = false;
    CString m_strFeatureType;
    bool m_bFeatureType = false;
    std::uint64_t m_nProject = 0;
};

class COrvaFieldDoc : public CDocument
{
    DECLARE_DYNCREATE(COrvaFieldDoc)
public:
    COrvaFieldDoc();
    ~COrvaFieldDoc() override;

    // Framework entry points.
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    void DeleteContents() override;
    void ResetProjectState();
    // The default name of a new project from a local time: "YYMMDD_HHMM".
    static CString DefaultProjectName(const SYSTEMTIME& time);

    // Reading the project and queries on the model.
    BOOL ReadProject();
    CUdfFeatureRecord* FindFeature(CFeatureId id) const;
    CUdfFeatureRecord* FindFeatureOfPoint(const CUdfPointRecord* point) const;
    CUdfFeatureRecord* LookupFeatureOfPoint(const CUdfPointRecord* point) const;
    CUdfPointRecord* GetLastPoint() const { return m_pLastPoint; }
    CFeatureType* GetFeatureType(const CUdfFeatureRecord* feature, bool check) const;
    BOOL GetFeaturePolyline(const CUdfFeatureRecord* feature, CPolyline& line) const;
    BOOL GetFeatureNames(std::vector<CString>& names) const;
    CUdfFeatureRecord* HasFeatureNamed(const CString& name) const;
    BOOL GetAttributeNames(const CString& featureName, std::vector<CString>& names) const;
    BOOL GetAttributeTextWidths(const CString& featureName, std::map<std::wstring, CString>& widths) const;
    DWORD GetFeatureEditFlags(const CUdfFeatureRecord* feature) const;

    // Ids and the logging operations.
    // The id the next new feature (point) gets. Ids are given out in increasing order and never
    // twice in a file; an id is never computed from this one.
    CFeatureId GetNextFeatureId();
    void IncrementNextFeatureId() { ++m_nNextFeatureId; }
    CPointId GetNextPointId();
    void IncrementNextPointId() { ++m_nNextPointId; }
    std::uint32_t GetPointCount();
    // The highest point id that a point of the project holds (none without points). Kept from one
    // call to the next while no point list and no feature of the project changes, so that a
    // script asking for it in a loop does not walk every point each time.
    CPointId GetHighestPointId();
    [[nodiscard]] BOOL AppendRecord(CUdfRecord* record, DWORD flags);
    // The appends: FALSE when the record was not written (said by the project file).
    [[nodiscard]] BOOL AppendFeature(CUdfFeatureRecord* feature, DWORD flags);
    [[nodiscard]] BOOL AppendPoint(CUdfPointRecord* point);
    [[nodiscard]] BOOL AppendRawDataMark(const CString& name, DWORD a, DWORD b, DWORD c, DWORD d);
    [[nodiscard]] BOOL EndFeature(CUdfFeatureRecord* feature);
    BOOL GetLogAnotherText(const CString& prefix, CString& text) const;
    // The one logging sequence for a position, under the application's logging operation and
    // LogPosition: a new feature (one the holder still owns) is appended with its attribute values
    // (automatic ones computed from the point), then the point with its ids and, for a point
    // feature, the end record. When a record cannot be written the file is cut back to the length
    // it had, nothing is entered in memory, the point is freed, the holder keeps a new feature and
    // FALSE is returned. Else the document takes the new feature (the holder then names it as a
    // feature of the project) and the point, moves an offset point to its final place (clearing
    // the offset in memory) and raises hint 16 (new feature) or 17.
    [[nodiscard]] BOOL AppendLoggedPoint(CLogFeature& feature, CUdfOwner<CUdfPointRecord> point, bool flush);
    // AppendLoggedPoint; with flush (the last point of a series) the feature becomes the most
    // recent one (RememberLoggedFeature).
    [[nodiscard]] BOOL LogPosition(CLogFeature& feature, CUdfOwner<CUdfPointRecord> point, bool flush);
    // "The feature logged last": the feature into which the application's logging operation
    // logged its last point, until that feature is deleted or the project closes (null then).
    CUdfFeatureRecord* GetLastLoggedFeature() const;
    void SetLastLoggedFeature(const CUdfFeatureRecord* feature);
    // The log target kept for a dialog or a script, and put back afterwards: only when it was
    // taken in the project still open, and its feature (if it named one) is still in the project.
    // Otherwise the target is cleared, as a deletion or a new project leaves it.
    CSavedLogTarget SaveLogTarget() const;
    void RestoreLogTarget(const CSavedLogTarget& saved);
    // Changes whenever the document starts holding another project.
    std::uint64_t GetProjectSerial() const { return m_nProjectSerial; }
    // Makes a logged feature the most recent one of this document, with the list rules of
    // AddRecentRecordByType and SetLastLoggedRecord: a feature of the library heads the recent
    // list (20 names, each once); a line or area heads the open features and logging goes on
    // with it (log target mode 2).
    void RememberLoggedFeature(CUdfFeatureRecord* feature);

    // Edits, undo and links. DeleteFeature states the lifetime of the records it deletes. The
    // edits below write their records as one (CUdfFile::BeginGroup): FALSE when the file could not
    // take them (said once by the project file), and the file is then as it was before the edit.
    [[nodiscard]] BOOL DeleteFeature(CUdfFeatureRecord* feature);
    [[nodiscard]] BOOL DeletePoint(CUdfPointRecord* point);
    int RemovePointFromFeature(CUdfPointRecord* point, CUdfFeatureRecord* feature);
    void DeleteSelectedPoints(IProjectMapControl* map);
    [[nodiscard]] BOOL ReverseFeature(CUdfFeatureRecord* feature);
    [[nodiscard]] BOOL SwapPointRecords(CUdfFeatureRecord* feature, CUdfPointRecord* a, CUdfPointRecord* b);
    [[nodiscard]] BOOL MovePoint(CUdfPointRecord* p, CUdfPointRecord* q);
    [[nodiscard]] BOOL SplitFeature(CUdfPointRecord* a, CUdfPointRecord* b);
    // A restore brings back exactly the records the copy names (the feature as it was deleted);
    // a point whose feature left the project after it comes back with the copy of that feature.
    // With write false the model alone takes the records back: the file holds them live already,
    // or will once it is repaired (a group that was taken back).
    [[nodiscard]] BOOL RestoreFeature(const CUdfFeatureRecord* feature, bool write = true);
    // The model lets go of a feature or a point whose records a group that was taken back left
    // out of the file (or that its repair will leave out): nothing is written.
    void ForgetFeature(CUdfFeatureRecord* feature);
    void ForgetPoint(CUdfPointRecord* point);
    [[nodiscard]] BOOL RestorePoint(const CUdfPointRecord* point,
                                    const CUdfFeatureRecord* formerFeature = nullptr);
    // FALSE when the edit could not be undone; a move undone part-way keeps the points still to
    // move back in the record.
    [[nodiscard]] BOOL Undo();
    void ClearUndo();
    void GetUndoText(CString& text) const;
    void SetUndoTarget(CUdfPointRecord* target, IProjectMapControl* map);
    [[nodiscard]] BOOL AddFeatureChange(const CFeatureChange& link);
    BOOL InsertFeatureChange(const CFeatureChange& link);
    [[nodiscard]] BOOL RemoveFeatureChange(const CFeatureChange& link);
    CFeatureChangeArray* FindFeatureChanges(CFeatureId featureId);
    CFeatureChange* GetFirstFeatureChange();
    CFeatureChange* GetNextFeatureChange();

    // Hints: the views first, then every update listener.
    void UpdateAll(UINT hint, LPARAM data);
    // Frees the features and points that left the model (see DeleteFeature). The application
    // calls it at the idle turn of its message loop; while a modal loop or a hint delivery runs it
    // frees nothing.
    void FreeRetired();

    // The project header, the geodetic parameter text, zone files and backups.
    [[nodiscard]] BOOL CreateProjectFile();
    [[nodiscard]] BOOL UpdateProjectHeader(BOOL summary);
    void SetHeaderSummaryFlag(BOOL flag);
    void ComputeProjectSummary(std::uint32_t& points, std::uint32_t& features, CBoundingBox& box,
                               std::uint32_t& first, std::uint32_t& last, CString& name) const;
    BOOL ReadLegacyHeaderTexts(CUdfOwner<CUdfRecord>& next);
    [[nodiscard]] BOOL WriteLegacyHeaderTexts();
    static BOOL ParseGeodeticParams(const CString& text, struct CZoneRecord& record, bool customAllowed);
    BOOL ApplyZoneFile();
    // A zone's method becomes the zone settings' method, its zone index and two numbers the
    // settings of that method.
    static void TakeZoneSettings(const struct CZoneRecord& zone);
    BOOL ReadZoneFile(const CString& name, struct CZoneRecord& record);
    [[nodiscard]] BOOL BackupProject(CString& name);
    // The automatic backup: the same copy made by a thread of its own, of the file as it stands
    // now (CProjectBackupJob); null when there is nothing to copy now.
    std::unique_ptr<CProjectBackupJob> StartBackup();
    // The warning of a backup that failed, with the project file's name.
    static void SayBackupFailed(const CString& projectPath);

    // Side files and the feature-library state.
    BOOL LoadProjectSideFiles(bool featureLibrary, bool waypoints);
    BOOL LoadWaypointFile();
    BOOL SetWaypointFile(const CString& name);
    void LoadFeatureLibrary();
    void UpdateFeatureThemes();
    void UpdateFeatureLabels();
    BOOL AllFeaturesUseDefaultDisplay() const;
    BOOL AnyThematicDisplay() const;
    // Whether a type of the feature library labels its features.
    BOOL AnyLabelledFeatureType() const;
    void UpdateNumericAttributeDefaults();
    BOOL OpenFeatureHyperlink(const CUdfFeatureRecord* feature);
    BOOL OpenPointHyperlink(const CUdfPointRecord* point);
    // FALSE for a position that is not a logged point (a waypoint, free coordinates).
    BOOL OpenPositionHyperlink(const class CGeoPosition* position);

    CUdfFile m_UdfFile;
    std::uint32_t m_nFormatLevel = 0;
    // The last read of a project was given up by the user (Cancel on its progress display): its
    // open fails without a message.
    bool m_bReadCancelled = false;
    // By feature id. Its nodes come from the records' kept memory: a project opened after
    // another takes the nodes of the closed one's features.
    std::map<CFeatureId, CUdfFeatureRecord*, std::less<CFeatureId>,
             UdfRecordMemory::NodeAllocator<std::pair<const CFeatureId, CUdfFeatureRecord*>>>
        m_Features;
    // The feature and the point each raw-data mark was filed under.
    std::map<CIdPair, std::pair<CFeatureId, CPointId>> m_RawDataMarks;
    // The GPS quality values of points (blob kinds 9 and 11), and their kind-12 values, by point id.
    CPointTagStore m_PointQuality;
    CPointTagStore m_Kind12Records;
    std::map<CFeatureId, CUdfBlobRecord> m_StoredFeatureFlags;
    std::list<CFeatureChange*> m_FeatureChanges;
    std::map<CFeatureId, CFeatureChangeArray*> m_FeatureChangeTable;
    std::list<CUdfFeatureRecord*> m_RecentFeatures;
    std::list<CUdfFeatureRecord*> m_OpenFeatures;
    CUndoRecord m_Undo;
    CLogTarget m_LogTarget;
    // The feature-type names for which the Log dialogs' "Prompt for offset" was last left on; it
    // lives as long as the open project.
    std::list<CString> m_OffsetPromptNames;
    CFeatureFilter m_Filter;
    CAttributeDef m_PointNameDef;
    CAttributeDef m_DepthOffsetDef;
    // The laser measurement taken for the point about to be logged (its automatic values read
    // it); dropped once a point is logged and when the project changes.
    std::unique_ptr<CLaserShot> m_pendingLaserShot;
    std::uint32_t m_nNextFeatureId = 0;
    std::uint32_t m_nNextPointId = 0;
    std::uint32_t m_nPointCount = 0;
    // Counts the features coming into and leaving m_Features (GetHighestPointId).
    std::uint64_t m_nFeatureSetChanges = 0;
    std::uint64_t m_nHighestPointKey[2] = {~0ull, ~0ull};
    CPointId m_nHighestPointId;
    std::list<CFeatureChange*>::iterator m_ChangeIterPos;
    CUdfPointRecord* m_pLastPoint = nullptr;
    std::uint32_t m_FirstTime = 0; // seconds since 1970
    std::uint32_t m_LastTime = 0;
    CBoundingBox m_Extents;

private:
    void DataFolderCheck();
    void ReadBlobRecord(CUdfBlobRecord* blob);
    void ApplyStoredFeatureFlags();
    // After a read: lists the open features and those point features that lack their end record,
    // and removes the features without points (with a message).
    void SortReadFeatures(std::vector<CUdfFeatureRecord*>& pointsWithoutEnd);
    // Gives each of those point features its end record, in the model and in the file.
    void EndPointFeatures(const std::vector<CUdfFeatureRecord*>& features);
    // Marks a record deleted and flags its stored copy.
    // Marks the stored copy of a record deleted; false when it could not be (said by the file).
    bool DeleteStoredRecord(CUdfRecord* record, DWORD flags);
    // Marks a feature and all its records deleted in memory.
    static void MarkDeleted(CUdfFeatureRecord* feature);
    // DeleteFeature; with write false the model alone lets go of the feature (its stored records
    // are as the file holds them already, after a group that was taken back).
    BOOL RemoveFeature(CUdfFeatureRecord* feature, bool write);
    // Takes a point out of its feature's list and out of every other place of the model, marked
    // deleted; then its stored copy is flagged and it is retired.
    void TakeOutPoint(CUdfFeatureRecord* feature, POSITION at);
    bool RetirePoint(CUdfPointRecord* point);
    // Appends a feature with its attribute values and points; when a record cannot be written the
    // file is cut back to where it was and false is returned.
    bool AppendWholeFeature(CUdfFeatureRecord* feature);
    // Marks a restored record's stored copy restored too, so that it stays after a reopen; false
    // when it could not be written.
    bool RewriteRestored(CUdfRecord* record);
    void FreeModel();
    void WaitCursor(bool on);
    // Whether all points of the list can be rewritten at each other's places.
    bool SameStoredLayout(const std::vector<CUdfPointRecord*>& points) const;

    // Hints being delivered (nested when a listener edits the project while it hears of a change).
    int m_nUpdateDepth = 0;
    // Counts the projects this document has held: a saved log target names the one it was taken in.
    std::uint64_t m_nProjectSerial = 0;
    // The feature logged last (GetLastLoggedFeature), by id; 0 for none.
    CFeatureId m_nLastLoggedId;
    // The features and points that left the model, until FreeRetired.
    std::vector<CUdfFeatureRecord*> m_RetiredFeatures;
    std::vector<CUdfPointRecord*> m_RetiredPoints;
};
