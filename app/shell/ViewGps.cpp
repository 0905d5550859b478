// The view's GPS side: the copy of the last fix, the status text and the GPS hints. Compiled apart
// from the project records, which name the signal quality codes too.
#include "shell/COrvaFieldView.h"

#include "foundation/FoundationServices.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellGps.h"
#include "shell/ShellHints.h"

#include "attributes/CEmbeddedNmeaStore.h"
#include "devices/SkyPlot.h"
#include "foundation/Formatting.h"
#include "gps/CGPSData.h"
#include "project/ProjectServices.h"
#include "res/ShellRes.h"

#include <cstring>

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

CWnd* CreatePanelSkyPlot(CWnd* parent, UINT id)
{
    auto* plot = new CSkyPlotCtrl;
    if (!plot->SubclassDlgItem(id, parent))
    {
        delete plot;
        return nullptr;
    }
    return plot;
}

COrvaFieldView::COrvaFieldView()
    : m_pLastGps(std::make_unique<CGPSData>()), m_pNmeaStore(std::make_unique<CEmbeddedNmeaStore>())
{
    m_pLastGps->Clear();
}

COrvaFieldView::~COrvaFieldView() = default;

void COrvaFieldView::GetLastGpsData(CGPSData& data) const
{
    data = *m_pLastGps;
}

uint32_t COrvaFieldView::GetLastGpsTime() const
{
    return static_cast<uint32_t>(m_pLastGps->m_Time);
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

void COrvaFieldView::StoreGpsRecord(const CGPSData& record)
{
    // The receiver posts records that bring no position of their own (a completed satellite
    // cycle, DOPs, a status change) between its positions. They carry the receiver's current
    // satellites and quality, but the position shown, snapped to and navigated from stays the last
    // fix until a record brings a new one or the fix is lost (quality 0, or hint 14).
    const bool keepFix = !record.m_bNewPosition && record.m_nQuality != 0 && m_pLastGps->m_bNewPosition;
    const double lat = m_pLastGps->m_dLatitude, lon = m_pLastGps->m_dLongitude, alt = m_pLastGps->m_dAltitude;
    *m_pLastGps = record;
    if (keepFix)
    {
        m_pLastGps->m_bNewPosition = true;
        m_pLastGps->m_dLatitude = lat;
        m_pLastGps->m_dLongitude = lon;
        m_pLastGps->m_dAltitude = alt;
    }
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
                m_PositionText = Res(IDS_NORTH) + FormatDistance(GridToMetres(y), 2, false) + Res(IDS_EAST) +
                                 FormatDistance(GridToMetres(x), 2, false);
        }
    }
}

void COrvaFieldView::OnUpdate(CView* /* sender: every view shows the same fix, whoever raised the hint */,
                              LPARAM lHint, CObject* pHint)
{
    switch (lHint)
    {
    case 9:
        LayoutPanel(1);
        break;
    case SHELL_HINT_GPS_DATA:
        if (!pHint)
            break;
        // A receiver's proprietary sentence goes to the store, not to the position displays: the
        // stored fix stays, only the time of the last record moves on.
        if (const auto& record = *reinterpret_cast<const CGPSData*>(pHint); record.m_bProprietary)
        {
            const char* text = record.m_szProprietary;
            const int length = static_cast<int>(strnlen(text, CGPSData::PROPRIETARY_LEN));
            m_pNmeaStore->AddSentence(CString(text, length), static_cast<std::uint32_t>(record.m_Time));
            m_pLastGps->m_Time = record.m_Time;
            break;
        }
        StoreGpsRecord(*reinterpret_cast<const CGPSData*>(pHint));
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
