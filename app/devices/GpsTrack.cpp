/*
 * Samples GPS fixes into a bounded list and serves drawing, extents and step-by-step reading from
 * it. OnUpdate is the way in: one hint empties the list, another offers a fix, which must pass the
 * tests for display state, new position, elapsed time and repetition before it is stored.
 * GetFirstPoint and GetNextPoint share the one iterator m_Iteration, so code that removes points
 * must keep it valid. The settings dialog works on copies that OnOK writes back, but its Clear
 * button empties the track at once.
 */
#include "devices/GpsTrack.h"

#include "foundation/NumberHelpers.h"
#include "gps/CGPSData.h"
#include "res/DevicesRes.h"

#include "geometry/CPolyline.h"
#include "geometry/draw/CTransformer.h"
#include "ui/DDX.h"
#include "ui/Gdi.h"

#include <vector>

namespace
{
const wchar_t kSection[] = L"Track";

// One clock for the whole program, made on first use; replacing it through SetClock affects every
// track.
std::function<std::int64_t()>& Clock()
{
    static std::function<std::int64_t()> clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    return clock;
}
} // namespace

void CGpsTrack::SetClock(std::function<std::int64_t()> clock)
{
    // An empty function brings the system clock back.
    Clock() = clock ? std::move(clock) : [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

// Starting at the end makes GetNextPoint return false until GetFirstPoint has been called.
CGpsTrack::CGpsTrack() : m_Iteration(m_Points.end()) {}

CGpsTrack::~CGpsTrack() = default;

// The defaults here, not the member initialisers, decide what a profile without keys gives: the
// track is then hidden and grey, where a track never loaded is shown and has another colour.
void CGpsTrack::Load(CGpsProfile& profile)
{
    m_bShown = profile.GetInt(kSection, L"Show", 0) != 0;
    m_Colour = static_cast<COLORREF>(profile.GetInt(kSection, L"Colr", 0x808080));
    m_bShowLines = profile.GetInt(kSection, L"SLns", 1) != 0;
    m_bShowPoints = profile.GetInt(kSection, L"SPts", 0) != 0;
    // A text that is no number gives 0: every new position is then stored.
    double interval = 0;
    int left = 0;
    ParseDouble(profile.GetString(kSection, L"Intv", L"10.0"), interval, left);
    m_dInterval = interval;
    m_bMonitor = profile.GetInt(kSection, L"Mntr", 0) != 0;
}

void CGpsTrack::Save(CGpsProfile& profile) const
{
    profile.WriteInt(kSection, L"Show", m_bShown ? 1 : 0);
    profile.WriteInt(kSection, L"Colr", static_cast<int>(m_Colour));
    profile.WriteInt(kSection, L"SLns", m_bShowLines ? 1 : 0);
    profile.WriteInt(kSection, L"SPts", m_bShowPoints ? 1 : 0);
    CString interval;
    // The interval is kept as text with six decimals, so 10 is written as "10.000000"; Load parses
    // it back.
    interval.Format(L"%lf", m_dInterval);
    profile.WriteString(kSection, L"Intv", interval);
    profile.WriteInt(kSection, L"Mntr", m_bMonitor ? 1 : 0);
}

void CGpsTrack::SetShown(bool shown)
{
    // Switching restarts the sampling: the next suitable fix is stored at once.
    if (shown != m_bShown)
        m_LastStored = 0;
    m_bShown = shown;
}

void CGpsTrack::ClearPoints()
{
    m_Points.clear();
    // Clearing destroys the element the iterator may stand on, so it is moved to the end and a
    // reading in progress simply finishes.
    m_Iteration = m_Points.end();
}

void CGpsTrack::OnUpdate(UINT hint, LPARAM data)
{
    // Handled before the display tests, so a hidden track that is not monitoring is emptied too.
    if (hint == 3)
    {
        ClearPoints();
        return;
    }
    if (hint != 12 || !data)
        return;
    if (!m_bShown && !m_bMonitor)
        return;
    const CGPSData& fix = *reinterpret_cast<const CGPSData*>(data);
    if (!fix.m_bNewPosition)
        return;
    const std::int64_t now = Clock()();
    // With an interval of 10 and the last sample at 100, a fix at 109 is dropped and one at 110
    // goes on. A last time of 0 makes the elapsed time the whole system clock value, far above the
    // 100000 the dialog allows, so the next fix passes.
    if (static_cast<double>(now - m_LastStored) < m_dInterval)
        return;
    // Set before the repeat test, so a receiver standing still also starts a new interval and its
    // position is compared once per interval, not at every fix.
    m_LastStored = now;
    auto position = std::make_unique<CGeoPosition>(
        CGeoPosition::FromGeographic(fix.m_dLongitude, fix.m_dLatitude, fix.m_dAltitude));
    // Only X and Y are compared, and exactly: a change of altitude alone adds no point, while the
    // smallest horizontal change does.
    if (!m_Points.empty() && m_Points.back()->GetX() == position->GetX() &&
        m_Points.back()->GetY() == position->GetY())
        return;
    m_Points.push_back(std::move(position));
    if (static_cast<int>(m_Points.size()) > kMaxPoints)
    {
        // The 1001st point pushes out the oldest. A reading that stands on that oldest point is
        // moved to the next one first; list iterators to other points survive the removal. The new
        // point is already in the list, so there is a next one.
        if (m_Iteration == m_Points.begin())
            ++m_Iteration;
        m_Points.pop_front();
    }
}

bool CGpsTrack::GetExtents(CRect2D& box) const
{
    // Emptied first, so the caller has an empty box and not old values when there are no points.
    box.SetRectEmpty();
    if (m_Points.empty())
        return false;
    for (const auto& point : m_Points)
        box.IncludePoint(point->GetX(), point->GetY());
    return true;
}

bool CGpsTrack::GetFirstPoint(CGeoPosition& position)
{
    m_Iteration = m_Points.begin();
    return GetNextPoint(position);
}

// Copies the point out before moving on, so the caller's position stays good if the track later
// drops it. Points stored during a reading are reached too, but once the end is reached the answer
// stays false until GetFirstPoint starts again.
bool CGpsTrack::GetNextPoint(CGeoPosition& position)
{
    if (m_Iteration == m_Points.end())
        return false;
    position = **m_Iteration;
    ++m_Iteration;
    return true;
}

void CGpsTrack::Draw(CDC* dc, const CTransformer& transformer, int newest)
{
    if (!m_bShown)
        return;
    CPen pen(PS_SOLID, m_nLineWidth, m_Colour);
    const HGDIOBJ oldPen = dc->SelectObject(pen.m_hObject);
    if (!m_Points.empty())
    {
        const int limit = newest > 0 ? newest : kMaxPoints;
        CPolyline world;
        int taken = 0;
        // Walks from the newest point backwards. A number of segments needs one more point than
        // that: newest 2 takes 3 points. Without a limit, up to 1001 may be taken, which covers
        // the full list.
        for (auto it = m_Points.rbegin(); it != m_Points.rend() && taken < limit + 1; ++it, ++taken)
            world.AddPoint((*it)->GetX(), (*it)->GetY());
        CPolyline clipped;
        world.Clip(transformer.GetClipRect(), clipped);
        const int n = clipped.GetNumPoints();
        std::vector<POINT> device;
        device.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
        {
            const CPoint p = transformer.WorldToDevice(clipped.GetPoint(i));
            if (m_bShowLines)
                device.push_back(p);
            // At the default size of 2 this fills a 3 by 3 pixel square starting one pixel up and
            // left, so it is centred on the point. BLACKNESS ignores the pen: marks are black
            // whatever the track's colour.
            if (m_bShowPoints)
                dc->PatBlt(p.x - 1, p.y - 1, 2 * m_nPointSize - 1, 2 * m_nPointSize - 1, BLACKNESS);
        }
        if (m_bShowLines && n > 0)
            dc->Polyline(device.data(), n);
    }
    // The old pen must go back before the local pen is destroyed, because GDI objects are not to
    // be deleted while selected.
    dc->SelectObject(oldPen);
}

void CGpsTrack::Draw(CDC* dc, const CTransformer& transformer, const CRect& /*client: the DC clips*/,
                     double /*lineScale: the track keeps its own line width*/, int mode)
{
    Draw(dc, transformer, mode == 2 ? 2 : 0);
}

// The settings dialog.

BEGIN_MESSAGE_MAP(CGpsTrackDlg, CStackDialog)
ON_BN_CLICKED(IDC_GT_CLEAR, &CGpsTrackDlg::OnClear)
END_MESSAGE_MAP()

CGpsTrackDlg::CGpsTrackDlg(CGpsTrack& track, CWnd* parent)
    : CStackDialog(IDD_GPS_TRACK, parent), m_Track(track)
{
    RegisterDevicesResources();
}

void CGpsTrackDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_GT_POINTS, m_nStyle);
    DDX_Text(pDX, IDC_GT_INTERVAL, m_dInterval);
    // Has to follow the interval's DDX_Text directly, since a failed range check returns the user
    // to the control exchanged last.
    DDV_MinMaxDouble(pDX, m_dInterval, 1.0, 100000.0);
    DDX_Text(pDX, IDC_GT_STORED, m_nStored);
    DDX_Text(pDX, IDC_GT_MAXIMUM, m_nMaximum);
    DDX_Check(pDX, IDC_GT_MONITOR, m_nMonitor);
}

BOOL CGpsTrackDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Colour.SubclassDlgItem(IDC_GT_COLOUR, this);
    m_Colour.SetColor(m_Track.m_Colour);
    // The radio order is 0 points, 1 lines, 2 both. With neither set, the style stays -1 and no
    // button is chosen; OnOK then turns that back into neither.
    if (m_Track.m_bShowLines && m_Track.m_bShowPoints)
        m_nStyle = 2;
    else if (m_Track.m_bShowPoints)
        m_nStyle = 0;
    else if (m_Track.m_bShowLines)
        m_nStyle = 1;
    m_dInterval = m_Track.m_dInterval;
    m_nMaximum = CGpsTrack::kMaxPoints;
    m_nStored = m_Track.GetPointCount();
    m_nMonitor = m_Track.m_bMonitor ? 1 : 0;
    UpdateData(FALSE);
    return TRUE;
}

// Only the count of stored points changes on the dialog: the other fields keep what the user
// has put in them (an interval still out of range, a Monitor box not yet saved), and OK reads
// them as they stand.
void CGpsTrackDlg::OnClear()
{
    // Takes effect at once: cancelling the dialog does not bring the points back.
    m_Track.ClearPoints();
    m_nStored = m_Track.GetPointCount();
    SetDlgItemInt(IDC_GT_STORED, m_nStored);
}

void CGpsTrackDlg::OnOK()
{
    // A refused field leaves the dialog open and the track unchanged, because nothing is copied
    // before all fields have been read.
    if (!UpdateData(TRUE))
        return;
    m_Track.m_Colour = m_Colour.m_crColor;
    m_Track.m_bShowPoints = m_nStyle == 0 || m_nStyle == 2;
    m_Track.m_bShowLines = m_nStyle == 1 || m_nStyle == 2;
    m_Track.m_dInterval = m_dInterval;
    m_Track.m_bMonitor = m_nMonitor != 0;
    EndDialog(IDOK);
}

bool ShowGpsTrackSettings(CGpsTrack& track, CWnd* parent)
{
    CGpsTrackDlg dialog(track, parent);
    return dialog.DoModal() == IDOK;
}
