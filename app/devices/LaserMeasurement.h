// One laser logging operation: makes sure of the reference points of the method in force, runs
// the method's input dialog while a reader thread feeds it shots, computes the new position and
// logs it (or moves the point being relocated). Positions are projected grid coordinates in
// metres; directions are mathematical angles in radians.
//
// The application, its dialogs, the GPS engine and the document are reached through
// CLaserMeasurementServices, which the program provides (tests give a double).
#pragma once

#include "devices/LaserDevice.h"

#include <atomic>
#include <thread>

class CLaserSettings;

struct LaserPoint
{
    double x = 0, y = 0, z = 0;
};

// What a one-shot laser input dialog returns with OK.
struct CLaserInputResult
{
    double m_HorizontalDistance = 0;
    double m_SecondDistance = 0;
    double m_VerticalDistance = 0;
    double m_Angle = 0;
    double m_TargetHeight = 0;
    int m_Backsight = 0;
    int m_OccupyTarget = 0;
    int m_Right = 0;
};

class CLaserMeasurement;
class CLaserDialogServices;

// Message ids of the controller's prompts.
enum LaserPrompt : unsigned
{
    IDS_LASER_NO_LAST_POINT = 430,
    IDS_LASER_RETRY = 431,
    IDS_LASER_BLUETOOTH_RETRY = 33643,
    IDS_LASER_NO_TRIANGLE = 432,
    IDS_LASER_PLUG_LASER = 433,
    IDS_LASER_PLUG_GPS = 434,
    IDS_LASER_NO_CONTINUOUS_MANUAL = 895,
};

class CLaserMeasurementServices
{
public:
    virtual ~CLaserMeasurementServices() = default;
    virtual CLaserSettings& Settings() = 0;
    virtual int GetLogWith() = 0;
    virtual bool NoLaser() = 0;
    virtual bool NoGps() = 0;
    virtual int GetLaserPort() = 0;
    virtual int GetGpsPort() = 0;
    virtual int GetLaserBrand() = 0;
    virtual int GetLaserBaud() = 0;
    virtual bool GetLaserBluetooth() = 0;
    virtual CString GetLaserBluetoothCode() = 0;
    virtual void StopGps() = 0;
    virtual void StartGps() = 0;
    // The program's message box with the string of that id (formatted with the text); the answer.
    virtual int Message(unsigned id, unsigned type, const CString& text) = 0;
    // The message with the ticked "Don't show this message again this session" box; true when the
    // box was still ticked on closing.
    virtual bool MessageDontAsk(unsigned id, int port) = 0;
    // Hands a heap shot to the main window (WM_LASER_SHOT); false when it could not be posted.
    virtual bool PostShot(CLaserShot* shot) = 0;

    // The application's reference points (1 and 2) and the reuse-reference flag.
    virtual LaserPoint GetReferencePoint(int n) = 0;
    virtual void SetReferencePoint(int n, const LaserPoint& point) = 0;
    virtual bool IsReferencePointSet(int n) = 0;
    virtual void SetReferencePointSet(int n, bool set) = 0;
    virtual bool GetReuseReference() = 0;

    // The feature being logged (opaque to the controller).
    virtual void* BeginLogFeature(CString& pointName) = 0;
    virtual void* CreateLogFeature() = 0;
    virtual bool AskForAttributes() = 0;
    virtual int GetLogTargetMode() = 0;
    virtual CString PreviousFeatureFirstPointName(void* feature) = 0;
    virtual CString FirstPointName(void* feature) = 0;
    virtual bool CreateFeatureAttributes(void* feature) = 0;
    virtual void* ChangeLogFeature(void* feature, CString& pointName) = 0;
    virtual bool LogPointToFeature(void* feature, const LaserPoint& point, const CString& pointName) = 0;
    virtual bool RelocatePoint(void* point, const LaserPoint& position) = 0;
    virtual void DeleteFeature(void* feature) = 0;
    virtual bool GetLastPoint(LaserPoint& point) = 0;

    // The dialogs: the input dialog of a method (IDOK with the result filled), the continuous
    // dialog, the map pick and the GPS reference dialog.
    virtual int RunInputDialog(int method, int azimuthMode, CLaserMeasurement& controller,
                               CLaserInputResult& result) = 0;
    virtual void RunContinuousDialog(CLaserMeasurement& controller) = 0;
    virtual bool SelectReferencePoint(const CString& title, LaserPoint& point) = 0;
    virtual bool RunGpsReferenceDialog(CLaserMeasurement& controller, const CString& title,
                                       LaserPoint& point) = 0;
};

class CLaserMeasurement
{
public:
    explicit CLaserMeasurement(CLaserMeasurementServices& services) : m_services(services) {}
    ~CLaserMeasurement();
    CLaserMeasurement(const CLaserMeasurement&) = delete;
    CLaserMeasurement& operator=(const CLaserMeasurement&) = delete;

    void SetPointToRelocate(void* point)
    {
        m_relocate = true;
        m_pointToRelocate = point;
    }
    bool Run();
    bool StartLaserThread();
    // Asks whether to try the laser's port again, with the reason a Bluetooth port gave; true on Yes.
    bool AskRetryLaser();
    void StopLaserThread();
    bool IsReaderRunning() const { return m_reader.joinable(); }

    bool EnsureReferencePoint(int n, const CString& title);
    // The map pick of a reference point (the program's Select Reference Point dialog).
    bool SelectReferencePoint(const CString& title, LaserPoint& point)
    {
        return m_services.SelectReferencePoint(title, point);
    }
    // The Reference Point Display dialog (the Refs buttons), with the services of the dialog whose
    // button opened it.
    void ShowReferencePoints(CLaserDialogServices& services);
    CLaserMeasurementServices& Services() { return m_services; }
    bool PrepareFeature();
    void ChangeFeature();
    void* GetFeature() const { return m_feature; }
    // The feature record was deleted by a dialog: the controller no longer holds it.
    void ForgetFeature() { m_feature = nullptr; }
    const CString& GetPointName() const { return m_pointName; }
    bool Measure(LaserPoint& position);
    bool RunContinuous();

    // The placement of each method.
    bool Place(int method, const CLaserInputResult& input, LaserPoint& position);
    static bool SolveTriangleAngles(double a, double b, double c, double& a1, double& a2, double& a3);

    CLaserDevice m_Laser;

    // Shows prompts 433 and 434 again (tests; the program shows each once a session).
    static void ResetSessionPrompts();

private:
    void ReadLoop();
    void ResumeGps();

    CLaserMeasurementServices& m_services;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    bool m_gpsStopped = false;
    void* m_feature = nullptr;
    CString m_pointName;
    bool m_relocate = false;
    void* m_pointToRelocate = nullptr;
};
