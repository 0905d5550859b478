#include "devices/LaserMeasurement.h"

#include "devices/LaserSettings.h"

#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "foundation/TextHelpers.h"

#include "ui/MessageBox.h"
#include "ui/WndTypes.h"

#include <cmath>
#include <new>

namespace
{
bool g_showPlugLaser = true;
bool g_showPlugGps = true;
} // namespace

void CLaserMeasurement::ResetSessionPrompts()
{
    g_showPlugLaser = g_showPlugGps = true;
}

CLaserMeasurement::~CLaserMeasurement()
{
    StopLaserThread();
}

bool CLaserMeasurement::Run()
{
    CLaserSettings& settings = m_services.Settings();
    if (m_services.GetLogWith() == 2 && settings.GetMethod() == 2 && settings.GetAzimuthMode() == 2)
    {
        if (m_relocate)
            return false;
        if (m_services.NoLaser())
        {
            m_services.Message(IDS_LASER_NO_CONTINUOUS_MANUAL, MB_OK | MB_ICONEXCLAMATION, CString());
            return false;
        }
        return RunContinuous();
    }
    bool logged = false;
    bool relocated = false;
    LaserPoint position;
    if (Measure(position))
    {
        if (m_relocate)
            // A failed move leaves the point where it was; the caller must not treat it as done.
            relocated = m_services.RelocatePoint(m_pointToRelocate, position);
        else
            logged = m_services.LogPointToFeature(m_feature, position, m_pointName);
    }
    // Nothing logged: a new feature made for the point is freed, the open feature left as it is.
    if (!logged)
        m_feature.Reset();
    return logged || relocated;
}

bool CLaserMeasurement::PrepareFeature()
{
    if (!m_services.GetReuseReference())
    {
        m_feature = m_services.BeginLogFeature(m_pointName);
        if (m_pointName.IsEmpty())
            m_pointName = L"PT";
        return true;
    }
    m_feature = m_services.CreateLogFeature();
    if (!m_feature)
        return true;
    // The previous feature is the feature logged last, as the document keeps it.
    if (!m_services.AskForAttributes())
    {
        m_pointName = m_services.PreviousFeatureFirstPointName();
        return true;
    }
    // Points go on into the open feature.
    if (!m_feature.IsNew())
    {
        m_pointName = m_services.FirstPointName(m_feature);
        IncrementNameNumber(m_pointName);
        return true;
    }
    if (m_services.GetLogTargetMode() == 1)
    {
        if (!m_services.CreateFeatureAttributes(m_feature))
            return false;
        m_pointName = m_services.PreviousFeatureFirstPointName();
        IncrementNameNumber(m_pointName);
        return true;
    }
    return false;
}

void CLaserMeasurement::ChangeFeature()
{
    // The dialogs run message loops: a shot that comes meanwhile logs into the feature held here
    // and prepares the next one, and the change applies to what is held when they close.
    m_services.ChangeLogFeature(m_feature, m_pointName);
}

bool CLaserMeasurement::EnsureReferencePoint(int n, const CString& title)
{
    if (m_services.GetReuseReference())
    {
        if (n == 1)
            return m_services.IsReferencePointSet(1);
        if (m_services.IsReferencePointSet(2))
            return true;
    }
    LaserPoint point;
    switch (m_services.Settings().GetReferenceMode())
    {
    case 0:
        if (!m_services.GetLastPoint(point))
        {
            m_services.Message(IDS_LASER_NO_LAST_POINT, MB_OK, CString());
            return false;
        }
        break;
    case 1:
        if (!m_services.SelectReferencePoint(title, point))
            return false;
        break;
    case 2:
        if (!m_services.RunGpsReferenceDialog(*this, title, point))
            return false;
        break;
    default:
        return false;
    }
    if (n == 1)
    {
        m_services.SetReferencePointSet(1, false);
        m_services.SetReferencePointSet(2, false);
    }
    m_services.SetReferencePoint(n, point);
    m_services.SetReferencePointSet(n, true);
    return true;
}

bool CLaserMeasurement::Measure(LaserPoint& position)
{
    if (!PrepareFeature() || !m_feature)
        return false;
    if (!EnsureReferencePoint(1, CString()))
        return false;
    CLaserSettings& settings = m_services.Settings();
    const int method = settings.GetMethod();
    const int azimuthMode = settings.GetAzimuthMode();
    if (method < 0 || method > 2 || (method == 2 && (azimuthMode < 0 || azimuthMode > 2)))
        return false;
    const bool noLaser = m_services.NoLaser();
    if (!noLaser)
        while (!StartLaserThread())
            if (!AskRetryLaser())
            {
                // The engine was stopped for a laser that never opened: give the GPS back.
                ResumeGps();
                return false;
            }
    CLaserInputResult result;
    const int answer = m_services.RunInputDialog(method, azimuthMode, *this, result);
    if (!noLaser)
        StopLaserThread();
    if (answer != IDOK)
        return false;
    return Place(method, result, position);
}

bool CLaserMeasurement::Place(int method, const CLaserInputResult& in, LaserPoint& position)
{
    const LaserPoint p1 = m_services.GetReferencePoint(1);
    const double h = m_services.Settings().m_InstrumentHeight;
    const double rise = in.m_VerticalDistance + h - in.m_TargetHeight;
    // The shot's distances are metres; the reference points are grid coordinates, which may be
    // feet. Heights are metres in every system.
    const double d = in.m_HorizontalDistance;
    const double gridD = MetresToGrid(d);
    if (method == 0)
    {
        // Reference point 2 is only known once the dialog's Next has set it; an unset point would
        // place the target from a stale or empty record.
        if (!m_services.IsReferencePointSet(2))
            return false;
        const LaserPoint p2 = m_services.GetReferencePoint(2);
        const double base = GridToMetres(std::hypot(p2.x - p1.x, p2.y - p1.y));
        const double bearing = std::atan2(p2.y - p1.y, p2.x - p1.x);
        double a1 = 0, a2 = 0, a3 = 0;
        if (!SolveTriangleAngles(base, in.m_SecondDistance, d, a1, a2, a3))
        {
            // The three distances in the user's display units.
            m_services.Message(IDS_LASER_NO_TRIANGLE, MB_OK,
                               FormatDistance(base, 2, false) + L"|" + FormatDistance(d, 2, false) + L"|" +
                                   FormatDistance(in.m_SecondDistance, 2, false));
            return false;
        }
        const double theta = in.m_Right == 1 ? bearing + a1 : bearing - a1;
        const double s = in.m_OccupyTarget == 1 ? -1.0 : 1.0;
        position = {p1.x + gridD * std::cos(theta), p1.y + gridD * std::sin(theta), p1.z + s * rise};
        return true;
    }
    if (method == 1)
    {
        double theta = in.m_Angle;
        if (m_services.IsReferencePointSet(2))
        {
            const LaserPoint p2 = m_services.GetReferencePoint(2);
            theta = std::atan2(p2.y - p1.y, p2.x - p1.x) + in.m_Angle - M_PI / 2;
        }
        position = {p1.x + gridD * std::cos(theta), p1.y + gridD * std::sin(theta), p1.z + rise};
        return true;
    }
    if (method == 2)
    {
        const double s = in.m_Backsight == 1 ? -1.0 : 1.0;
        position = {p1.x + s * gridD * std::cos(in.m_Angle), p1.y + s * gridD * std::sin(in.m_Angle),
                    p1.z + s * rise};
        return true;
    }
    return false;
}

bool CLaserMeasurement::SolveTriangleAngles(double a, double b, double c, double& a1, double& a2, double& a3)
{
    if (!(a + b > c && c + a > b && b + c > a))
        return false;
    const double c1 = c / (2 * a) + a / (2 * c) - b * b / (2 * c * a);
    const double c2 = a / (2 * b) + b / (2 * a) - c * c / (2 * a * b);
    const double c3 = b / (2 * c) + c / (2 * b) - a * a / (2 * b * c);
    for (double v : {c1, c2, c3})
        if (!(v >= -1.0 && v <= 1.0))
            return false;
    a1 = std::acos(c1);
    a2 = std::acos(c2);
    a3 = std::acos(c3);
    return true;
}

bool CLaserMeasurement::RunContinuous()
{
    if (!PrepareFeature() || !m_feature)
        return false;
    if (!EnsureReferencePoint(1, CString()))
        return false;
    while (!StartLaserThread())
        if (!AskRetryLaser())
        {
            ResumeGps();
            return false;
        }
    m_services.RunContinuousDialog(*this);
    StopLaserThread();
    return true;
}

bool CLaserMeasurement::AskRetryLaser()
{
    // A laser on built-in Bluetooth is told why its port did not open (no adapter, the radio, the
    // device's address or channel, the connection).
    const CString reason = m_Laser.m_SerialPort.GetBluetoothFailure();
    if (!reason.IsEmpty())
        return m_services.Message(IDS_LASER_BLUETOOTH_RETRY, MB_YESNO, reason) == IDYES;
    return m_services.Message(IDS_LASER_RETRY, MB_YESNO, CString()) == IDYES;
}

bool CLaserMeasurement::StartLaserThread()
{
    if (m_reader.joinable())
        return true;
    if (m_services.GetLaserPort() == m_services.GetGpsPort() && !m_services.NoGps())
    {
        m_services.StopGps();
        m_gpsStopped = true;
        if (g_showPlugLaser && m_services.MessageDontAsk(IDS_LASER_PLUG_LASER, m_services.GetLaserPort()))
            g_showPlugLaser = false;
    }
    if (!m_Laser.Open(m_services.GetLaserBrand(), m_services.GetLaserBaud(), m_services.GetLaserPort(),
                      m_services.GetLaserBluetooth(), m_services.GetLaserBluetoothCode()))
        return false;
    m_Laser.m_SerialPort.SetReadTimeout(500);
    m_stop = false;
    try
    {
        m_reader = std::thread([this] { ReadLoop(); });
    }
    catch (...)
    {
        m_Laser.Close();
        return false;
    }
    return true;
}

void CLaserMeasurement::ReadLoop()
{
    CLaserLineBuffer pending;
    while (!m_stop)
    {
        const bool stop = m_stop;
        // A shot of its own for every line; only a line that measured a distance is posted (the
        // posted copy belongs to the receiver).
        CLaserShot shot;
        if (m_Laser.ReadMeasurement(pending, shot, &stop) && shot.m_DistanceValid)
        {
            CLaserShot* copy = new (std::nothrow) CLaserShot(shot);
            if (!copy)
                return;
            if (!m_services.PostShot(copy))
                delete copy;
        }
    }
}

void CLaserMeasurement::StopLaserThread()
{
    if (!m_reader.joinable())
        return;
    // The reader may be inside a read of up to 500 ms, or waiting for the message box of a
    // received line: wait for it before the device closes.
    m_stop = true;
    m_Laser.StopPrompts();
    m_reader.join();
    m_Laser.Close();
    ResumeGps();
}

void CLaserMeasurement::ResumeGps()
{
    if (!m_gpsStopped)
        return;
    m_gpsStopped = false;
    if (g_showPlugGps && m_services.MessageDontAsk(IDS_LASER_PLUG_GPS, m_services.GetGpsPort()))
        g_showPlugGps = false;
    m_services.StartGps();
}
