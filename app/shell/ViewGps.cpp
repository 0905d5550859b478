// The view's GPS side: the copy of the last fix, the status text and the GPS hints. Compiled apart
// from the project records, which name the signal quality codes too.
#include "shell/COrvaFieldView.h"

#include "shell/COrvaFieldApp.h"
#include "shell/ShellGps.h"
#include "shell/ShellHints.h"

#include "foundation/Formatting.h"
#include "gps/CGPSData.h"
#include "project/ProjectServices.h"
#include "res/ShellRes.h"

namespace
{
COrvaFieldApp& App()
{
    return *GetOrvaApp();
}

CString Res(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}
} // namespace

COrvaFieldView::COrvaFieldView() : m_pLastGps(std::make_unique<CGPSData>())
{
    m_pLastGps->Clear();
}

COrvaFieldView::~COrvaFieldView() = default;

void COrvaFieldView::GetLastGpsData(CGPSData& data) const
{
    data = *m_pLastGps;
}

CLastFixQuality GetLastFixQuality(const COrvaFieldView& view)
{
    CGPSData data;
    view.GetLastGpsData(data);
    CLastFixQuality q;
    q.hdop = data.m_dHDOP;
    q.vdop = data.m_dVDOP;
    q.pdop = data.m_dPDOP;
    q.snr = data.m_dAvgSNR;
    q.satellitesSeen = data.m_nSatsInView;
    q.satellitesUsed = data.m_nSatsUsed;
    return q;
}

bool COrvaFieldView::GetLastFix(double& lat, double& lon, double& height, int& quality) const
{
    if (!m_pLastGps->m_bNewPosition)
        return false;
    lat = m_pLastGps->m_dLatitude;
    lon = m_pLastGps->m_dLongitude;
    height = m_pLastGps->m_dAltitude;
    quality = m_pLastGps->m_nQuality;
    return true;
}

void COrvaFieldView::BuildStatusText()
{
    m_QualityText = L"  ";
    m_PositionText.Empty();
    COrvaFieldApp& app = App();
    if (!app.m_ShowStatusLine)
        return;
    if (!app.m_NoGps)
        m_QualityText = app.FormatGpsQuality(*m_pLastGps);
    if (m_pLastGps->m_bNewPosition)
    {
        if (app.m_CoordSys == 0)
            m_PositionText = Res(IDS_LAT) + FormatLatitude(m_pLastGps->m_dLatitude, false) + Res(IDS_LONG) +
                             FormatLongitude(m_pLastGps->m_dLongitude, false);
        else if (app.m_CoordSys == 1)
        {
            double x = 0, y = 0, z = 0;
            if (ProjectHooks::LatLonToGrid(m_pLastGps->m_dLatitude, m_pLastGps->m_dLongitude, m_pLastGps->m_dAltitude, x, y,
                                           z))
                m_PositionText = Res(IDS_NORTH) + FormatDistance(y, 2, false) + Res(IDS_EAST) +
                                 FormatDistance(x, 2, false);
        }
    }
}

void COrvaFieldView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    switch (lHint)
    {
    case 9:
        LayoutPanel(1);
        break;
    case SHELL_HINT_GPS_DATA:
        if (pHint)

            *m_pLastGps = *reinterpret_cast<const CGPSData*>(pHint);
        if (m_pLastGps->m_bProprietary)
            break;
        BuildStatusText();
        InvalidateRect(&m_StatusRect, FALSE);
        break;
    case SHELL_HINT_GPS_LOST:
        m_pLastGps->Clear();
        BuildStatusText();
        InvalidateRect(&m_StatusRect, FALSE);
        break;
    default:
        break;
    }
}
