#include "devices/LaserShotServices.h"

namespace
{
// The single shot reads on the user-interface thread: short reads keep the wait dialog's Cancel
// responsive between them.
constexpr DWORD kShotReadTimeout = 200;
} // namespace

bool CDeviceLaserShotServices::OpenLaser()
{
    const LaserPortSettings s = m_settings();
    m_pending.Clear();
    if (!m_Laser.Open(s.model, s.baudRate, s.port, s.useBluetooth, s.bluetoothText))
        return false;
    m_Laser.m_SerialPort.SetReadTimeout(kShotReadTimeout);
    return true;
}

bool CDeviceLaserShotServices::ReadMeasurement(CLaserShot& shot, bool& cancel)
{
    return m_Laser.ReadMeasurement(m_pending, shot, &cancel) && shot.m_DistanceValid;
}

void CDeviceLaserShotServices::CloseLaser()
{
    m_Laser.Close();
}
