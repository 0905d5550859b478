// The GPS side of laser logging: the averaging map of the GPS Reference Point dialog is the map
// control's averaging control, fed with the fixes the dialog receives. This file sits on the
// receiver library's side (its signal names clash with the project records').
#include "devices/LaserDialogServices.h"
#include "gps/CGPSData.h"
#include "mapcontrol/CGpsAveragingMapCtrl.h"

#include <memory>

namespace
{
// The update hint that carries a fix.
constexpr int kHintGpsFix = 12;

class CShellLaserGpsAverager : public CLaserGpsAverager
{
public:
    bool Create(CWnd* parent, const RECT& rect, UINT id) override
    {
        return m_Map.Create(nullptr, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id) != FALSE;
    }
    void EnableGpsUpdates(bool enable) override { m_Map.EnableGpsUpdates(enable); }
    void ResetAverage() override { m_Map.ResetAverage(true); }
    void StartAveraging() override { m_Map.StartAveraging(true); }
    void StopAveraging() override { m_Map.StartAveraging(false); }
    bool OnGpsUpdate(LPARAM fix) override
    {
        const auto* data = reinterpret_cast<const CGPSData*>(fix);
        if (!data)
            return false;
        m_Map.OnGpsUpdate(kHintGpsFix, data);
        return data->m_bNewPosition;
    }
    int GetCount() override { return m_Map.m_nEpochsAveraged; }
    void GetAverage(double& longitude, double& latitude, double& height) override
    {
        longitude = m_Map.m_result[0];
        latitude = m_Map.m_result[1];
        height = m_Map.m_result[2];
    }
    double GetStdDev() override { return m_Map.GetStdDev(); }
    bool ConfirmQuality() override { return m_Map.ConfirmQuality(); }

private:
    CGpsAveragingMapCtrl m_Map;
};
} // namespace

std::unique_ptr<CLaserGpsAverager> CreateShellLaserGpsAverager()
{
    return std::make_unique<CShellLaserGpsAverager>();
}
