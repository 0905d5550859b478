// The GPS side of the script functions: the current receiver's port, the terminal buffer of
// received text, the stored GPS track and the view's last fix. This file sits on the receiver
// library's side (its signal names clash with the project records').
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"

#include "devices/GpsTrack.h"
#include "foundation/CGeoPosition.h"
#include "gps/CGPSData.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "mapcontrol/MapApp.h"
#include "scripthost/ProjectScriptServices.h"

namespace
{
class CProgramScriptGps : public IScriptGps
{
public:
    bool Send(const CString& text) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        CGPSReceiver* receiver = app ? app->m_GpsEngine.GetReceiver() : nullptr;
        if (!receiver)
            return false;
        receiver->Send(text);
        return true;
    }
    CString GetReceiverText() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->m_GpsEngine.m_ComBuffer.GetText() : CString();
    }
    void ClearReceiverText() override
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->m_GpsEngine.m_ComBuffer.ClearText();
    }
    void GetTrack(std::vector<CPoint2D>& points) override
    {
        points.clear();
        auto* track = dynamic_cast<CGpsTrack*>(GetMapApp().m_pGpsTrack);
        if (!track)
            return;
        CGeoPosition position;
        for (bool more = track->GetFirstPoint(position); more; more = track->GetNextPoint(position))
            points.emplace_back(position.GetX(), position.GetY());
    }
};
} // namespace

// The last fix of a view (false without one).
bool ShellScriptGpsFix(COrvaFieldView* view, SScriptGpsFix& fix)
{
    if (!view)
        return false;
    CGPSData data;
    view->GetLastGpsData(data);
    fix.nSignal = data.m_nQuality;
    fix.dLatitude = data.m_dLatitude;
    fix.dLongitude = data.m_dLongitude;
    fix.dAltitude = data.m_dAltitude;
    fix.nSatsUsed = data.m_nSatsUsed;
    fix.dHDOP = data.m_dHDOP;
    fix.dPDOP = data.m_dPDOP;
    fix.dTimeOfDay = data.m_dTimeOfDay;
    return true;
}

void InstallScriptGps()
{
    static CProgramScriptGps gps;
    SetScriptGps(&gps);
}
