/*
 * Turns an outline into new areas in two dialogs: one buffers a feature or basemap element, the
 * other splits it along a line. Both take the source outline in grid coordinates, have
 * CBufferEngine compute rings and draw these as previews on the layer of an embedded map. The
 * previews' ids and serials are what passes from the calculation to OK, where the outlines are
 * read back from the layer and stored, so nothing is made that was not drawn first. The document,
 * units, conversions and logging are reached through MT_HOOK.
 */
#include "maptools/AreaToolDialogs.h"

#include "maptools/AreaRings.h"
#include "maptools/CBufferEngine.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/MapToolsRes.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

#include <cmath>

namespace
{
const COLORREF kSourceRed = RGB(255, 51, 51);
const COLORREF kPreviewBlue = RGB(55, 55, 255);
// Compared on x and y separately, in the outline's own units: ends 0.00005 apart count as the same
// point, ends 0.001 apart do not.
const double kClosedTol = 0.0001;

COrvaFieldDoc* ActiveDoc()
{
    return MT_HOOK(activeDocument)();
}

void RaiseHint(UINT hint)
{
    MT_HOOK(raiseHint)(hint);
}

void ShowStringMessage(UINT id)
{
    CString text;
    text.LoadString(id);
    ShowMessage(text, MB_OK);
}

// Two equal points already count as closed, so callers that need a real area also ask for at least
// 4 points: three corners and the repeated first one.
bool IsClosed(const CPolyline& line)
{
    const int n = line.GetNumPoints();
    return n >= 2 && std::fabs(line[0].x - line[n - 1].x) <= kClosedTol &&
           std::fabs(line[0].y - line[n - 1].y) <= kClosedTol;
}

// Adds a fifth of the size on each side: x from 0 to 100 becomes -20 to 120. A line without
// extents gives the default rectangle, and a level line gets no margin in y because its height is
// 0.
CRect2D Widened(const CPolyline& line)
{
    CRect2D r;
    if (!line.GetExtents(r))
        return r;
    const double w = r.GetWidth() * 0.2, h = r.GetHeight() * 0.2;
    return CRect2D(r.GetMinX() - w, r.GetMaxX() + w, r.GetMinY() - h, r.GetMaxY() + h);
}

void Union(CRect2D& a, const CRect2D& b)
{
    a.Set(std::min(a.GetMinX(), b.GetMinX()), std::max(a.GetMaxX(), b.GetMaxX()), std::min(a.GetMinY(), b.GetMinY()),
          std::max(a.GetMaxY(), b.GetMaxY()));
}

// Several codes share a name (1 and 2 are feet, 5 to 7 miles), so a name cannot be turned back
// into its code. An unknown code gives an empty string.
CString UnitName(int code)
{
    UINT id = 0;
    switch (code)
    {
    case 0: id = IDS_MT_UNIT_METRES; break;
    case 1:
    case 2: id = IDS_MT_UNIT_FEET; break;
    case 3: id = IDS_MT_UNIT_CHAINS; break;
    case 4: id = IDS_MT_UNIT_KM; break;
    case 5:
    case 6:
    case 7: id = IDS_MT_UNIT_MILES; break;
    default: return CString();
    }
    CString text;
    text.LoadString(id);
    return text;
}

// Puts the map exactly where the placeholder control sits in the dialog. The result may be null,
// and the dialogs then go on without a map, which is why they test m_pMap before each use.
std::unique_ptr<IMapToolsMap> MakeEmbeddedMap(CWnd* dialog)
{
    CWnd* placeholder = dialog->GetDlgItem(IDC_MT_MAP_PLACEHOLDER);
    if (!placeholder)
        return nullptr;
    CRect rc;
    placeholder->GetWindowRect(&rc);
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
    // client coordinates.
    dialog->ScreenToClient(&rc);
    std::unique_ptr<IMapToolsMap> map(MT_HOOK(createMap)(dialog, rc));
    if (map)
        placeholder->ShowWindow(SW_HIDE);
    return map;
}

// Offers a command to a dialog's embedded map first; true when the map handles it.
bool MapHandlesCommand(const std::unique_ptr<IMapToolsMap>& map, UINT nID, int nCode, void* pExtra,
                       AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Without a map, or with one whose window has no handle, the answer is false and the command
    // goes on to the dialog itself.
    CWnd* wnd = map ? map->GetWnd() : nullptr;
    return wnd && wnd->GetSafeHwnd() && wnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The outlines of the previews a dialog drew on its map's layer, looked up by id and serial; false,
// said, when one of them is gone (nothing is then made from any).
bool PreviewRings(CCADLayer* layer, const std::vector<uint16_t>& ids, const std::vector<uint32_t>& serials,
                  std::vector<CPolyline>& rings)
{
    rings.clear();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        CCADElement* element = layer && i < serials.size() ? layer->Lookup(ids[i], serials[i]) : nullptr;
        CPolyline ring;
        if (!element || element->GetType() != CAD_POLYLINE || !element->GetPoints(ring))
        {
            ShowMessage(LoadResString(IDS_MAP_PREVIEW_GONE), MB_OK);
            // The outlines read before the missing one are dropped too, so the caller never holds
            // a partial set.
            rings.clear();
            return false;
        }
        rings.push_back(ring);
    }
    return true;
}

// Appends a preview outline to the layer; its id and serial go to the lists.
bool AddPreview(CCADLayer* layer, const CPolyline& outline, COLORREF colour, double width, std::vector<uint16_t>& ids,
                std::vector<uint32_t>& serials)
{
    // A missing layer is treated like a failed append. The two lists grow together or not at all,
    // because PreviewRings pairs them by index.
    const int id = layer ? layer->AppendObject(outline, colour, width) : -1;
    if (id < 0)
        return false;
    ids.push_back(static_cast<uint16_t>(id));
    serials.push_back(layer->GetSerial(static_cast<uint16_t>(id)));
    return true;
}

// The feature's label for the names of what is made from it: its name, its label text, or
// "Feature#" and its id.
CString FeatureLabel(const CUdfFeatureRecord* feature, bool withFeatureWord)
{
    if (!feature->m_strName.IsEmpty())
        return feature->m_strName;
    if (!feature->m_strLabel.IsEmpty())
        return feature->m_strLabel;
    CString text, word;
    // Without the word the label is the bare number: id 12 gives "12".
    if (withFeatureWord)
        word.LoadString(IDS_MT_FEATURE_NUMBER);
    text.Format(L"%s%u", static_cast<LPCTSTR>(word), feature->GetId().Value());
    return text;
}
} // namespace

// ---- Create Buffer ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBufferDlg, CStackDialog)
ON_BN_CLICKED(IDC_MT_CREATE_BUFFER, &CBufferDlg::OnCreateBuffer)
ON_WM_TIMER()
END_MESSAGE_MAP()

CBufferDlg::CBufferDlg(CWnd* parent) : CStackDialog(IDD_MT_BUFFER, parent)
{
    RegisterMapToolsResources();
}

CBufferDlg::~CBufferDlg() = default;

// The map is asked first, and the dialog's own handlers see only what it declines. The dialog's
// button clicks travel this way too, so a map that handled IDC_MT_CREATE_BUFFER would keep the
// click from OnCreateBuffer.
BOOL CBufferDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return MapHandlesCommand(m_pMap, nID, nCode, pExtra, pHandlerInfo) ||
           CStackDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Reads the source afresh on each call, the feature taking precedence over the element. The
// outline is emptied first because AppendToPolyline adds to what is already there.
bool CBufferDlg::GetOutline(CPolyline& outline) const
{
    outline.Clear();
    if (m_pSourceFeature)
    {
        COrvaFieldDoc* doc = ActiveDoc();
        return doc && doc->GetFeaturePolyline(m_pSourceFeature, outline) && outline.GetNumPoints() > 0;
    }
    if (m_pSourceElement)
    {
        m_pSourceElement->AppendToPolyline(outline);
        return outline.GetNumPoints() > 0;
    }
    return false;
}

BOOL CBufferDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_pMap = MakeEmbeddedMap(this);
    CPolyline outline;
    // The result is not needed here: an empty outline is treated below as an open line, and
    // nothing is drawn for it.
    GetOutline(outline);
    auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_MT_BUFFER_TYPE));
    if (outline.GetNumPoints() == 1)
    {
        // A single point has no sides to choose from. The list stays empty, and OnCreateBuffer
        // decides by the point count before it looks at the choice.
        type->EnableWindow(FALSE);
        GetDlgItem(IDC_MT_BUFFER_TYPE_LABEL)->EnableWindow(FALSE);
    }
    else
    {
        const bool closed = IsClosed(outline);
        const UINT ids[3] = {closed ? static_cast<UINT>(IDS_MT_BUFFER_INSIDE) : static_cast<UINT>(IDS_MT_BUFFER_LEFT),
                             closed ? static_cast<UINT>(IDS_MT_BUFFER_OUTSIDE) : static_cast<UINT>(IDS_MT_BUFFER_RIGHT),
                             closed ? static_cast<UINT>(IDS_MT_BUFFER_BOTH_AREA)
                                    : static_cast<UINT>(IDS_MT_BUFFER_BOTH_LINE)};
        for (UINT id : ids)
        {
            CString text;
            text.LoadString(id);
            // AddString returns the row the text landed in, which in a sorted list need not be the
            // loop's position. The string id kept as item data lets OnCreateBuffer recognise the
            // choice whatever the row or language.
            const int index = type->AddString(text);
            type->SetItemData(index, id);
        }
        type->SetCurSel(0);
    }
    const int unit = MT_HOOK(displayUnit)();
    SetDlgItemText(IDC_MT_BUFFER_UNITS, UnitName(unit));
    MT_HOOK(followLocationOff)();
    if (m_pMap)
    {
        if (m_pSourceFeature)
            m_pMap->ZoomToFeature(m_pSourceFeature);
        else if (m_pSourceElement)
            m_pMap->ZoomToElement(m_pSourceElement, 0.2);
    }
    // The red source outline is not entered in m_PreviewIds, so OnCreateBuffer does not delete it
    // with the old previews and OnOK does not log it as a buffer.
    if (CCADLayer* layer = Layer(); layer && outline.GetNumPoints() > 0)
        layer->AppendObject(outline, kSourceRed, 4.0);
    // Returning TRUE lets Windows give the focus to the first control; half a second later OnTimer
    // moves it to the width box.
    SetTimer(ID_MT_BUFFER_FOCUS_TIMER, 500, nullptr);
    return TRUE;
}

void CBufferDlg::OnTimer(UINT_PTR id)
{
    if (id != ID_MT_BUFFER_FOCUS_TIMER)
        return;
    if (CWnd* width = GetDlgItem(IDC_MT_BUFFER_WIDTH))
        width->SetFocus();
    // A window timer repeats until it is killed; without this the focus would jump back to the
    // width box every 500 ms.
    KillTimer(ID_MT_BUFFER_FOCUS_TIMER);
}

// Replaces the current previews with buffers of the typed width. An empty or negative width
// returns before the old previews are touched; when the outline cannot be read they are already
// gone. One or two engines run, depending on the outline and the choice, and their rings become
// the new previews.
void CBufferDlg::OnCreateBuffer()
{
    CString text;
    GetDlgItemText(IDC_MT_BUFFER_WIDTH, text);
    text.Trim();
    if (text.IsEmpty())
        return;
    const double typed = std::wcstod(text, nullptr);
    // The outline is in grid coordinates, which may be feet: the typed width goes through metres
    // into the zone's grid unit.
    const double width = MetresToGrid(MT_HOOK(displayToMeters)(typed));
    // Written as a negation so that NaN is refused as well: a comparison with NaN is false, so a
    // plain width < 0 would let it pass. A width of 0 is accepted.
    if (!(width >= 0))
        return;
    CCADLayer* layer = Layer();
    // An old preview is deleted only while its id still carries the serial noted when it was
    // drawn, so another object found under that id is left alone.
    for (size_t i = 0; i < m_PreviewIds.size(); ++i)
        if (layer && layer->Lookup(m_PreviewIds[i], m_PreviewSerials[i]))
            layer->Delete(m_PreviewIds[i]);
    m_PreviewIds.clear();
    m_PreviewSerials.clear();
    // Kept as typed, since OnOK puts it in the names next to the display unit; the converted grid
    // width would not match that unit.
    m_strWidthText = text;

    CPolyline outline;
    if (!GetOutline(outline))
        return;
    // The box starts with the source outline and grows with each ring, so the final zoom shows the
    // source and its buffers together.
    m_PreviewBox = Widened(outline);
    const int n = outline.GetNumPoints();
    auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_MT_BUFFER_TYPE));
    const int sel = type->GetCurSel();
    // With no row selected the choice is 0, which matches no option: lines and areas then get no
    // engine, while a single point is buffered all the same.
    const UINT choice = sel >= 0 ? static_cast<UINT>(type->GetItemData(sel)) : 0;
    std::vector<std::unique_ptr<CBufferEngine>> engines;
    if (n == 1)
    {
        engines.push_back(std::make_unique<CBufferEngine>());
        engines.back()->BufferPoint(outline[0].x, outline[0].y, width, width / 2);
    }
    else if (!IsClosed(outline))
    {
        // The engine takes 1 for left, -1 for right and 0 for both sides, so 0 is also what
        // remains when neither single side was chosen.
        const int side = choice == IDS_MT_BUFFER_LEFT ? 1 : (choice == IDS_MT_BUFFER_RIGHT ? -1 : 0);
        if (choice != 0)
        {
            engines.push_back(std::make_unique<CBufferEngine>());
            engines.back()->BufferLine(outline.GetPoints(), n, width, width / 2, side);
        }
    }
    else if (n >= 4 && choice != 0)
    {
        // "Both" is two runs, each on an engine of its own: inside, then outside.
        if (choice == IDS_MT_BUFFER_INSIDE || choice == IDS_MT_BUFFER_BOTH_AREA)
        {
            engines.push_back(std::make_unique<CBufferEngine>());
            engines.back()->BufferArea(outline.GetPoints(), n, width, width / 2, 1);
        }
        if (choice == IDS_MT_BUFFER_OUTSIDE || choice == IDS_MT_BUFFER_BOTH_AREA)
        {
            engines.push_back(std::make_unique<CBufferEngine>());
            engines.back()->BufferArea(outline.GetPoints(), n, width, width / 2, 0);
        }
    }
    for (auto& engine : engines)
    {
        // Rings are gathered separately for each engine. JoinHolesToOutlines goes by nesting, so
        // with "both" a ring of the inside run could be taken for a hole in a ring of the outside
        // run if they were pooled.
        std::vector<CPolyline> rings;
        // The count is read once, before TakeNextRing starts to drain the engine; reading it again
        // on each pass could end the loop early.
        for (int i = engine->GetRingCount(); i > 0; --i)
        {
            int count = 0;
            // The caller owns the array it is handed, so it is wrapped at once and is freed for
            // skipped rings too.
            std::unique_ptr<CPoint2D[]> pts(engine->TakeNextRing(count));
            if (!pts || count < 2)
                continue;
            CPolyline ring;
            ring.SetPoints(count, pts.get());
            if (IsClosed(ring))
                rings.push_back(ring);
        }
        // A buffer with holes (the outside of a C shape closing on itself) is one area: each
        // hole is cut into the outline around it, never stored as an area of its own.
        for (const CPolyline& ring : JoinHolesToOutlines(rings))
        {
            if (AddPreview(layer, ring, kPreviewBlue, 4.0, m_PreviewIds, m_PreviewSerials))
                Union(m_PreviewBox, Widened(ring));
        }
    }
    if (m_pMap)
    {
        m_pMap->ZoomToBox(m_PreviewBox);
        m_pMap->Redraw();
    }
}

// Logs the previewed rings as areas of a type the user picks. The checks come before the question:
// there must be previews, all of them still on the layer, and a source feature that is not
// deleted. The dialog closes with IDOK whether or not anything was logged.
void CBufferDlg::OnOK()
{
    UpdateData(TRUE);
    // Only the rings this dialog drew are logged; when one is gone, or the source feature was
    // deleted meanwhile (a resident script), nothing is, and the dialog says so.
    std::vector<CPolyline> rings;
    // PreviewRings shows a message when a ring is gone, so it is called only if something was
    // drawn: OK without a preview closes the dialog silently.
    bool proceed = !m_PreviewIds.empty() && PreviewRings(Layer(), m_PreviewIds, m_PreviewSerials, rings);
    if (proceed && m_pSourceFeature && m_pSourceFeature->IsDeleted())
    {
        ShowMessage(LoadResString(IDS_FEATURE_GONE));
        proceed = false;
    }
    if (proceed)
    {
        CString proposed;
        proposed.LoadString(IDS_MT_BUFFER_NAME);
        CString typeName;
        bool isArea = false;
        bool chosen = false;
        // Asks again after a type that is not an area. Cancelling, or an empty type name, ends the
        // loop with chosen still false, and nothing is logged.
        while (MT_HOOK(chooseFeatureType)(proposed, typeName, isArea) && !typeName.IsEmpty())
        {
            if (isArea)
            {
                chosen = true;
                break;
            }
            ShowStringMessage(IDS_MT_BUFFER_AREA_ONLY);
        }
        if (chosen)
        {
            // The hook returns the former setting, which is put back after the last ring; an early
            // return added in between would leave the beep off.
            const bool beep = MT_HOOK(setLoggingBeep)(false);
            CString label;
            if (m_pSourceFeature)
                label = FeatureLabel(m_pSourceFeature, true);
            else if (m_pSourceElement)
            {
                CString word;
                word.LoadString(IDS_MT_FEATURE_NUMBER);
                label.Format(L"%s%u", static_cast<LPCTSTR>(word), m_pSourceElement->GetNumber());
            }
            CString suffix;
            const int unit = MT_HOOK(displayUnit)();
            suffix.Format(L" (%s %s)", static_cast<LPCTSTR>(m_strWidthText), static_cast<LPCTSTR>(UnitName(unit)));
            CUdfFeatureRecord* previous = nullptr;
            for (size_t i = 0; i < rings.size(); ++i)
            {
                CPolyline ring = rings[i];
                if (!IsClosed(ring) || ring.GetNumPoints() < 4)
                    continue;
                // The repeated first point is dropped before logging: a square held as 5 points is
                // logged as 4 vertices.
                ring.DeletePoint(ring.GetNumPoints() - 1);
                CPolyline latLon;
                bool converted = true;
                for (int k = 0; k < ring.GetNumPoints(); ++k)
                {
                    double lat = 0, lon = 0;
                    // One vertex that does not convert rules out the whole ring, since leaving it
                    // out would change the area's shape.
                    if (!MT_HOOK(gridToLatLon)(ring[k].x, ring[k].y, lat, lon))
                        converted = false;
                    // Longitude goes in as x and latitude as y, the reverse of the order in which
                    // the hook returns them.
                    latLon.AddPoint(lon, lat);
                }
                if (!converted)
                    continue;
                CString description = label;
                if (!label.IsEmpty())
                    description += L" ";
                // The number is the ring's place among the previews, so a skipped ring leaves a
                // gap: of three rings with the second not converted, the names carry 1 and 3. A
                // single ring gets no number.
                if (rings.size() > 1)
                {
                    CString numbered;
                    numbered.Format(L"%s - %d", static_cast<LPCTSTR>(typeName), static_cast<int>(i) + 1);
                    description += numbered;
                }
                else
                    description += typeName;
                description += suffix;
                // A ring that could not be logged leaves the previous feature as it was: the next
                // ring still takes its attributes, not a new round of questions.
                if (CUdfFeatureRecord* logged = MT_HOOK(logAreaFromPolyline)(typeName, latLon, description, previous))
                    previous = logged;
            }
            RaiseHint(18);
            MT_HOOK(setLoggingBeep)(beep);
        }
    }
    EndDialog(IDOK);
}

void CBufferDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

// ---- Split Feature ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSplitFeatureDlg, CStackDialog)
ON_BN_CLICKED(IDC_MT_SPLIT, &CSplitFeatureDlg::OnSplit)
ON_BN_CLICKED(IDC_MT_SET_FIRST, &CSplitFeatureDlg::OnSetFirst)
ON_BN_CLICKED(IDC_MT_SET_SECOND, &CSplitFeatureDlg::OnSetSecond)
ON_BN_CLICKED(IDC_MT_SPLIT_CLEAR, &CSplitFeatureDlg::OnClear)
ON_CBN_SELCHANGE(IDC_MT_SPLIT_METHOD, &CSplitFeatureDlg::OnMethodChange)
END_MESSAGE_MAP()

CSplitFeatureDlg::CSplitFeatureDlg(CWnd* parent) : CStackDialog(IDD_MT_SPLIT_FEATURE, parent)
{
    RegisterMapToolsResources();
}

CSplitFeatureDlg::~CSplitFeatureDlg() = default;

BOOL CSplitFeatureDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return MapHandlesCommand(m_pMap, nID, nCode, pExtra, pHandlerInfo) ||
           CStackDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The order matters here: the outline is read and closed before it is drawn, and the list is
// filled before OnMethodChange reads the choice from it.
BOOL CSplitFeatureDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    if (!m_pFeature && !m_pElement)
        return FALSE;
    m_Outline.Clear();
    if (m_pFeature)
    {
        if (COrvaFieldDoc* doc = ActiveDoc())
            doc->GetFeaturePolyline(m_pFeature, m_Outline);
    }
    else
        m_pElement->AppendToPolyline(m_Outline);
    // SplitArea works on a closed ring, and its bad-input result is reported to the user as an
    // outline that is not closed.
    if (m_Outline.GetNumPoints() > 0 && !IsClosed(m_Outline))
        m_Outline.AddPoint(m_Outline[0]);
    m_pMap = MakeEmbeddedMap(this);
    // Noted before OnMethodChange sets a tool for the chosen method, so that Finish can hand the
    // former mode back.
    m_nSavedMapMode = MT_HOOK(mapMode)();
    DrawOutline();
    auto* method = static_cast<CComboBox*>(GetDlgItem(IDC_MT_SPLIT_METHOD));
    for (UINT id : {IDS_MT_SPLIT_FEATURE, IDS_MT_SPLIT_REDLINE, IDS_MT_SPLIT_VERTICES})
    {
        CString text;
        text.LoadString(id);
        method->SetItemData(method->AddString(text), id);
    }
    method->SetCurSel(0);
    // SetCurSel sends no CBN_SELCHANGE, so the prompt, the buttons and the map tool for the first
    // method are set by calling the handler directly.
    OnMethodChange();
    CheckDlgButton(IDC_MT_KEEP_ORIGINAL, BST_CHECKED);
    MT_HOOK(followLocationOff)();
    if (m_pMap)
    {
        if (m_pFeature)
            m_pMap->ZoomToFeature(m_pFeature);
        else
            m_pMap->ZoomToElement(m_pElement, 0.2);
    }
    return TRUE;
}

void CSplitFeatureDlg::DrawOutline()
{
    if (CCADLayer* layer = Layer(); layer && m_Outline.GetNumPoints() > 0)
        layer->AppendObject(m_Outline, kSourceRed, 4.0);
}

// Takes the dialog back to the bare outline: previews, markers, picked vertices and the splitting
// feature are forgotten. It also runs on each change of method and after a failed split, so
// nothing from one attempt reaches the next.
void CSplitFeatureDlg::OnClear()
{
    m_PreviewIds.clear();
    m_PreviewSerials.clear();
    if (CCADLayer* layer = Layer())
    {
        // This empties the whole layer, the source outline included, so the outline is drawn again
        // at once.
        layer->Clear();
        DrawOutline();
        // The id the layer gives out next, read after the outline has taken its own. OnSplit looks
        // under it for the user's redline, so that is the first line drawn since the last clear. A
        // negative id is stored as 0.
        m_nNextRedline = static_cast<uint16_t>(std::max(layer->GetNextID(), 0));
    }
    // Zero stands for "not set": SetPoint and OnSplit use the two ends only when all four
    // coordinates differ from 0.
    m_dFirstX = m_dFirstY = m_dSecondX = m_dSecondY = 0;
    // 0xFFFF means that no marker is on the layer, so SetPoint has nothing to delete.
    m_nFirstMarker = m_nSecondMarker = m_nLineMarker = 0xFFFF;
    m_pSplitter = nullptr;
    m_bVertexPicked = false;
    if (m_pMap)
        m_pMap->Redraw();
}

bool CSplitFeatureDlg::IsVertexMethod() const
{
    const auto* method = static_cast<const CComboBox*>(GetDlgItem(IDC_MT_SPLIT_METHOD));
    const int sel = method ? method->GetCurSel() : -1;
    return sel >= 0 && static_cast<UINT>(method->GetItemData(sel)) == IDS_MT_SPLIT_VERTICES;
}

// Picking the vertices of a basemap area happens here, on the area's own outline: the basemap's
// general pick would select whichever element lies under the tap (a neighbour sharing the corner,
// or the next candidate of a repeated tap) and open its attribute list over this dialog.
BOOL CSplitFeatureDlg::PreTranslateMessage(MSG* pMsg)
{
    CWnd* map = m_pMap ? m_pMap->GetWnd() : nullptr;
    if (m_pElement && !m_pFeature && map && pMsg->hwnd == map->m_hWnd && IsVertexMethod())
    {
        switch (pMsg->message)
        {
        case WM_LBUTTONDOWN:
        // The press and the double-click are swallowed along with the release, so the map never
        // sees part of a tap. The vertex is picked on release.
        case WM_LBUTTONDBLCLK:
            return TRUE;
        case WM_LBUTTONUP:
            // The cast to short keeps the sign: a coordinate word of 0xFFFF becomes -1 and not
            // 65535.
            PickVertex(
                POINT{static_cast<short>(LOWORD(pMsg->lParam)), static_cast<short>(HIWORD(pMsg->lParam))});
            return TRUE;
        default:
            break;
        }
    }
    return CStackDialog::PreTranslateMessage(pMsg);
}

// Picks the outline vertex nearest to the tap within 15 screen pixels. The pick is only remembered
// here; SetPoint turns it into an end of the cut when one of the two buttons is pressed.
void CSplitFeatureDlg::PickVertex(const POINT& point)
{
    if (!m_pMap || m_Outline.GetNumPoints() == 0)
        return;
    const CPoint2D at = m_pMap->DeviceToWorld(point);
    const double limit = 15.0 * m_pMap->GetPixelSize();
    // Distances are compared squared, which saves the root. At 0.5 units per pixel the limit is
    // 7.5 units, so best starts at 56.25.
    double best = limit * limit;
    bool found = false;
    for (int i = 0; i < m_Outline.GetNumPoints(); ++i)
    {
        const CPoint2D v = m_Outline[i];
        const double d = (v.x - at.x) * (v.x - at.x) + (v.y - at.y) * (v.y - at.y);
        // A vertex exactly at the limit still counts, and of two equally near ones the later wins;
        // for the outline's repeated first point both are the same place.
        if (d <= best)
        {
            best = d;
            m_PickedVertex = v;
            found = true;
        }
    }
    // A tap that hits nothing also cancels the earlier pick, though m_PickedVertex keeps its old
    // value; it may be read only while this flag is set.
    m_bVertexPicked = found;
}

void CSplitFeatureDlg::OnMethodChange()
{
    OnClear();
    auto* method = static_cast<CComboBox*>(GetDlgItem(IDC_MT_SPLIT_METHOD));
    const int sel = method->GetCurSel();
    const UINT choice = sel >= 0 ? static_cast<UINT>(method->GetItemData(sel)) : IDS_MT_SPLIT_FEATURE;
    CString prompt;
    prompt.LoadString(choice == IDS_MT_SPLIT_FEATURE
                          ? IDS_MT_SPLIT_PROMPT_FEATURE
                          : (choice == IDS_MT_SPLIT_REDLINE ? IDS_MT_SPLIT_PROMPT_REDLINE : IDS_MT_SPLIT_PROMPT_VERTICES));
    SetDlgItemText(IDC_MT_SPLIT_PROMPT, prompt);
    const int show = choice == IDS_MT_SPLIT_VERTICES ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_MT_SET_FIRST)->ShowWindow(show);
    GetDlgItem(IDC_MT_SET_SECOND)->ShowWindow(show);
    // The redline method has a tool of its own, with which the user draws the cut. For the other
    // two the tool depends on whether a feature or a basemap element is being split.
    if (m_pMap)
        m_pMap->SetStylusTool(choice == IDS_MT_SPLIT_REDLINE ? 32854 : (m_pFeature ? 32853 : 32850));
}

// Takes one end of the cut from the selected vertex. The references let the same code serve both
// ends. The old marker and coordinates go first, so a failed pick leaves this end unset and not at
// its former place.
void CSplitFeatureDlg::SetPoint(bool first)
{
    CCADLayer* layer = Layer();
    uint16_t& marker = first ? m_nFirstMarker : m_nSecondMarker;
    double& x = first ? m_dFirstX : m_dSecondX;
    double& y = first ? m_dFirstY : m_dSecondY;
    if (layer && marker != 0xFFFF)
        layer->Delete(marker);
    marker = 0xFFFF;
    x = y = 0;
    CPoint2D p;
    bool found = false;
    if (m_pFeature)
    {
        const CUdfFeatureRecord* owner = nullptr;
        found = m_pMap && m_pMap->GetSelection(p, &owner) && owner != nullptr;
    }
    else if (m_bVertexPicked)
    {
        // The vertex of the area last picked on this dialog's map.
        p = m_PickedVertex;
        found = true;
    }
    else
    {
        // With no vertex picked on this map, the program's own basemap selection is used, but only
        // if it is the element being split.
        IMapToolsElement* selected = MT_HOOK(selectedElement)();
        found = selected == m_pElement && MT_HOOK(selectedVertex)(p);
    }
    if (!found || !layer)
        return;
    x = p.x;
    y = p.y;
    const double pixel = m_pMap ? m_pMap->GetPixelSize() : 1.0;
    const int id = layer->GetNextID();
    if (id >= 0)
    {
        // The radius is ten screen pixels at the current zoom: 5 units when a pixel covers 0.5.
        layer->Add(static_cast<uint16_t>(id), new CCADCircle(x, y, 10 * pixel));
        marker = static_cast<uint16_t>(id);
    }
    if (m_dFirstX != 0 && m_dFirstY != 0 && m_dSecondX != 0 && m_dSecondY != 0)
    {
        // The former connecting line is removed first, so at most one is shown. It is only a
        // picture: OnSplit builds the cut from the coordinates.
        if (m_nLineMarker != 0xFFFF)
            layer->Delete(m_nLineMarker);
        CPolyline line;
        line.AddPoint(m_dFirstX, m_dFirstY);
        line.AddPoint(m_dSecondX, m_dSecondY);
        const int lineId = layer->AppendObject(line, kSourceRed, 3.0);
        m_nLineMarker = lineId >= 0 ? static_cast<uint16_t>(lineId) : 0xFFFF;
    }
    if (m_pMap)
        m_pMap->Redraw();
}

void CSplitFeatureDlg::OnSetFirst()
{
    SetPoint(true);
}

void CSplitFeatureDlg::OnSetSecond()
{
    SetPoint(false);
}

// Builds the cutting line by the chosen method, splits the outline along it and draws the pieces
// as previews. The preview lists are emptied first, so after any early return Commit finds no ids
// and makes nothing.
void CSplitFeatureDlg::OnSplit()
{
    m_PreviewIds.clear();
    m_PreviewSerials.clear();
    if (!UpdateData(TRUE))
        return;
    CCADLayer* layer = Layer();
    auto* method = static_cast<CComboBox*>(GetDlgItem(IDC_MT_SPLIT_METHOD));
    const int sel = method->GetCurSel();
    const UINT choice = sel >= 0 ? static_cast<UINT>(method->GetItemData(sel)) : 0;
    CPolyline line;
    if (choice == IDS_MT_SPLIT_FEATURE)
    {
        if (MT_HOOK(mapMode)() == 1)
        {
            IMapToolsElement* other = MT_HOOK(selectedElement)();
            // The area cannot serve as its own cutting line, so selecting it counts as selecting
            // nothing.
            if (!other || other == m_pElement)
            {
                ShowStringMessage(IDS_MT_SELECT_FEATURE);
                return;
            }
            other->AppendToPolyline(line);
        }
        else
        {
            // The feature the user tapped on this dialog's map; the view's map behind the dialog
            // still highlights the area being split.
            const CUdfFeatureRecord* splitter = m_pMap ? m_pMap->GetHighlightedFeature() : nullptr;
            if (!splitter || splitter == m_pFeature)
            {
                ShowStringMessage(IDS_MT_SELECT_FEATURE);
                return;
            }
            // Remembered for Commit, which takes heights from this feature for vertices that the
            // original does not have.
            m_pSplitter = splitter;
            if (COrvaFieldDoc* doc = ActiveDoc())
                doc->GetFeaturePolyline(splitter, line);
        }
    }
    else if (choice == IDS_MT_SPLIT_REDLINE)
    {
        // The redline is found by the id that OnClear noted, not by a selection; with nothing
        // drawn since then the split ends without a message.
        CCADElement* element = layer ? layer->GetElement(m_nNextRedline) : nullptr;
        if (!element || element->GetType() != CAD_POLYLINE || element->GetNumPoints() < 2)
            return;
        element->GetPoints(line);
    }
    else if (choice == IDS_MT_SPLIT_VERTICES)
    {
        if (!(m_dFirstX != 0 && m_dFirstY != 0 && m_dSecondX != 0 && m_dSecondY != 0))
            return;
        line.AddPoint(m_dFirstX, m_dFirstY);
        line.AddPoint(m_dSecondX, m_dSecondY);
    }
    if (line.GetNumPoints() < 2)
        return;
    // The cutting line has been copied by now, so the redline and markers can go with the source
    // outline, leaving the layer to the pieces.
    if (layer)
        layer->Clear();
    CBufferEngine engine;
    const int result =
        engine.SplitArea(m_Outline.GetPoints(), m_Outline.GetNumPoints(), line.GetPoints(), line.GetNumPoints());
    if (result != CBufferEngine::BUFFER_OK)
    {
        ShowStringMessage(result == CBufferEngine::BUFFER_BAD_INPUT ? IDS_MT_CALC_NOT_CLOSED : IDS_MT_CALC_FAILED);
        // The layer was emptied before the calculation; this brings the source outline back so the
        // user can try another cut.
        OnClear();
        return;
    }
    bool firstPiece = true;
    int count = 0;
    while (CPoint2D* pts = engine.TakeNextRing(count))
    {
        // Each array belongs to the caller and is freed at the end of its pass, also when the
        // piece is skipped.
        std::unique_ptr<CPoint2D[]> owned(pts);
        if (count < 3 || !layer)
            continue;
        CPolyline piece;
        piece.SetPoints(count, pts);
        AddPreview(layer, piece, firstPiece ? kSourceRed : kPreviewBlue, firstPiece ? 3.0 : 6.0, m_PreviewIds,
                   m_PreviewSerials);
        // Cleared only once a piece was passed on for drawing, so a skipped ring does not use up
        // the thin red style.
        firstPiece = false;
    }
    if (m_pMap)
        m_pMap->Redraw();
}

// Stores the previewed pieces in one of two ways: for a basemap element, in its layer as a single
// edit; for a feature, logged one by one. With "keep original" off, the source is deleted at the
// end.
void CSplitFeatureDlg::Commit()
{
    if ((!m_pFeature && !m_pElement) || m_PreviewIds.empty() || !UpdateData(TRUE))
        return;
    // A resident script may have deleted the feature while the dialog was open: it is not split.
    if (m_pFeature && m_pFeature->IsDeleted())
    {
        ShowMessage(LoadResString(IDS_FEATURE_GONE));
        return;
    }
    // Only the pieces this dialog drew are made; when one is gone, none is.
    std::vector<CPolyline> pieces;
    if (!PreviewRings(Layer(), m_PreviewIds, m_PreviewSerials, pieces))
        return;
    CString base;
    if (m_pElement)
        base.Format(L"%u", m_pElement->GetNumber());
    else
        base = FeatureLabel(m_pFeature, false);
    // The original goes only when every piece was written: a piece that could not be logged or
    // appended would otherwise take its part of the area with it. A basemap region's pieces and
    // its deletion are one edit of the layer's file: should one of them fail, the file is as it was.
    const bool keep = IsDlgButtonChecked(IDC_MT_KEEP_ORIGINAL) == BST_CHECKED;
    // wanted counts the pieces that have an area, written those that were stored. With 3 wanted
    // and 2 written the original stays, whatever the check box says.
    int written = 0, wanted = 0;
    // The outline of the i-th piece drawn in the preview; false for one without an area.
    const auto previewPiece = [&](size_t i, CPolyline& piece)
    {
        piece = pieces[i];
        // Three corners and the repeated first point are the least that encloses an area.
        return piece.GetNumPoints() >= 4;
    };
    const auto splitElement = [&]
    {
        for (size_t i = 0; i < pieces.size(); ++i)
        {
            CPolyline piece;
            if (!previewPiece(i, piece))
                continue;
            ++wanted;
            const double f = m_pElement->GetUnitsFactor();
            // The coordinates are divided by this factor below, so one at or near zero ends the
            // edit before anything is appended.
            if (f < 1e-9)
                return false;
            // Brings the piece into the layer's own units: with a factor of 0.5, x = 100 is
            // appended as 200. A factor of 1 needs no change.
            if (f != 1.0)
                for (int k = 0; k < piece.GetNumPoints(); ++k)
                    piece[k] = CPoint2D(piece[k].x / f, piece[k].y / f);
            if (!m_pElement->AppendElement(piece))
                return false;
            ++written;
        }
        if (written == 0 || written != wanted)
            return false;
        return keep || m_pElement->DeleteElement();
    };
    if (m_pElement)
    {
        // What failed was said by the layer; the layer is read again either way.
        static_cast<void>(m_pElement->EditAsOne(splitElement));
        // The selection is dropped before the layer is read again, so it does not outlast the
        // elements it was made on.
        MT_HOOK(clearBasemapSelection)();
        m_pElement->ReloadLayer();
        return;
    }
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        CPolyline piece;
        if (!previewPiece(i, piece))
            continue;
        ++wanted;
        if (IsClosed(piece))
            piece.DeletePoint(piece.GetNumPoints() - 1);
        std::vector<CPoint2D> latLon;
        std::vector<double> heights;
        // A vertex that does not convert leaves the piece unlogged (and the original kept): its
        // place would otherwise be read as latitude and longitude 0.
        bool converted = true;
        for (int k = 0; k < piece.GetNumPoints() && converted; ++k)
        {
            double lat = 0, lon = 0;
            converted = MT_HOOK(gridToLatLon)(piece[k].x, piece[k].y, lat, lon);
            latLon.emplace_back(lon, lat);
            double height = 0;
            // The engine returns plain x and y, so each height is found again by position. A
            // vertex of the original must match within 1e-9 degrees, about 0.1 mm of latitude; one
            // found in neither feature gets height 0.
            bool found = false;
            for (POSITION p = m_pFeature->m_Points.GetHeadPosition(); p && !found;)
            {
                const CUdfPointRecord* pt = m_pFeature->m_Points.GetNext(p);
                if (std::fabs(pt->m_dLatitude - lat) <= 1e-9 && std::fabs(pt->m_dLongitude - lon) <= 1e-9)
                {
                    height = pt->m_dHeight;
                    found = true;
                }
            }
            if (!found && m_pSplitter)
                for (POSITION p = m_pSplitter->m_Points.GetHeadPosition(); p && !found;)
                {
                    const CUdfPointRecord* pt = m_pSplitter->m_Points.GetNext(p);
                    // The splitting feature is matched more loosely, within 1e-5 degrees, about a
                    // metre of latitude, and its first vertex that near gives the height.
                    if (std::fabs(pt->m_dLatitude - lat) <= 1e-5 && std::fabs(pt->m_dLongitude - lon) <= 1e-5)
                    {
                        height = pt->m_dHeight;
                        found = true;
                    }
                }
            // Each pass adds one entry to latLon and one to heights, so the same index means the
            // same vertex in both.
            heights.push_back(height);
        }
        if (!converted)
            continue;
        CString name;
        // Numbered by place in the preview, so base "12" gives "12 - 1" and "12 - 2", and a
        // skipped piece leaves its number unused.
        name.Format(L"%s - %d", static_cast<LPCTSTR>(base), static_cast<int>(i) + 1);
        // The pieces are logged without the logging beep, whatever the Beep setting.
        const bool beep = MT_HOOK(setLoggingBeep)(false);
        if (MT_HOOK(logFeatureFromPoints)(m_pFeature, latLon, heights, name))
            ++written;
        MT_HOOK(setLoggingBeep)(beep);
    }
    if (!keep && written > 0 && written == wanted)
    {
        // The map lets go of the feature while the record still exists; only then does the project
        // delete it.
        if (m_pMainMap)
            m_pMainMap->RemoveFeature(m_pFeature);
        // Removing it from the map alone would bring it back with the next load: the
        // project itself loses it.
        MT_HOOK(deleteFeature)(m_pFeature);
        // Forgotten at once, so that nothing later in the dialog reaches for the deleted record.
        m_pFeature = nullptr;
    }
    RaiseHint(18);
}

// Gives the map back the mode saved in OnInitDialog. Both ways out of the dialog call it, because
// OnMethodChange has replaced the tool by then.
void CSplitFeatureDlg::Finish()
{
    if (m_pMap)
        m_pMap->SetStylusTool(m_nSavedMapMode);
}

void CSplitFeatureDlg::OnOK()
{
    Commit();
    Finish();
    EndDialog(IDOK);
}

void CSplitFeatureDlg::OnCancel()
{
    Finish();
    EndDialog(IDCANCEL);
}
