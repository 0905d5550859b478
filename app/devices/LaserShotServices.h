// Connects the foundation's single-shot routine (TakeLaserShot) to the real laser device: the
// laser is opened with the application's laser settings and read with the device's line
// assembly, while the GPS engine, the wait dialog and the document stay with the program's own
// services, to which everything else is forwarded.
#pragma once

#include "devices/LaserDevice.h"

#include "foundation/LaserGpsSharing.h"

struct LaserPortSettings
{
    int model = 0;
    int baudRate = 4800;
    int port = 1;
    bool useBluetooth = false;
    CString bluetoothText;
};

// The program's part of a single shot: its ports, the GPS engine, the wait dialog and the document.
class CLaserShotProgram
{
public:
    virtual ~CLaserShotProgram() = default;
    virtual int GetLaserPort() = 0;
    virtual int GetGpsPort() = 0;
    virtual void PauseGps() = 0;
    virtual void ResumeGps() = 0;
    virtual void ShowWaitDialog() = 0;
    virtual bool IsWaitCancelled() = 0;
    virtual void CloseWaitDialog() = 0;
    virtual void SetCurrentLaserShot(const CLaserShot& shot) = 0;
};

class CDeviceLaserShotServices : public CLaserGpsServices
{
public:
    // program: the GPS, wait-dialog and document services; settings: read at every OpenLaser.
    CDeviceLaserShotServices(CLaserShotProgram& program, LaserPortSettings (*settings)())
        : m_program(program), m_settings(settings)
    {
    }

    int GetLaserPort() override { return m_program.GetLaserPort(); }
    int GetGpsPort() override { return m_program.GetGpsPort(); }
    void PauseGps() override { m_program.PauseGps(); }
    void ResumeGps() override { m_program.ResumeGps(); }
    void ShowWaitDialog() override { m_program.ShowWaitDialog(); }
    bool IsWaitCancelled() override { return m_program.IsWaitCancelled(); }
    void CloseWaitDialog() override { m_program.CloseWaitDialog(); }
    void SetCurrentLaserShot(const CLaserShot& shot) override { m_program.SetCurrentLaserShot(shot); }

    bool OpenLaser() override;
    CString GetLaserFailure() override { return m_Laser.OpenFailureText(); }
    bool ReadMeasurement(CLaserShot& shot, bool& cancel) override;
    void CloseLaser() override;

    CLaserDevice m_Laser;

private:
    CLaserShotProgram& m_program;
    LaserPortSettings (*m_settings)();
    CLaserLineBuffer m_pending;
};
