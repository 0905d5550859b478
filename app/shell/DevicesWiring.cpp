// The program's side of the positioning devices: the GPS dialog, the Satellite Signal dialog,
// Height of Object and the laser's Offset/Traverse options open from the view's commands; the
// raw data logs and the connector receivers come from the devices library; the GPS cursor and
// track are members of the application drawn by the map. This file sits on the receiver
// library's side (its signal names clash with the project records').
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellLaserProfile.h"
#include "shell/ShellServices.h"

#include "devices/ConnectorReceivers.h"
#include "devices/GpsCursor.h"
#include "devices/GpsDlg.h"
#include "devices/GpsProfile.h"
#include "devices/GpsTrack.h"
#include "devices/HeightDlg.h"
#include "devices/LaserConfigDlg.h"
#include "devices/LaserSettings.h"
#include "devices/RawDataLogs.h"
#include "devices/RawLogProject.h"
#include "devices/SkyPlot.h"
#include "gps/CGPSEngine.h"
#include "mapcontrol/MapApp.h"

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

// The raw data logs and the connector receivers append their marks to the open project.
CRawLogProject& RawLogProjectOfTheProgram()
{
    static CActiveDocumentProject project([] { return App() ? App()->GetActiveDoc() : nullptr; });
    return project;
}

// What the connector receivers ask of the running program.
class CProgramConnectorServices : public CConnectorServices
{
public:
    HWND GetMainWindow() override
    {
        CWnd* frame = ShellMainWindow();
        return frame ? frame->m_hWnd : nullptr;
    }
    CGPSReceiver* GetCurrentReceiver() override { return App() ? App()->m_GpsEngine.GetReceiver() : nullptr; }
    int GetGpsPort() override { return App() ? App()->m_ReceiverPort : 1; }
    bool IsExternalRawLogging() override { return ShellGpsRawLogging(); }
    CString GetProgramFolder() override { return App() ? App()->m_ProgramFolder : CString(L"\\"); }
    CString GetConnectorLocation() override
    {
        return App() ? App()->GetProfileString(L"Persist", L"WCloc", L"") : CString();
    }
    CRawLogProject& GetRawLogProject() override { return RawLogProjectOfTheProgram(); }
};

// The program's laser settings read for a given log-with source rather than the one in force.
class CLogWithLaserProfile : public CProgramLaserProfile
{
public:
    explicit CLogWithLaserProfile(int logWith) : m_logWith(logWith) {}
    int GetLogWith() override { return m_logWith; }

private:
    int m_logWith;
};

// What the GPS dialog asks of the running program.
class CProgramGpsDialogServices : public CGpsDialogServices
{
public:
    explicit CProgramGpsDialogServices(COrvaFieldApp& app) : m_app(app) {}
    bool ActivateGpsReceiver() override { return m_app.ActivateGpsReceiver(); }
    CString GetBeaconFolder() override { return m_app.m_ProgramFolder; }
    CString GetDataFolder() override { return m_app.m_DataFolder; }

private:
    COrvaFieldApp& m_app;
};

// The GPS cursor and track of the running program.
struct CProgramGpsMarks
{
    CGpsCursor cursor;
    CGpsTrack track;
    CAppProfile profile;
};

// Made once and kept for the whole run (the track listens for fixes until the program ends).
CProgramGpsMarks& Marks()
{
    static CProgramGpsMarks* marks = new CProgramGpsMarks;
    return *marks;
}
} // namespace

void InstallDevicesServices()
{
    CShellServices& s = ShellServices();
    s.showGpsDialog = []
    {
        if (COrvaFieldApp* app = App())
        {
            CProgramGpsDialogServices services(*app);
            ShowGpsDialog(app->m_GpsEngine, services, ShellMainWindow());
        }
    };
    s.showSkyPlot = [] { ShowSatelliteSignalDialog(ShellMainWindow()); };
    s.showHeightOfObject = [] { RunHeightOfObjectDialog(ShellMainWindow()); };
    s.showLaserConfig = []
    {
        static CProgramLaserProfile profile;
        CLaserSettings settings(profile);
        settings.Load();
        CLaserConfigDlg dlg(settings, App() ? App()->GetLogWith() : 1, ShellMainWindow());
        return static_cast<int>(dlg.DoModal());
    };
    // The laser settings' answer for the log-with source the caller is asking about.
    s.laserUseGps = [](int logWith)
    {
        CLogWithLaserProfile profile(logWith);
        CLaserSettings settings(profile);
        settings.Load();
        return settings.GetUseGps();
    };
    s.createRawDataLog = [](CGPSReceiver* receiver)
    { return CreateRawDataLog(receiver, ShellMainWindow(), RawLogProjectOfTheProgram()); };
    static CProgramConnectorServices connectorServices;
    SetConnectorServices(&connectorServices);
    s.registerConnectorReceivers = []
    {
        COrvaFieldApp* app = App();
        if (!app)
            return;
        RegisterConnectorReceivers(
            // The engine refuses a name it lists already; the refused receiver is then not its
            // to own, and the registration deletes it.
            [app](CGPSReceiver* receiver) { return app->m_GpsEngine.AddReceiver(receiver); });
    };

    // The GPS cursor and track, drawn by the map and kept in the profile.
    CProgramGpsMarks& marks = Marks();
    GetMapApp().m_pGpsCursor = &marks.cursor;
    GetMapApp().m_pGpsTrack = &marks.track;
    s.isGpsTrackShown = [] { return Marks().track.IsShown(); };
    s.setGpsTrackShown = [](bool shown)
    {
        Marks().track.SetShown(shown);
        Marks().track.Save(Marks().profile);
    };
    s.showGpsTrackSettings = []
    {
        const bool ok = ShowGpsTrackSettings(Marks().track, ShellMainWindow());
        if (ok)
            Marks().track.Save(Marks().profile);
        return ok ? IDOK : IDCANCEL;
    };
    s.showGpsCursorSettings = []
    {
        const bool ok = ShowGpsCursorSettings(Marks().cursor, ShellMainWindow());
        if (ok)
            Marks().cursor.Save(Marks().profile);
        return ok ? IDOK : IDCANCEL;
    };
}

void GpsMarksLoadSettings()
{
    Marks().cursor.Load(Marks().profile);
    Marks().track.Load(Marks().profile);
}

void GpsMarksSaveSettings()
{
    Marks().cursor.Save(Marks().profile);
    Marks().track.Save(Marks().profile);
}

bool ShellAcceptConnectorRecord(HWND sender)
{
    return AcceptConnectorRecord(sender);
}
