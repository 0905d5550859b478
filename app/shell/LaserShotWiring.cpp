// The single laser measurement of the program (TakeLaserShot: the Height of Object dialog and
// its laser page): the laser device is opened with the application's laser settings and read
// by the devices' line assembly; the GPS engine is paused around it, "Waiting for Laser Shot"
// lets the user cancel, and the shot is kept by the active document as its pending laser shot,
// which the automatic values of the next logged feature read.
#include "shell/COrvaFieldApp.h"

#include "devices/LaserShot.h"
#include "devices/LaserShotServices.h"
#include "devices/WaitLaserShotDlg.h"
#include "project/COrvaFieldDoc.h"

#include <memory>

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

// The program's side: ports, the GPS engine, the wait box and the document. Opening and reading
// the laser are the device layer's (CDeviceLaserShotServices), which wraps this object.
class CProgramLaserShotServices : public CLaserShotProgram
{
public:
    int GetLaserPort() override { return App() ? App()->m_LaserPort : 1; }
    int GetGpsPort() override { return App() ? App()->m_ReceiverPort : 1; }
    void PauseGps() override { ShellStopGps(); }
    // The receiver starts again only where the user has one: with "No GPS" set it stays off.
    void ResumeGps() override
    {
        if (App() && !App()->m_NoGps)
            App()->ActivateGpsReceiver();
    }
    void ShowWaitDialog() override { m_wait = std::make_unique<CWaitLaserShotDlg>(GetLaserPort()); }
    // A wait whose box is gone (or never came up) has no way left to end it: it counts as
    // cancelled.
    bool IsWaitCancelled() override { return !m_wait || !m_wait->GetSafeHwnd() || m_wait->IsCancelled(); }
    void CloseWaitDialog() override { m_wait.reset(); }
    void SetCurrentLaserShot(const CLaserShot& shot) override
    {
        if (COrvaFieldDoc* doc = App() ? App()->GetActiveDoc() : nullptr)
            doc->m_pendingLaserShot = std::make_unique<CLaserShot>(shot);
    }

private:
    std::unique_ptr<CWaitLaserShotDlg> m_wait;
};

LaserPortSettings ProgramLaserPortSettings()
{
    LaserPortSettings s;
    COrvaFieldApp* app = App();
    if (!app)
        return s;
    s.model = app->m_LaserBrand;
    s.baudRate = app->m_LaserBaud;
    s.port = app->m_LaserPort;
    s.useBluetooth = app->m_LaserBluetooth;
    s.bluetoothText = app->m_LaserBtCode;
    return s;
}
} // namespace

void InstallLaserShotServices()
{
    static CProgramLaserShotServices program;
    static CDeviceLaserShotServices device(program, ProgramLaserPortSettings);
    SetLaserGpsServices(&device);
}
