// What the project document reads and writes of the application object, and the narrow
// interfaces through which it reaches subsystems that live elsewhere in the program (map control,
// settings dialog, file dialog, geodetic setup, hyperlink viewer, waypoint file). The settings
// here live once: the program's application object refers to them rather than keeping copies.
// The program fills the hooks at start-up; every hook has a default that works headless (tests,
// tools).
#pragma once

#include "core/CString.h"
#include "geometry/CBoundingBox.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"

#include <cstdint>
#include <functional>
#include <vector>

// Message box types and answers the document uses (the window layer's values).
#ifndef MB_OK
#define MB_OK 0x00000000u
#endif
#ifndef MB_YESNO
#define MB_YESNO 0x00000004u
#endif
#ifndef MB_ICONHAND
#define MB_ICONHAND 0x00000010u
#endif
#ifndef MB_ICONQUESTION
#define MB_ICONQUESTION 0x00000020u
#endif
#ifndef MB_ICONEXCLAMATION
#define MB_ICONEXCLAMATION 0x00000030u
#endif
#ifndef MB_ICONSTOP
#define MB_ICONSTOP MB_ICONHAND
#endif
#ifndef IDYES
#define IDYES 6
#endif
#ifndef IDNO
#define IDNO 7
#endif

class CUdfAttributeRecord;
class CUdfFeatureRecord;
class CUdfPointRecord;
struct CPointObservation;

// The map window of the active view, as the document uses it.
class IProjectMapControl
{
public:
    virtual ~IProjectMapControl() = default;
    virtual void ClearSelection() = 0;
    virtual void SetDisplayLimit(int limit) = 0;
    virtual void SetExtents(const CBoundingBox& box) = 0;
    // The point records of the selected positions, in selection order (waypoints give null).
    virtual std::vector<CUdfPointRecord*> GetSelectedPoints() = 0;
    virtual void ClearSelectedPoints() = 0;
};

// Zone settings of the application: the method, and per method group (0: method 0, 1: the
// others) a zone index and two numbers.
struct CProjectZoneSettings
{
    int m_nMethod = 0;
    int m_nZone[2] = {0, 0};
    int m_nNumber1[2] = {0, 0};
    int m_nNumber2[2] = {0, 0};
};

// The coordinate-system information record of a zone.
struct CZoneRecord
{
    int m_nMethod = 0;
    int m_nZone = 0;
    int m_nNumber1 = 0;
    int m_nNumber2 = 0;
    double m_dAngle1 = 0.0;
    double m_dAngle2 = 0.0;
    CString m_strZoneFile;
    double m_dProj[10] = {};
    bool m_bValid = false;
};

struct CProjectApp
{
    CProjectApp() = default;
    CProjectApp(const CProjectApp&) = delete;
    CProjectApp& operator=(const CProjectApp&) = delete;
    ~CProjectApp()
    {
        m_Features.DeleteAll();
        FreeRetiredFeatureTypes();
    }

    // The library's definitions leave it without being freed: a dialog or a loop may hold one
    // across the call that replaced the library (another project opened by a resident script's
    // handler while an attribute form is open, the Feature Codes editor applied). They are freed
    // by FreeRetiredFeatureTypes, which the document calls with its retired records, at idle
    // outside modal loops.
    void RetireFeatureTypes()
    {
        for (const auto& entry : m_Features)
            if (entry.second)
            {
                // Nothing listens to a serial port for a definition that left the library.
                for (CAttributeDef* attribute : entry.second->m_Attributes)
                    if (attribute)
                        attribute->m_SerialInput.Deactivate();
                m_RetiredTypes.push_back(entry.second);
            }
        m_Features.RemoveAll();
        ++m_nLibrarySerial;
    }
    void FreeRetiredFeatureTypes()
    {
        for (CFeatureType* type : m_RetiredTypes)
            delete type;
        m_RetiredTypes.clear();
    }

    // Settings and names the document reads and writes.
    bool m_bOpening = false;
    CString m_strDataFolder = L"\\My Documents";
    CString m_strBackupFolder = L"\\My Documents";
    CString m_strFeatureFile;
    CString m_strWaypointFile;
    CString m_strZoneFile;
    bool m_bZoneFileInUse = false;
    CProjectZoneSettings m_Zone;
    CZoneRecord m_ZoneRecord;
    CString m_strProjectPath;
    CString m_strUserName;
    CString m_strBasemapConfig;
    CBoundingBox m_MapBox;
    bool m_bAskForAttributes = true;
    bool m_bTextModeUnicode = false; // feature files are written in Unicode
    // The feature library (owned here), the names in file order, the unit names.
    CFeatureTypeMap m_Features;
    // Definitions that left the library, until they are freed (RetireFeatureTypes).
    std::vector<CFeatureType*> m_RetiredTypes;
    // Counts the replacements of the library: a holder that noted it holds the library's own
    // definitions while it is unchanged.
    std::uint64_t m_nLibrarySerial = 0;
    std::vector<CString> m_FeatureOrder;
    std::vector<CString> m_Units;

    // Hooks to the rest of the program.
    // The save dialog of a new project: default name, folder; false when cancelled.
    std::function<bool(const CString& defaultName, const CString& folder, CString& chosen)>
        chooseNewProjectFile;
    // Offers to move a file into the data folder; true when it lies there now (the new path given).
    std::function<bool(const CString& path, CString& inFolder)> moveFileToStorageFolder;
    // The Choose Directory dialog on the data folder; false when cancelled.
    std::function<bool(CString& folder)> chooseFolder;
    std::function<void()> showSettingsDialog;
    // Ends a running raw-data session after asking the user (a new or opened project).
    std::function<void()> endRawDataLog;
    // Stops a running raw-data log without asking (the project closes, and its log with it).
    std::function<void()> stopRawDataLog;
    std::function<void(const CString& path)> addRecentProject;
    std::function<void()> reloadBasemap;
    std::function<void()> clearBasemap; // removes layers and background images
    std::function<void(const CString& projectPath)> loadRedlining;
    std::function<void()> saveRedlining; // saves, clears and forgets its file
    std::function<void()> clearLaserReferences;
    // Forgets the stored manual position (the map's manual mark and the "Log At" position).
    std::function<void()> clearManualPosition;
    std::function<bool(const CUdfPointRecord* point)> laserReferencesPoint;
    std::function<void()> layoutViewPanel;
    std::function<void()> resetLoggingState;
    std::function<IProjectMapControl*()> activeMapControl;
    // The geodetic setup: re-initialise, format the parameter text, side-shot, zone indexes.
    std::function<void()> initGeodeticParams;
    std::function<CString()> formatGeodeticParams;
    std::function<bool(double& lat, double& lon, double& height, double bearing, double distance)> sideshot;
    std::function<int(int method, int which)> zoneIndex; // which: ZoneIndexKind
    // Puts a point where an observation says, with its deviation, quality and time (the
    // application's point relocation); false, after its message, when the point could not be
    // written.
    std::function<bool(CUdfPointRecord* point, const CPointObservation& observation)> relocatePoint;
    // Fills an automatic attribute value of a new feature from its first point as measured;
    // returns the status to append the value with, 0 when the name is not an automatic one.
    std::function<DWORD(CUdfAttributeRecord* value, CUdfFeatureRecord* feature, const CUdfPointRecord& point)>
        computeAutoValue;
    // Recomputes a feature's automatic attribute values.
    std::function<void(CUdfFeatureRecord* feature)> recomputeAutoAttributes;
    // Reads a waypoint (point text) file; false when it cannot be opened.
    std::function<bool(const CString& path)> loadWaypoints;
    std::function<void()> clearWaypoints;
    // The maps drop their drawing of logged features and way points (the model was freed).
    std::function<void()> forgetDrawnModel;
    // Reads a theme file into the settings; false when it cannot be read.
    std::function<bool(const CString& path, CThemeSettings& theme)> readThemeFile;
    // Classifies a logged feature by a theme; true when a class matched.
    std::function<bool(const CThemeSettings& theme, CUdfFeatureRecord* feature)> applyTheme;
    // Shows (true) or closes (false) the modeless "in progress" pop-up message.
    std::function<void(const CString& text, bool show)> popupMessage;
    // Opens a document with the program configured for its kind (never a program named by data).
    std::function<bool(const CString& hostPath, const CString& fileType)> openDocument;
    // Opens a hyperlink attribute's link (a file name resolved by the link settings) with the
    // settings' viewer; true when a file was opened.
    std::function<bool(const CHyperlinkSettings& settings, const CString& link)> openHyperlink;
    // Message boxes (default: the window layer's).
    std::function<int(const CString& text, UINT type)> messageBox;
    // Shows a long text (the problem report of a feature file).
    std::function<void(const CString& text)> showNotice;
    // The program's "FileVersion" text for the feature-code file header.
    std::function<CString()> programVersion;
};

enum ZoneIndexKind
{
    ZONE_INDEX_CUSTOM = 0,
    ZONE_INDEX_GEODETIC = 1,
    ZONE_INDEX_ALBERS = 2,
    ZONE_INDEX_SP1927 = 3,
    ZONE_INDEX_SP1983 = 4,
    ZONE_INDEX_UTM = 5
};

// The process-wide application state of the project code.
CProjectApp& GetProjectApp();

// Shows a message box through the application's hook (default: the window layer's message box,
// which tests answer through the test driver); returns the button pressed.
int ProjectMessage(const CString& text, UINT type);
