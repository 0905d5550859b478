// The program's side of field logging: the logging dialogs (Log, Manual Log, Log by Interval,
// Select Feature To Log) log through the application object, and the attribute entry form of
// the attributes library asks for a feature's values and point name.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellGps.h"
#include "shell/ShellServices.h"

#include "attributes/AttributeForm.h"
#include "coordsys/GeodeticTransform.h"
#include "devices/LaserShot.h"
#include "foundation/MessageDialogs.h"
#include "res/ShellRes.h"
#include "attributes/AttributesDlg.h"
#include "attributes/CAutoAttributeCatalog.h"
#include "attributes/CEmbeddedNmeaStore.h"
#include "attributes/SerialInput.h"
#include "mapcontrol/MapApp.h"
#include "project/ProjectApp.h"
// CGPSData stays incomplete here: its signal names clash with the project records'.
#include "logging/CFindDlg.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CRelocatePointDlg.h"
#include "logging/CLogDlg.h"
#include "logging/CManualLogDlg.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "logging/LoggingApp.h"
#include "mapcontrol/CGpsAveragingMapCtrl.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"

#include <cmath>
#include <memory>

class CGPSData;
class CBasemapElement;
class CVectorLayer;

bool ShellGoToFeature(CUdfFeatureRecord* feature);

// The running raw-data log's status line (RawDataLog.cpp).

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

// The main view's store of the receiver's proprietary sentences (null without a view).
CEmbeddedNmeaStore* NmeaStore()
{
    COrvaFieldView* view = ShellActiveView();
    return view ? view->m_pNmeaStore.get() : nullptr;
}

// A map control that goes with its window (the dialog that shows it owns only the window).
class CDialogMapControl : public CMapControl
{
protected:
    void PostNcDestroy() override { delete this; }
};

// The attribute entry form of the attributes library in a logging dialog.
class CProgramAttributeForm : public IAttributeForm
{
public:
    CProgramAttributeForm(CWnd* parent, const RECT& rect) : m_Form(parent)
    {
        m_bCreated = m_Form.CreateInHost(parent, rect) != FALSE;
    }
    void BuildControls() override
    {
        if (m_bCreated)
            m_Form.BuildControls(nullptr, true);
    }
    bool GetPointName(CString& name) override { return m_bCreated && m_Form.GetPointName(name); }
    CString GetFeatureTitle() override { return m_Form.GetFeatureTitle(); }
    bool GetDepthOffset() override { return !m_bCreated || m_Form.GetDepthOffset(); }
    bool SaveValues(CUdfFeatureRecord* feature) override
    {
        return m_bCreated && m_Form.SaveValues(feature, true);
    }
    bool UsesEmbeddedNmea() override { return m_bCreated && m_Form.UsesEmbeddedNmea(); }
    bool IsEmbeddedNmeaDataCurrent() override { return !m_bCreated || m_Form.IsEmbeddedNmeaDataCurrent(); }
    void FillEmbeddedNmeaValues() override
    {
        if (m_bCreated)
            m_Form.FillEmbeddedNmeaValues();
    }

private:
    CAttributeForm m_Form;
    bool m_bCreated = false;
};

// The application object as the logging dialogs see it.
class CProgramLoggingApp : public CLoggingApp
{
public:
    COrvaFieldDoc* GetDoc() override { return App() ? App()->GetActiveDoc() : nullptr; }
    CLoggingSettings GetSettings() override
    {
        CLoggingSettings s;
        COrvaFieldApp* app = App();
        if (!app)
            return s;
        s.askForAttributes = app->m_AskForAttributes;
        s.askForPointName = app->m_AskForPointName;
        s.askForLakeDepth = app->m_AskForLakeDepth != 0;
        s.saveQualityTag = app->m_SaveQualityTag;
        s.dgpsOnly = app->m_DgpsOnly;
        s.fullMap = app->m_FullMap;
        s.warnFullMapLogInterval = app->m_WarnFullMapLogInterval;
        s.noGps = app->m_NoGps;
        s.laserInterval = app->m_LaserInterval;
        s.laserModel = app->m_LaserBrand;
        s.laserBaud = app->m_LaserBaud;
        s.laserPort = app->m_LaserPort;
        s.laserBluetooth = app->m_LaserBluetooth;
        s.laserBluetoothText = app->m_LaserBtCode;
        s.gpsPort = app->m_ReceiverPort;
        s.coordSys = app->m_CoordSys;
        // Points logged by interval are announced (hint 33) to the raw-data logs and connector
        // programs, which mark them in their own records.
        s.autoLogHints = true;
        return s;
    }
    bool IsDopAcceptable(double hdop, double pdop) override
    {
        return !App() || App()->IsDopAcceptable(hdop, pdop);
    }
    CString FormatGpsQuality(LPARAM fix) override
    {
        const auto* data = reinterpret_cast<const CGPSData*>(fix);
        return App() && data ? App()->FormatGpsQuality(*data) : CString();
    }
    bool GetRawDataLogStatus(CString& status) override { return App() && App()->GetRawDataLogStatus(status); }
    CLogFeature CreateLogFeature() override { return App() ? App()->CreateLogFeature() : CLogFeature(); }
    bool CreateFeatureAttributes(CUdfFeatureRecord* source, CUdfFeatureRecord* feature,
                                 CFeatureType* type) override
    {
        return App() && App()->CreateFeatureAttributes(source, feature, type);
    }
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double gpsTime, const CString& name, double stdDev, int epochs,
                                       int quality, bool remember, bool flush, double offsetBearing,
                                       double offsetDistance) override
    {
        return App() ? App()->LogPointToFeature(feature, lat, lon, height, gpsTime, name, stdDev, epochs,
                                                quality, remember, flush, offsetBearing, offsetDistance)
                     : nullptr;
    }
    bool EnterFeatureAttributes(CUdfFeatureRecord* feature, CString& pointName) override
    {
        return App() && App()->AskFeatureAttributes(feature, pointName);
    }
    bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height, double gpsTime,
                       double stdDev, int quality) override
    {
        return App() && point && App()->RelocatePoint(point, lat, lon, height, gpsTime, stdDev, quality);
    }
    bool LastLogWriteFailed() override { return App() && App()->LastLogWriteFailed(); }
    void SetGpsPositionHolder(const CGpsAveragingMapCtrl* averager) override
    {
        if (App())
            App()->m_pGpsPositionHolder = averager;
    }
    void SetIdleAllowed(bool allowed) override
    {
        if (App())
            App()->SetIdleAllowed(allowed);
    }
    bool IsIdleAllowed() override { return App() && App()->m_IdleAllowed; }
    void WriteEventLog(const CString& text) override
    {
        if (App())
            App()->WriteEventLog(text);
    }
    HWND GetMainWindow() override
    {
        CWnd* frame = ShellMainWindow();
        return frame ? frame->m_hWnd : nullptr;
    }
    void RunLogAPoint() override
    {
        if (CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr)
            frame->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    }
    IProjectMapControl* CreateIntervalMap(CWnd* parent, UINT id, const RECT& rect) override
    {
        auto* map = new CDialogMapControl;
        // The Log by Interval map: it shows the basemap only while "log interval map" is on, and
        // draws each new point onto its picture rather than the whole map again.
        map->m_bIntervalLogMap = true;
        if (!map->Create(WS_CHILD | WS_VISIBLE, CRect(rect), parent, id))
        {
            delete map;
            return nullptr;
        }
        return map;
    }
    std::unique_ptr<IAttributeForm> CreateAttributeForm(CWnd* parent, const RECT& rect) override
    {
        return std::make_unique<CProgramAttributeForm>(parent, rect);
    }
    int GetProfileInt(LPCTSTR key, int def) override
    {
        return App() ? static_cast<int>(App()->GetProfileInt(L"Persist", key, def)) : def;
    }
    CString GetProfileString(LPCTSTR key, LPCTSTR def) override
    {
        return App() ? App()->GetProfileString(L"Persist", key, def) : CString(def);
    }
    void WriteProfileInt(LPCTSTR key, int value) override
    {
        if (App())
            App()->WriteProfileInt(L"Persist", key, value);
    }
    void WriteProfileString(LPCTSTR key, const CString& value) override
    {
        if (App())
            App()->WriteProfileString(L"Persist", key, value);
    }
    // Logged Data Info's Edit/View: the Attributes dialog; its Go To: the view's map.
    bool EditFeatureAttributes(CUdfFeatureRecord* feature) override
    {
        return ::EditFeatureAttributes(feature);
    }
    bool GoToFeature(CUdfFeatureRecord* feature) override { return ShellGoToFeature(feature); }
    bool FormatAutomaticValue(const CUdfAttributeRecord& value, CString& text) override;
    void UpdateFeatureAutoValues(CUdfFeatureRecord* feature, CUdfPointRecord* point) override;
    // Interval logging reads the main view's embedded-NMEA store and the user serial ports.
    bool FillFeatureNmeaValues(CUdfFeatureRecord* feature) override
    {
        const CEmbeddedNmeaStore* store = NmeaStore();
        return store && store->FillFeatureValues(feature);
    }
    bool AreFeatureNmeaDataCurrent(CUdfFeatureRecord* feature, double now) override
    {
        const CEmbeddedNmeaStore* store = NmeaStore();
        return !store || store->AreLoggedFeatureDataCurrent(feature, static_cast<std::uint32_t>(now), true);
    }
    void FillAttributeNmeaValue(CUdfAttributeRecord* value, const CAttributeDef* def) override
    {
        if (const CEmbeddedNmeaStore* store = NmeaStore())
            store->FillAttributeValue(value, def);
    }
    // The binding belongs to the library's definition: subscribing it keeps its port's reader
    // running until the interval dialog ends the subscription.
    void ActivateSerialInput(const CAttributeDef* def) override
    {
        if (def)
            const_cast<CAttributeDef*>(def)->m_SerialInput.Activate(nullptr);
    }
    void DeactivateSerialInput(const CAttributeDef* def) override
    {
        if (def)
            const_cast<CAttributeDef*>(def)->m_SerialInput.Deactivate();
    }
    CString GetDataFolder() override { return App() ? App()->m_DataFolder : CLoggingApp::GetDataFolder(); }
    void SetDataFolder(const CString& folder) override
    {
        CLoggingApp::SetDataFolder(folder);
        if (App())
            App()->m_DataFolder = folder;
    }
    int GetWaypointFormat() override { return App() ? App()->m_WaypointUnits : 0; }
    void SetWaypointFormat(int format) override
    {
        if (App())
            App()->m_WaypointUnits = format;
    }
    CString GetWaypointFileName() override { return App() ? App()->m_WaypointFile : CString(); }
    void SetWaypointFileName(const CString& name) override
    {
        if (App())
            App()->m_WaypointFile = name;
    }
};
// What the automatic attribute values read of the program: the main view's last GPS fix (DOP,
// signal, satellites), the averaging that a Log dialog lends while it logs, the document's
// pending laser shot, and the open project's file, where recomputed values are rewritten.
class CProgramAutoSources : public IAutoAttributeSources
{
public:
    bool HasActiveView() override { return View() != nullptr; }
    double GetLastHdop() override { return Last().hdop; }
    double GetLastVdop() override { return Last().vdop; }
    double GetLastPdop() override { return Last().pdop; }
    double GetLastSnr() override { return Last().snr; }
    double GetLastSatellitesSeen() override { return Last().satellitesSeen; }
    double GetLastSatellitesUsed() override { return Last().satellitesUsed; }
    int GetAveragingEpochCount() override
    {
        const CGpsAveragingMapCtrl* holder = Holder();
        return holder ? holder->m_nEpochsAveraged : 0;
    }
    double GetAveragingLastEpochSeconds() override
    {
        const CGpsAveragingMapCtrl* holder = Holder();
        return holder && holder->m_nEpochsAveraged > 0 ? holder->m_dLastFixValue : 0.0;
    }
    // The laser shot taken for the point being logged (Height of Object's laser page).
    bool GetPendingLaserShot(double& slopeDistance, double& horizontalAngle, double& inclination) override
    {
        COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr;
        const CLaserShot* shot = doc ? doc->m_pendingLaserShot.get() : nullptr;
        if (!shot)
            return false;
        slopeDistance = shot->m_Distance;
        horizontalAngle = shot->m_Azimuth;
        inclination = shot->m_Inclination;
        return true;
    }
    CUdfFile* GetProjectFile() override
    {
        COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr;
        return doc && doc->m_UdfFile.IsOpen() ? &doc->m_UdfFile : nullptr;
    }

private:
    static COrvaFieldView* View()
    {
        CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
        return frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
    }
    static CLastFixQuality Last()
    {
        COrvaFieldView* view = View();
        return view ? GetLastFixQuality(*view) : CLastFixQuality();
    }
    static const CGpsAveragingMapCtrl* Holder() { return App() ? App()->m_pGpsPositionHolder : nullptr; }
};

CAutoAttributeCatalog& Catalog()
{
    static CProgramAutoSources sources;
    static CAutoAttributeCatalog catalog(&sources);
    return catalog;
}

bool CProgramLoggingApp::FormatAutomaticValue(const CUdfAttributeRecord& value, CString& text)
{
    if (!CAutoAttributeCatalog::IsAutomaticName(value.m_strName))
        return false;
    text = Catalog().FormatValue(&value, false);
    return true;
}

void CProgramLoggingApp::UpdateFeatureAutoValues(CUdfFeatureRecord* feature, CUdfPointRecord* point)
{
    Catalog().UpdateFeatureValues(feature, point);
}
} // namespace

void InstallLoggingServices()
{
    static CProgramLoggingApp logging;
    SetLoggingApp(&logging);

    CAttributeFormContext& form = AttributeFormContext();
    form.document = [] { return App() ? App()->GetActiveDoc() : nullptr; };
    form.getOptions = []
    {
        CLoggingOptions o;
        if (COrvaFieldApp* app = App())
        {
            o.askPointName = app->m_AskForPointName;
            o.askDepthOffset = app->m_AskForLakeDepth != 0;
            o.askFeatureInfo = app->m_AskForAttributes;
        }
        return o;
    };
    form.setOptions = [](const CLoggingOptions& o)
    {
        if (COrvaFieldApp* app = App())
        {
            app->m_AskForPointName = o.askPointName;
            app->m_AskForLakeDepth = o.askDepthOffset ? 1 : 0;
            app->m_AskForAttributes = o.askFeatureInfo;
        }
    };

    form.catalog = [] { return &Catalog(); };
    // The embedded-NMEA values come from the main view's store, aged by its last GPS record.
    form.nmeaStore = NmeaStore;
    form.lastGpsTime = []() -> uint32_t
    {
        COrvaFieldView* view = ShellActiveView();
        return view ? view->GetLastGpsTime() : 0u;
    };
    // A new feature's automatic values come from its first point as measured.
    GetProjectApp().computeAutoValue = [](CUdfAttributeRecord* value, CUdfFeatureRecord* feature,
                                          const CUdfPointRecord& point) -> DWORD
    {
        if (!value || !CAutoAttributeCatalog::IsAutomaticName(value->m_strName))
            return 0;
        Catalog().FillValue(value, feature, point.m_dLatitude, point.m_dLongitude, point.m_dHeight,
                            point.m_dStdDev, point.m_nEpochs, point.m_nQuality, point.m_dOffsetBearing);
        return CAutoAttributeCatalog::kStatus;
    };
    // A feature's automatic values follow its edited geometry.
    GetProjectApp().recomputeAutoAttributes = [](CUdfFeatureRecord* feature)
    { Catalog().UpdateFeatureValues(feature, nullptr); };
    // A point dragged on the map: its quality joins the feature's method as well.
    GetMapApp().recomputeAutoAttributes = [](CUdfFeatureRecord* feature, CUdfPointRecord* point)
    { Catalog().UpdateFeatureValues(feature, point); };

    // The user serial ports fill attribute rows through their bindings.
    InstallSerialInputHub();

    CShellServices& s = ShellServices();
    s.dispatchSerialLine = [](int port, const CString& line)
    {
        if (port == 0 || port == 1)
            UserSerialPort(port).DispatchLine(line);
    };
    s.selectFeatureToLog = [] { return SelectFeatureToLog(); };
    // The point name handed in is the form's preset title (the default point name when the
    // Point Name row is not asked for); the name chosen comes back in it.
    s.askAttributes = [](CUdfFeatureRecord* feature, CString& pointName)
    { return AskFeatureAttributes(feature, pointName, false, pointName); };
    s.logBySource = [](int logWith)
    {
        if (logWith == 1)
        {
            CLogDlg dlg(ShellMainWindow());
            dlg.DoModal();
        }
        else if (logWith == 0)
        {
            // The position picked with the stylus, in latitude and longitude.
            COrvaFieldApp* app = App();
            double lat = 0, lon = 0, height = 0;
            if (!app || !GridToLatLon(app->m_LastManualX, app->m_LastManualY, 0.0, lat, lon, height, true))
            {
                ShowMessageId(IDS_CANNOT_CONVERT_POSITION);
                return;
            }
            CManualLogDlg dlg(ShellMainWindow());
            dlg.m_Lat = lat;
            dlg.m_Lon = lon;
            dlg.m_Elev = height;
            dlg.DoModal();
        }
    };
    // The lists and measures of logged data.
    s.showLoggedItems = [](bool features)
    {
        CLoggedItemsDlg dlg(ShellMainWindow());
        dlg.m_bSelectMode = false;
        dlg.m_nListKind = features ? FLK_FEATURES : FLK_POINTS;
        dlg.DoModal();
    };
    s.chooseOpenFeature = []() -> CUdfFeatureRecord*
    {
        CLoggedItemsDlg dlg(ShellMainWindow());
        dlg.m_bSelectMode = true;
        dlg.m_nListKind = FLK_IN_PROGRESS;
        return dlg.DoModal() == IDOK ? dlg.m_pSelectedFeature : nullptr;
    };
    s.showFind =
        [](bool picking, CUdfFeatureRecord*& feature, CBasemapElement*& element, CVectorLayer*& layer)
    {
        feature = nullptr;
        element = nullptr;
        layer = nullptr;
        CFindDlg dlg(ShellMainWindow(), picking);
        if (dlg.DoModal() != IDOK || !picking)
            return false;
        feature = dlg.m_pFoundFeature;
        if (!feature && dlg.m_pFoundElement)
        {
            element = static_cast<CBasemapElement*>(dlg.m_pFoundElement);
            layer = static_cast<CVectorLayer*>(dlg.m_pFoundLayer);
        }
        return feature || element;
    };
    s.showLengthArea = []
    {
        CLengthAreaDlg dlg(ShellMainWindow());
        dlg.DoModal();
    };
    s.askLineOffset = [](double& distance, int& side, bool intervalMode)
    {
        CLineOffsetDlg dlg(ShellMainWindow());
        dlg.m_bIntervalMode = intervalMode ? 1 : 0;
        if (dlg.DoModal() != IDOK)
            return false;
        distance = dlg.m_dDistance;
        side = dlg.m_nSides;
        return true;
    };
    // Point relocation: the point picked on Point Select's Point page, moved to a manual position
    // or to an averaged GPS position.
    s.selectPoint = [](const CString& title, CUdfPointRecord* preselected) -> CUdfPointRecord*
    {
        CPointSelectDlg dlg(true, false, false, false, false, ShellMainWindow());
        dlg.m_strTitle = title;
        dlg.m_PointPage.SetSelectedFeature(preselected);
        dlg.SetStartPage(0);
        if (dlg.DoModal() != IDOK || !dlg.m_bFromPointPage)
            return nullptr;
        // The list's rows are the project's own point records.
        return const_cast<CUdfPointRecord*>(dlg.m_Result.m_pPointRecord);
    };
    s.relocateManual = [](CUdfPointRecord* point, double lat, double lon)
    {
        CRelocatePointManualDlg dlg(ShellMainWindow());
        dlg.m_pPoint = point;
        dlg.m_dLat = lat;
        dlg.m_dLon = lon;
        dlg.DoModal();
    };
    s.relocateByGps = [](CUdfPointRecord* point)
    {
        CRelocatePointDlg dlg(ShellMainWindow());
        dlg.m_pPoint = point;
        dlg.DoModal();
    };
    s.logByInterval = [](CLogFeature& feature, const CString& pointName, const CIntervalLogOptions& options)
    {
        CLogByIntervalDlg dlg(std::move(feature), pointName, ShellMainWindow());
        if (options.extents)
            dlg.SetMapExtents(*options.extents);
        dlg.m_bWithOffset = options.withOffset ? 1 : 0;
        dlg.m_nOffsetSide = options.offsetSide;
        dlg.m_dOffsetDistance = options.offsetDistance;
        dlg.DoModal();
    };
}

void UpdateFeatureAutoValues(CUdfFeatureRecord* feature, CUdfPointRecord* point)
{
    Catalog().UpdateFeatureValues(feature, point);
}

void SerialPortsLoadSettings()
{
    UserSerialPort(0).LoadSettings();
    UserSerialPort(1).LoadSettings();
}

void SerialPortsSaveSettings()
{
    UserSerialPort(0).SaveSettings();
    UserSerialPort(1).SaveSettings();
}
