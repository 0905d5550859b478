// Laser logging in the program: Log a Point and Log Another with the laser as their source, Log
// Laser Offset and Relocate Point with the laser run the devices' laser measurement over the
// application, its open project and the view's map. The reference points live here for the whole
// run of the program; their set flags are the application's, which the view clears when the
// log-with source changes. This file sits on the project records' side; the GPS averaging map
// comes from LaserGpsWiring.cpp.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellLaserProfile.h"
#include "shell/ShellServices.h"

#include "devices/LaserLogging.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"

#include <cmath>
#include <memory>
#include <utility>

class CGPSData;

std::unique_ptr<CLaserGpsAverager> CreateShellLaserGpsAverager();

namespace
{
// Bitmap ids of the reference markers on the laser dialogs' maps.
constexpr int kRefMarker1 = 310;
constexpr int kRefMarker2 = 311;

COrvaFieldApp* App()
{
    return GetOrvaApp();
}

COrvaFieldDoc* Doc()
{
    return App() ? App()->GetActiveDoc() : nullptr;
}

COrvaFieldView* View()
{
    CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
    return frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
}

// The projected position of a geographic one (radians, metres); false when it cannot be converted.
bool ToProjected(double lat, double lon, double height, LaserPoint& point)
{
    return FoundationServices().LatLonToGrid(lat, lon, height, point.x, point.y, point.z);
}

bool ToGeographic(const LaserPoint& point, double& lat, double& lon, double& height)
{
    return FoundationServices().GridToLatLon(point.x, point.y, point.z, lat, lon, height);
}

CString FirstPointNameOf(const CUdfFeatureRecord* feature)
{
    if (!feature || feature->m_Points.IsEmpty())
        return CString();
    const CUdfPointRecord* first = const_cast<CUdfFeatureRecord*>(feature)->m_Points.GetHead();
    return first ? first->m_strName : CString();
}

class CShellLaserServices;

// The map of the reference-point dialogs: the program's map control with the "Menu" box, opened
// at the extents of the operation and showing the reference markers.
class CShellRefMap : public CLaserRefMap
{
public:
    CShellRefMap(CShellLaserServices& services, CLaserMeasurement& controller)
        : m_services(services), m_controller(controller)
    {
    }
    bool Create(CWnd* parent, const RECT& rect, UINT id) override;
    bool GetSelection(LaserPoint& point) override
    {
        const CGeoPosition* selected = m_Map.GetSelection();
        if (!selected)
            return false;
        CGeoPosition position = *selected;
        point = {position.GetX(), position.GetY(), position.GetZ()};
        return true;
    }
    bool GetExtents(CBoundingBox& box) override
    {
        if (!m_Map.GetSafeHwnd())
            return false;
        m_Map.GetExtents(box);
        return true;
    }
    void StoreExtents() override;
    void Refresh() override
    {
        if (m_Map.GetSafeHwnd())
            m_Map.Redraw();
    }

private:
    CShellLaserServices& m_services;
    CLaserMeasurement& m_controller;
    CMapControl m_Map;
};

class CShellLaserServices : public CDeviceLaserServices
{
public:
    CShellLaserServices() : m_settings(m_profile) {}

    // Before each operation: the settings in force and the extents of the view's map.
    void BeginOperation()
    {
        m_settings.Load();
        m_extentsSet = false;
        if (COrvaFieldView* view = View())
            if (CMapControl* map = view->GetMap(); map && map->GetSafeHwnd())
            {
                map->GetExtents(m_extents);
                m_extentsSet = true;
            }
    }
    bool GetStoredExtents(CBoundingBox& box) const
    {
        if (m_extentsSet)
            box = m_extents;
        return m_extentsSet;
    }
    void StoreExtents(const CBoundingBox& box)
    {
        m_extents = box;
        m_extentsSet = true;
    }

    // The application's settings and ports.
    CLaserSettings& Settings() override { return m_settings; }
    int GetLogWith() override { return App() ? App()->GetLogWith() : 1; }
    bool NoLaser() override { return App() && App()->m_NoLaser; }
    bool NoGps() override { return !App() || App()->m_NoGps; }
    // The settings page stores 99 as the laser port when a socket or the built-in Bluetooth is used.
    int GetLaserPort() override { return App() ? App()->m_LaserPort : 1; }
    int GetGpsPort() override { return App() ? App()->m_ReceiverPort : 1; }
    int GetLaserBrand() override { return App() ? App()->m_LaserBrand : 0; }
    int GetLaserBaud() override { return App() ? App()->m_LaserBaud : 4800; }
    bool GetLaserBluetooth() override { return App() && App()->m_LaserBluetooth; }
    CString GetLaserBluetoothCode() override { return App() ? App()->m_LaserBtCode : CString(); }
    void StopGps() override { ShellStopGps(); }
    void StartGps() override
    {
        if (App())
            App()->ActivateGpsReceiver();
    }

    // Reference points: the positions here, the set flags the application's.
    LaserPoint GetReferencePoint(int n) override { return n == 1 || n == 2 ? m_refs[n] : LaserPoint(); }
    void SetReferencePoint(int n, const LaserPoint& point) override
    {
        if (n == 1 || n == 2)
            m_refs[n] = point;
    }
    bool IsReferencePointSet(int n) override { return App() && App()->IsReferencePointSet(n); }
    void SetReferencePointSet(int n, bool set) override
    {
        if (!App())
            return;
        if (n == 1)
            App()->m_RefPoint1Set = set;
        else if (n == 2)
            App()->m_RefPoint2Set = set;
    }
    // Set by the dialogs that log several points and, with the laser as the source, by Log
    // Laser Offset (Log Another Same Reference) for its run.
    bool GetReuseReference() override
    {
        return m_reuse || (App() && App()->m_LaserFlag && App()->GetLogWith() == 2);
    }

    // The feature being logged.
    void* BeginLogFeature(CString& pointName) override
    {
        return App() ? App()->CreateLogFeatureWithAttributes(pointName) : nullptr;
    }
    void* CreateLogFeature() override { return App() ? App()->CreateLogFeature() : nullptr; }
    bool AskForAttributes() override { return App() && App()->m_AskForAttributes; }
    int GetLogTargetMode() override { return Doc() ? Doc()->m_LogTarget.m_nMode : 3; }
    CString PreviousFeatureFirstPointName(void* feature) override
    {
        return FirstPointNameOf(PreviousFeature(feature));
    }
    CString FirstPointName(void* feature) override
    {
        return FirstPointNameOf(static_cast<CUdfFeatureRecord*>(feature));
    }
    bool CreateFeatureAttributes(void* feature) override
    {
        CUdfFeatureRecord* previous = PreviousFeature(feature);
        return App() && Doc() &&
               App()->CreateFeatureAttributes(previous, static_cast<CUdfFeatureRecord*>(feature),
                                              Doc()->m_LogTarget.m_pFeatureType);
    }
    // The Feature buttons: another feature type for the point about to be logged; the old
    // feature stays when the user cancels. An emptied name becomes "PT", as for a new feature.
    void* ChangeLogFeature(void* feature, CString& pointName) override
    {
        if (!App())
            return feature;
        void* result = App()->ChangeLogFeatureType(static_cast<CUdfFeatureRecord*>(feature), pointName);
        if (pointName.IsEmpty())
            pointName = L"PT";
        return result;
    }
    bool LogPointToFeature(void* feature, const LaserPoint& point, const CString& pointName) override
    {
        return LogPoint(feature, point, pointName) != nullptr;
    }
    bool RelocatePoint(void* point, const LaserPoint& position) override
    {
        double lat = 0, lon = 0, height = 0;
        if (!App() || !point || !ToGeographic(position, lat, lon, height))
            return false;
        return App()->RelocatePoint(static_cast<CUdfPointRecord*>(point), lat, lon, height, 0, 0, 3);
    }
    // The record was made for this operation and never written.
    void DeleteFeature(void* feature) override { delete static_cast<CUdfFeatureRecord*>(feature); }
    bool GetLastPoint(LaserPoint& point) override
    {
        const CUdfPointRecord* last = Doc() ? Doc()->GetLastPoint() : nullptr;
        return last && ToProjected(last->m_dLatitude, last->m_dLongitude, last->m_dHeight, point);
    }

    // The dialogs' side.
    bool CanChangeFeature() override
    {
        return App() && (App()->m_AskForAttributes || App()->m_AskForPointName);
    }
    CWnd* GetMainWindow() override { return ShellMainWindow(); }
    std::unique_ptr<CLaserRefMap> CreateRefMap(CLaserMeasurement& controller) override
    {
        return std::make_unique<CShellRefMap>(*this, controller);
    }
    std::unique_ptr<CLaserGpsAverager> CreateGpsAverager() override { return CreateShellLaserGpsAverager(); }
    int SetStylusMode(int mode) override
    {
        if (!App())
            return mode;
        const int former = App()->GetMapMode();
        App()->SetStylusMode(mode);
        return former;
    }
    void SetIdleAllowed(bool allowed) override
    {
        if (App())
            App()->SetIdleAllowed(allowed);
    }
    CString FormatGpsQuality(LPARAM fix) override
    {
        const auto* data = reinterpret_cast<const CGPSData*>(fix);
        return App() && data ? App()->FormatGpsQuality(*data) : CString();
    }
    void* LogPoint(void* feature, const LaserPoint& position, const CString& pointName) override
    {
        double lat = 0, lon = 0, height = 0;
        if (!App() || !feature || !ToGeographic(position, lat, lon, height))
            return nullptr;
        return App()->LogPointToFeature(static_cast<CUdfFeatureRecord*>(feature), lat, lon, height, 0,
                                        pointName, 0, 1, 3, true, true, 0, 0);
    }
    bool DeletePoint(void* point) override
    {
        if (!Doc() || !point)
            return false;
        Doc()->DeletePoint(static_cast<CUdfPointRecord*>(point));
        return true;
    }
    bool SetReuseReference(bool reuse) override { return std::exchange(m_reuse, reuse); }
    void SetLogTargetMode(int mode) override
    {
        if (Doc())
            Doc()->m_LogTarget.m_nMode = mode;
    }

private:
    // The feature whose id is one less than the feature's.
    CUdfFeatureRecord* PreviousFeature(void* feature)
    {
        const auto* record = static_cast<CUdfFeatureRecord*>(feature);
        if (!record || !Doc() || record->GetId() == 0)
            return nullptr;
        return Doc()->FindFeature(record->GetId() - 1);
    }

    CProgramLaserProfile m_profile;
    CLaserSettings m_settings;
    LaserPoint m_refs[3];
    bool m_reuse = false;
    CBoundingBox m_extents;
    bool m_extentsSet = false;
};

bool CShellRefMap::Create(CWnd* parent, const RECT& rect, UINT id)
{
    if (!m_Map.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id))
        return false;
    m_Map.m_bShowMenuButton = true;
    CBoundingBox extents;
    if (m_services.GetStoredExtents(extents))
        m_Map.SetExtents(extents);
    CLaserMeasurementServices& services = m_controller.Services();
    for (int n : {1, 2})
        if (services.IsReferencePointSet(n))
        {
            const LaserPoint p = services.GetReferencePoint(n);
            const int marker = n == 1 ? kRefMarker1 : kRefMarker2;
            m_Map.m_markers.RemoveMarker(marker);
            CGeoPosition at;
            if (!CGeoPosition::FromProjected(p.x, p.y, p.z, at))
                continue;
            m_Map.m_markers.AddMarker(at, marker);
            m_Map.m_markers.SetVisible(true);
        }
    return true;
}

void CShellRefMap::StoreExtents()
{
    CBoundingBox box;
    if (GetExtents(box))
        m_services.StoreExtents(box);
}

CShellLaserServices& LaserServices()
{
    // Kept for the whole run: the reference points outlive each operation.
    static CShellLaserServices* services = new CShellLaserServices;
    return *services;
}

} // namespace

void ForgetLaserReferencesAt(double lat, double lon, double height)
{
    LaserPoint at;
    if (!App() || !ToProjected(lat, lon, height, at))
        return;
    CShellLaserServices& services = LaserServices();
    // A reference taken from a point stands where the point stood: within a millimetre of it.
    const double tolerance = MetresToGrid(0.001);
    for (int n : {1, 2})
    {
        const LaserPoint r = services.GetReferencePoint(n);
        if (services.IsReferencePointSet(n) && std::fabs(r.x - at.x) <= tolerance &&
            std::fabs(r.y - at.y) <= tolerance)
            services.SetReferencePointSet(n, false);
    }
}

namespace
{
bool LogWithLaser()
{
    CShellLaserServices& services = LaserServices();
    services.BeginOperation();
    return LogPointWithLaser(services);
}
} // namespace

void InstallLaserShotServices();

void InstallLaserServices()
{
    InstallLaserShotServices();
    // A reference point taken from a logged point stands where that point stands; deleting or
    // moving the point makes the stored reference stale.
    GetProjectApp().laserReferencesPoint = [](const CUdfPointRecord* point)
    {
        LaserPoint p;
        if (!point || !ToProjected(point->m_dLatitude, point->m_dLongitude, point->m_dHeight, p))
            return false;
        CShellLaserServices& services = LaserServices();
        for (int n : {1, 2})
        {
            if (!services.IsReferencePointSet(n))
                continue;
            const LaserPoint r = services.GetReferencePoint(n);
            if (std::fabs(r.x - p.x) < 1e-3 && std::fabs(r.y - p.y) < 1e-3)
                return true;
        }
        return false;
    };
    CShellServices& s = ShellServices();
    s.relocateByLaser = [](CUdfPointRecord* point)
    {
        CShellLaserServices& services = LaserServices();
        services.BeginOperation();
        return RelocatePointWithLaser(services, point);
    };
    // Logging by source: the laser runs one measurement; the other sources keep their dialogs.
    std::function<void(int)> other = s.logBySource;
    s.logBySource = [other](int logWith)
    {
        if (logWith != 2)
        {
            if (other)
                other(logWith);
            return;
        }
        LogWithLaser();
        if (COrvaFieldView* view = View())
            view->InvalidatePanel();
    };
}
