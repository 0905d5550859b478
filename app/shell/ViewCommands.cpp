// The view's Tool, Edit and View commands: navigation, the measuring tool, the measurement and
// map-tool dialogs, deleting, moving and copying what is selected on the map, line offsets, the
// map layers and legend, feature codes, point relocation and the scripts' user commands. What
// another part of the program shows (its dialogs) is reached through the shell's hooks.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellBasemap.h"
#include "shell/ShellHints.h"
#include "shell/ShellServices.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"

#include "core/Collections.h"
#include "core/PassOwner.h"
#include "geometry/CPolyline.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADElement.h"
#include "geometry/draw/CCADLayer.h"
#include "ui/MessageBox.h"

#include <cmath>
#include <vector>

namespace
{
COrvaFieldApp& App()
{
    return *GetOrvaApp();
}

CShellServices& Hooks()
{
    return ShellServices();
}

// The application setting forced to a value for the duration of a command.
template <class T> class CScopedSetting
{
public:
    CScopedSetting(T& setting, T value) : m_Setting(setting), m_Saved(setting) { m_Setting = value; }
    ~CScopedSetting() { m_Setting = m_Saved; }
    CScopedSetting(const CScopedSetting&) = delete;
    CScopedSetting& operator=(const CScopedSetting&) = delete;

private:
    T& m_Setting;
    T m_Saved;
};

bool BasemapSelection(CBasemapElement*& element, CVectorLayer*& layer, int& vertex)
{
    element = nullptr;
    layer = nullptr;
    vertex = -1;
    return Hooks().basemapSelection && Hooks().basemapSelection(element, layer, vertex) && element;
}

// The grid points of a list converted to geographic coordinates (x longitude, y latitude, in
// radians, as the application logs them); false when one does not convert.
bool GridToGeographic(const CPolyline& grid, CPolyline& geographic)
{
    geographic.Clear();
    for (int i = 0; i < grid.GetNumPoints(); ++i)
    {
        const CPoint2D p = grid.GetPoint(i);
        double lat = 0, lon = 0, h = 0;
        if (!GridToLatLon(p.x, p.y, 0.0, lat, lon, h, true))
            return false;
        geographic.AddPoint(lon, lat);
    }
    return true;
}

// The attribute names and values of a basemap element from its layer's table.
void ElementAttributes(CBasemapElement* element, CVectorLayer* layer, CStringArray& names, CStringArray& values)
{
    CBasemapAttrTable* table = layer ? layer->GetAttrTable() : nullptr;
    if (!table || !element)
        return;
    const uint32_t record = element->GetNumber();
    for (INT_PTR i = 0; i < table->m_FieldNames.GetSize(); ++i)
    {
        CString value;
        const CString name = table->m_FieldNames[i];
        if (!table->FormatValue(value, record, name))
            continue;
        value.Trim();
        names.Add(name);
        values.Add(value);
    }
}

// The vertex lists of a basemap element: one for a point, line, region or rectangle, one per part
// of a multi-part line or region.
std::vector<CPolyline> ElementParts(const CBasemapElement* element)
{
    std::vector<CPolyline> parts;
    if (!element)
        return parts;
    const uint32_t count = element->GetPartCount();
    const auto* container = dynamic_cast<const CBasemapContainer*>(element);
    if (count > 1 && container)
    {
        for (uint32_t i = 0; i < count; ++i)
            if (const CBasemapElement* part = container->GetPart(i))
            {
                CPolyline line;
                part->AppendToPolyline(line);
                if (line.GetNumPoints() > 0)
                    parts.push_back(line);
            }
        return parts;
    }
    CPolyline line;
    element->AppendToPolyline(line);
    if (line.GetNumPoints() > 0)
        parts.push_back(line);
    return parts;
}
} // namespace

CMapControl* COrvaFieldView::GetMap() const
{
    return dynamic_cast<CMapControl*>(GetMapControl());
}

int COrvaFieldView::GetSelectionKind() const
{
    CMapControl* map = GetMap();
    return map ? map->GetSelectionKind() : 0;
}

// Tool commands.

void COrvaFieldView::OnNavigate()
{
    COrvaFieldApp& app = App();
    if (!Hooks().navigate)
        return;
    const int saved = app.GetLogWith();
    app.SetLogWith(1);
    Hooks().navigate(GetMap());
    app.SetLogWith(saved);
}

void COrvaFieldView::OnUpdateNavigate(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(RuleGEnabled());
}

void COrvaFieldView::OnGpsConfigure()
{
    if (Hooks().showGpsDialog && ShellGpsHasReceiver())
        Hooks().showGpsDialog();
}

void COrvaFieldView::OnUpdateNoGps(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!App().m_NoGps);
}

void COrvaFieldView::OnOffsetOptions()
{
    if (Hooks().showLaserConfig && Hooks().showLaserConfig() == IDOK)
    {
        InvalidatePanel();
        App().ClearReferencePoints();
    }
}

void COrvaFieldView::OnMeasureEnable()
{
    CMapControl* map = GetMap();
    if (!map)
        return;
    bool started = false;
    if (map->IsMeasuring())
    {
        map->StopMeasuring();
        ShellHint(SHELL_HINT_REDRAW, 0);
    }
    else
    {
        map->StartMeasuring();
        started = true;
    }
    if (CMainFrame* frame = App().GetMainFrame())
    {
        frame->m_ModeBar.RefreshMenuBar();
        if (CDialogCommandBar* bar = frame->m_ModeBar.GetBar(2))
            bar->CheckButton(ID_MEASURE_ENABLE, started ? TRUE : FALSE);
    }
}

void COrvaFieldView::OnUpdateMeasureEnable(CCmdUI* pCmdUI)
{
    CMapControl* map = GetMap();
    const bool measuring = map && map->IsMeasuring();
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && App().GetMapMode() != 5);
    pCmdUI->SetCheck(measuring ? 1 : 0);
}

void COrvaFieldView::OnMeasureMode(UINT id)
{
    CMapControl* map = GetMap();
    if (!map)
        return;
    map->m_nMeasureLabels = id == ID_MEASURE_DISTANCES ? 0 : 1;
    if (map->IsMeasuring())
        ShellHint(SHELL_HINT_REDRAW, 0);
}

void COrvaFieldView::OnUpdateMeasureMode(CCmdUI* pCmdUI)
{
    CMapControl* map = GetMap();
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && App().GetMapMode() != 5);
    const int mode = map ? map->m_nMeasureLabels : 0;
    pCmdUI->SetRadio(pCmdUI->m_nID == (mode == 0 ? ID_MEASURE_DISTANCES : ID_MEASURE_BEARINGS));
}

void COrvaFieldView::OnMeasureClear()
{
    CMapControl* map = GetMap();
    if (map && map->IsMeasuring())
    {
        map->ClearMeasurePoints();
        ShellHint(SHELL_HINT_REDRAW, 0);
    }
}

void COrvaFieldView::OnUpdateMeasureClear(CCmdUI* pCmdUI)
{
    CMapControl* map = GetMap();
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && map && map->IsMeasuring() &&
                   App().GetMapMode() != 5);
}

void COrvaFieldView::OnLengthArea()
{
    if (Hooks().showLengthArea)
        Hooks().showLengthArea();
}

void COrvaFieldView::OnDistanceBetweenPoints()
{
    if (Hooks().showDistanceBetweenPoints)
        Hooks().showDistanceBetweenPoints();
}

void COrvaFieldView::OnHeightOfObject()
{
    if (Hooks().showHeightOfObject)
        Hooks().showHeightOfObject();
}

void COrvaFieldView::OnGenerateGrid()
{
    if (Hooks().showGridLayout)
        Hooks().showGridLayout(this);
}

void COrvaFieldView::OnUpdateRuleD(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(RuleDEnabled());
}

// The subject of Buffer and Split: the selected basemap element (stylus mode 1) or the highlighted
// logged feature; with neither, the Find dialog picks one. False when there is none.
bool COrvaFieldView::ChooseSubject(CUdfFeatureRecord*& feature, CBasemapElement*& element, CVectorLayer*& layer)
{
    feature = nullptr;
    element = nullptr;
    layer = nullptr;
    int vertex = -1;
    if (App().GetMapMode() == 1)
        BasemapSelection(element, layer, vertex);
    else if (CMapControl* map = GetMap())
        feature = map->GetHighlightedFeature();
    if (!feature && !element && Hooks().showFind)
        Hooks().showFind(true, feature, element, layer);
    return feature || element;
}

void COrvaFieldView::OnBuffer()
{
    bool hasArea = false;
    for (const auto& entry : GetProjectApp().m_Features)
        if (entry.second && entry.second->m_nKind == 3)
            hasArea = true;
    if (!hasArea)
    {
        ShowMessageId(IDS_NO_AREA_CODES);
        OnFeatureCodes();
        return;
    }
    CUdfFeatureRecord* feature = nullptr;
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    if (!ChooseSubject(feature, element, layer))
        return;
    if (element)
    {
        if (!layer)
            return;
        switch (element->GetKind())
        {
        case BM_KIND_POINT:
        case BM_KIND_STYLED_POINT:
        case BM_KIND_LINE:
        case BM_KIND_STYLED_LINE:
        case BM_KIND_REGION:
        case BM_KIND_STYLED_REGION:
            break;
        case BM_KIND_MULTIPOINT:
            ShowMessageId(IDS_NO_BUFFER_MULTIPOINT);
            return;
        case BM_KIND_POLYLINE:
        case BM_KIND_STYLED_POLYLINE:
            ShowMessageId(IDS_NO_BUFFER_MULTILINE);
            return;
        case BM_KIND_MULTIREGION:
        case BM_KIND_STYLED_MULTIREGION:
            ShowMessageId(IDS_NO_BUFFER_MULTIAREA);
            return;
        default:
            ShowMessageId(IDS_BUFFER_SINGLE_ONLY);
            return;
        }
    }
    if (Hooks().showCreateBuffer)
        Hooks().showCreateBuffer(feature, element, layer);
}

void COrvaFieldView::OnSplit()
{
    CUdfFeatureRecord* feature = nullptr;
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    if (!ChooseSubject(feature, element, layer))
        return;
    CPolyline outline;
    if (element)
    {
        if (!layer || layer->GetFileType() != BM_FILE_SHP ||
            (element->GetKind() != BM_KIND_REGION && element->GetKind() != BM_KIND_STYLED_REGION))
        {
            ShowMessageId(IDS_SPLIT_AREAS_ONLY);
            return;
        }
        element->AppendToPolyline(outline);
    }
    else if (COrvaFieldDoc* doc = GetDoc())
        doc->GetFeaturePolyline(feature, outline);
    if (outline.GetNumPoints() <= 1 || !outline.IsClosed(0.0001))
    {
        ShowMessageId(IDS_SPLIT_SELECT);
        return;
    }
    if (Hooks().showSplitFeature)
        Hooks().showSplitFeature(feature, element, layer, GetMap());
}

void COrvaFieldView::OnMerge()
{
    CUdfFeatureRecord* feature = nullptr;
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    int vertex = -1;
    if (App().GetMapMode() == 1)
        BasemapSelection(element, layer, vertex);
    else if (CMapControl* map = GetMap())
        feature = map->GetHighlightedFeature();
    if (Hooks().showMergeFeatures)
        Hooks().showMergeFeatures(feature, element, layer, GetMap());
}

// Edit commands.

void COrvaFieldView::OnDelete()
{
    COrvaFieldApp& app = App();
    COrvaFieldDoc* doc = GetDoc();
    CMapControl* map = GetMap();
    if (!doc || !map)
        return;
    if (app.GetMapMode() == 3)
    {
        CString text;
        text.Format(LoadResString(IDS_DELETE_MARKED_ASK), map->GetDeletePointCount());
        if (ShowMessage(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            doc->DeleteSelectedPoints(map);
        return;
    }
    const int kind = GetSelectionKind();
    if (ShowMessageId(IDS_DELETE_OBJECT_ASK, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // A deletion the file could not take is said by the file; the object leaves the view all the
    // same and comes back when the project is opened again.
    switch (kind)
    {
    case 1:
        if (CUdfFeatureRecord* feature = map->GetHighlightedFeature())
            static_cast<void>(doc->DeleteFeature(feature));
        break;
    case 2:
        if (const CGeoPosition* selection = map->GetSelection())
            if (selection->m_pPointRecord)
                static_cast<void>(doc->DeletePoint(const_cast<CUdfPointRecord*>(selection->m_pPointRecord)));
        break;
    case 4:
        if (CCADLayer* layer = app.GetSelectedCadLayer())
        {
            layer->Delete(static_cast<uint16_t>(app.GetCadSelection()));
            app.ClearCadSelection();
            ShellHint(SHELL_HINT_REDRAW, 0);
        }
        break;
    case 5:
    {
        CBasemapElement* element = nullptr;
        CVectorLayer* layer = nullptr;
        int vertex = -1;
        if (BasemapSelection(element, layer, vertex) && layer && Hooks().deleteBasemapElement)
        {
            Hooks().deleteBasemapElement(element, layer);
            if (Hooks().clearBasemapSelection)
                Hooks().clearBasemapSelection();
            ShellHint(SHELL_HINT_REDRAW, 0);
        }
        break;
    }
    default:
        ShowMessageId(IDS_NOT_SUPPORTED_YET, MB_ICONEXCLAMATION);
        break;
    }
}

void COrvaFieldView::OnUpdateDelete(CCmdUI* pCmdUI)
{
    const int kind = GetSelectionKind();
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    int vertex = -1;
    bool enable = false;
    if (App().GetMapMode() == 3)
        enable = GetDoc() && kind != 0;
    else if (RulePEnabled())
        enable = kind == 1 || kind == 2 || kind == 4 || (kind == 5 && BasemapSelection(element, layer, vertex));
    pCmdUI->Enable(enable);
}

void COrvaFieldView::OnMove()
{
    switch (GetSelectionKind())
    {
    case 0:
    case 2:
        OnRelocatePoint();
        break;
    case 5:
        MoveBasemapPoint();
        break;
    default:
        ShowMessageId(IDS_NOT_SUPPORTED_YET, MB_ICONEXCLAMATION);
        break;
    }
}

void COrvaFieldView::OnUpdateMove(CCmdUI* pCmdUI)
{
    const int kind = GetSelectionKind();
    bool enable = false;
    if (App().GetMapMode() != 3 && RulePEnabled() && kind != 4)
        enable = kind == 2 || kind == 5 || (GetDoc() && GetDoc()->m_nPointCount > 0);
    pCmdUI->Enable(enable);
}

void COrvaFieldView::MoveBasemapPoint()
{
    COrvaFieldApp& app = App();
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    int vertex = -1;
    if (!BasemapSelection(element, layer, vertex) || !layer)
        return;
    if (!layer->IsEditable())
    {
        ShowMessageId(IDS_CANNOT_MOVE_BASEMAP);
        return;
    }
    int page = static_cast<int>(app.GetProfileInt(L"Persist", L"PtSelTab", 0));
    int stylus = static_cast<int>(app.GetProfileInt(L"Persist", L"PtSelStylus", 1));
    // Point Select opens at the vertex that moves.
    double x = 0, y = 0;
    CPolyline vertices;
    element->AppendToPolyline(vertices);
    if (vertex >= 0 && vertex < vertices.GetNumPoints())
    {
        x = vertices.GetPoint(vertex).x;
        y = vertices.GetPoint(vertex).y;
    }
    // The dialogs below run message loops, in which a resident script may open another project
    // (whose basemap configuration replaces the layers) or delete the element: the element is held
    // by its layer's file and its number, and found again after each dialog.
    const CString layerPath = layer->GetFullPath();
    const std::uint32_t number = element->GetNumber();
    const auto findAgain = [&]
    {
        const CBasemap* basemap = CBasemap::GetApp();
        return basemap && basemap->FindElement(layerPath, number, element, layer);
    };
    if (Hooks().selectDestination && Hooks().selectDestination(GetMap(), x, y, page, stylus))
    {
        app.WriteProfileInt(L"Persist", L"PtSelTab", page);
        app.WriteProfileInt(L"Persist", L"PtSelStylus", stylus);
        // The dialog reports a failed edit itself; either way the vertex is selected again below
        // where the layer now has it, which after a move is the destination.
        if (Hooks().moveBasemapPoint && findAgain())
            Hooks().moveBasemapPoint(x, y, vertex, layerPath, number);
    }
    // A tap on the dialog's map may have selected another element, or its stylus mode cleared the
    // selection: the vertex is selected again, at the place it now has, so that the next move or
    // snap starts from there.
    app.SetStylusMode(1);
    if (CBasemap* basemap = CBasemap::GetApp(); basemap && findAgain())
        basemap->SetSelection(element, layer, vertex);
}

void COrvaFieldView::OnRelocatePoint()
{
    COrvaFieldApp& app = App();
    CMapControl* map = GetMap();
    double x = 0, y = 0;
    bool haveDestination = false;
    if (app.GetLogWith() == 0)
    {
        CBasemapElement* element = nullptr;
        CVectorLayer* layer = nullptr;
        int vertex = -1;
        if (app.GetMapMode() == 1 && BasemapSelection(element, layer, vertex))
        {
            CPolyline vertices;
            element->AppendToPolyline(vertices);
            if (vertex >= 0 && vertex < vertices.GetNumPoints())
            {
                x = vertices.GetPoint(vertex).x;
                y = vertices.GetPoint(vertex).y;
                haveDestination = true;
            }
        }
        else if (app.m_ManualPositionValid)
        {
            x = app.m_LastManualX;
            y = app.m_LastManualY;
            haveDestination = true;
        }
        if (!haveDestination)
        {
            ShowMessageId(IDS_NO_DESTINATION);
            return;
        }
    }
    // The point the map has selected, or the first point of the feature it highlights.
    CUdfPointRecord* preselected = nullptr;
    if (map && map->GetSelection())
        preselected = const_cast<CUdfPointRecord*>(map->GetSelection()->m_pPointRecord);
    if (CUdfFeatureRecord* feature = map ? map->GetHighlightedFeature() : nullptr;
        !preselected && feature && !feature->m_Points.IsEmpty())
        preselected = feature->m_Points.GetHead();
    if (!Hooks().selectPoint)
        return;
    CUdfPointRecord* point = Hooks().selectPoint(LoadResString(IDS_SELECT_RELOCATE), preselected);
    if (!point)
        return;
    switch (app.GetLogWith())
    {
    case 0:
    {
        // The relocate dialog shows and stores the destination in radians.
        double lat = 0, lon = 0, h = 0;
        if (!GridToLatLon(x, y, 0.0, lat, lon, h, true))
        {
            ShowMessageId(IDS_CANNOT_CONVERT_POSITION);
            return;
        }
        if (Hooks().relocateManual)
            Hooks().relocateManual(point, lat, lon);
        break;
    }
    case 1:
        if (Hooks().relocateByGps)
            Hooks().relocateByGps(point);
        break;
    default:
    {
        bool ok = false;
        {
            CScopedSetting<bool> attributes(app.m_AskForAttributes, false);
            CScopedSetting<bool> name(app.m_AskForPointName, false);
            CScopedSetting<int> depth(app.m_AskForLakeDepth, 0);
            ok = Hooks().relocateByLaser && Hooks().relocateByLaser(point);
        }
        // A move that failed keeps the reference points for the next try.
        if (ok)
            app.ClearReferencePoints();
        break;
    }
    }
    InvalidatePanel();
}

void COrvaFieldView::OnReverseLine()
{
    CMapControl* map = GetMap();
    COrvaFieldDoc* doc = GetDoc();
    if (GetSelectionKind() != 1 || !map || !doc)
    {
        ShowMessageId(IDS_NOT_SUPPORTED_YET, MB_ICONEXCLAMATION);
        return;
    }
    CUdfFeatureRecord* feature = map->GetHighlightedFeature();
    if (feature && doc->ReverseFeature(feature))
        map->HighlightFeature(feature);
}

void COrvaFieldView::OnUpdateReverseLine(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && GetSelectionKind() == 1);
}

// The line the Line Offset command offsets: the highlighted feature's points, a redlining
// polyline, or a basemap line or region (grid coordinates); false without one.
bool COrvaFieldView::GetOffsetSource(CPolyline& line)
{
    COrvaFieldApp& app = App();
    CMapControl* map = GetMap();
    line.Clear();
    switch (GetSelectionKind())
    {
    case 1:
    {
        // The document gives the feature's points in grid coordinates already.
        CUdfFeatureRecord* feature = map ? map->GetHighlightedFeature() : nullptr;
        COrvaFieldDoc* doc = GetDoc();
        return feature && doc && doc->GetFeaturePolyline(feature, line);
    }
    case 4:
    {
        CCADElement* element = app.GetSelectedCadElement();
        return element && element->GetType() == CAD_POLYLINE && element->GetPoints(line);
    }
    case 5:
    {
        CBasemapElement* element = nullptr;
        CVectorLayer* layer = nullptr;
        int vertex = -1;
        if (!BasemapSelection(element, layer, vertex))
            return false;
        const int kind = element->GetKind();
        if (kind != BM_KIND_LINE && kind != BM_KIND_STYLED_LINE && kind != BM_KIND_REGION &&
            kind != BM_KIND_STYLED_REGION)
            return false;
        element->AppendToPolyline(line);
        return true;
    }
    default:
        return false;
    }
}

void COrvaFieldView::OnLineOffset()
{
    COrvaFieldApp& app = App();
    double distance = 0;
    int side = 0;
    if (!Hooks().askLineOffset || !Hooks().askLineOffset(distance, side, false))
        return;
    distance = std::fabs(distance);
    if (distance < 0.001)
        return;
    // The line is in grid coordinates, which may be feet; the offset is typed in metres.
    distance = MetresToGrid(distance);
    CPolyline line;
    const int kind = GetSelectionKind();
    if (kind != 1 && kind != 4 && kind != 5)
    {
        ShowMessageId(IDS_NOT_SUPPORTED_YET, MB_ICONEXCLAMATION);
        return;
    }
    if (!GetOffsetSource(line) || line.GetNumPoints() < 2)
        return;
    double shortest = -1;
    for (int i = 1; i < line.GetNumPoints(); ++i)
    {
        const CPoint2D a = line.GetPoint(i - 1), b = line.GetPoint(i);
        const double d = std::hypot(b.x - a.x, b.y - a.y);
        if (shortest < 0 || d < shortest)
            shortest = d;
    }
    if (shortest < distance && ShowMessageId(IDS_OFFSET_LOOPS_ASK, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const double step = 3.14159265358979323846 / 18.0;
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool left = pass == 0;
        if ((left && side == 1) || (!left && side == 0))
            continue;
        CPolyline result;
        if (line.LineOffset(left ? -distance : distance, result, step) && result.GetNumPoints() > 0)
            app.m_RedlineLayer.AppendObject(result, app.m_RedliningColor, app.m_RedliningWidth);
    }
    ShellHint(SHELL_HINT_REDRAW, 0);
}

void COrvaFieldView::OnUpdateLineOffset(CCmdUI* pCmdUI)
{
    const int kind = GetSelectionKind();
    bool enable = false;
    if (App().GetMapMode() != 3 && RulePEnabled())
    {
        if (kind == 1 || kind == 5)
            enable = true;
        else if (kind == 4)
        {
            CCADElement* element = App().GetSelectedCadElement();
            enable = element && element->GetType() == CAD_POLYLINE;
        }
    }
    pCmdUI->Enable(enable);
}

bool COrvaFieldView::ConfirmCopyCount(int points)
{
    if (points <= 10 || !m_bConfirmCopy)
        return true;
    CString text;
    text.Format(LoadResString(IDS_COPY_POINTS_ASK), points);
    const int answer = ShowMessageDontAsk(true, text, MB_YESNO);
    if (answer < 0)
        m_bConfirmCopy = false;
    return answer == IDYES || answer == -IDYES;
}

void COrvaFieldView::OnCopyToUdf()
{
    COrvaFieldApp& app = App();
    CScopedSetting<int> sound(app.m_Sound, 1);
    bool logged = false;
    switch (GetSelectionKind())
    {
    case 4:
    {
        CCADElement* element = app.GetSelectedCadElement();
        if (!element)
            break;
        CStringArray names, values;
        element->GetAttributeNames(names);
        element->GetAttributeList(values);
        std::vector<CPolyline> parts;
        if (element->GetType() == CAD_POLYLINE)
        {
            CPolyline line;
            element->GetPoints(line);
            if (Hooks().generaliseLine)
            {
                CPolyline generalised = line;
                if (Hooks().generaliseLine(generalised))
                    line = generalised;
            }
            parts.push_back(line);
        }
        else if (element->GetType() == CAD_BLOCK)
        {
            // One feature per member of a block.
            const auto* block = static_cast<const CCADBlock*>(element);
            for (int i = 0; i < block->GetObjectCount(); ++i)
                if (const CCADElement* member = block->GetObject(i))
                {
                    CPolyline line;
                    if (member->GetPoints(line) && line.GetNumPoints() > 0)
                        parts.push_back(line);
                }
        }
        else
        {
            CPolyline line;
            element->GetPoints(line);
            if (element->GetType() == CAD_TEXT)
            {
                // A text gives its anchor point and its text as the attribute "Text".
                if (line.GetNumPoints() > 1)
                    line.SetSize(1);
                names.Add(L"Text");
                values.Add(element->GetText());
            }
            parts.push_back(line);
        }
        int total = 0;
        for (const CPolyline& p : parts)
            total += p.GetNumPoints();
        if (!ConfirmCopyCount(total))
            return;
        bool first = true;
        for (const CPolyline& p : parts)
        {
            CPolyline geographic;
            if (GridToGeographic(p, geographic) &&
                app.CopyToUdfFeatureInSeries(LoadResString(IDS_FROM_COSMETIC), geographic, 0.0, names, values, first))
                logged = true;
        }
        break;
    }
    case 5:
    {
        CBasemapElement* element = nullptr;
        CVectorLayer* layer = nullptr;
        int vertex = -1;
        if (!BasemapSelection(element, layer, vertex))
            break;
        // Named after the layer's file when the element has a layer.
        CString name = LoadResString(IDS_FROM_BASEMAP);
        if (layer && !layer->m_FileName.IsEmpty())
            name = GetFileTitleFromPath(layer->m_FileName);
        CStringArray names, values;
        ElementAttributes(element, layer, names, values);
        const std::vector<CPolyline> parts = ElementParts(element);
        int total = 0;
        for (const CPolyline& p : parts)
            total += p.GetNumPoints();
        if (!ConfirmCopyCount(total))
            return;
        bool first = true;
        for (const CPolyline& p : parts)
        {
            CPolyline geographic;
            if (GridToGeographic(p, geographic) &&
                app.CopyToUdfFeatureInSeries(name, geographic, 0.0, names, values, first))
                logged = true;
        }
        break;
    }
    default:
        ShowMessageId(IDS_NOT_SUPPORTED_YET, MB_ICONEXCLAMATION);
        return;
    }
    if (!logged)
        ShowMessageId(IDS_CONVERT_NOT_COMPLETE, MB_ICONEXCLAMATION);
}

void COrvaFieldView::OnUpdateCopyToUdf(CCmdUI* pCmdUI)
{
    const int kind = GetSelectionKind();
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && kind != 0 && kind != 1 && kind != 2);
}

void COrvaFieldView::OnCopyToCad()
{
    COrvaFieldApp& app = App();
    CMapControl* map = GetMap();
    CCADElement* made = nullptr;
    switch (GetSelectionKind())
    {
    case 1:
        if (Hooks().createCadPolyline && map)
            made = Hooks().createCadPolyline(map->GetHighlightedFeature());
        if (made)
        {
            made->SetFgColor(app.m_RedliningColor);
            made->SetLineWidth(app.m_RedliningWidth);
        }
        break;
    case 2:
    case 3:
        // The selection itself: a logged point keeps its record, whose feature's values the point
        // takes as attributes.
        if (Hooks().createCadPoint && map && map->GetSelection())
            made = Hooks().createCadPoint(*map->GetSelection());
        if (made)
            made->SetFgColor(app.m_RedliningColor);
        break;
    case 5:
    {
        CBasemapElement* element = nullptr;
        CVectorLayer* layer = nullptr;
        int vertex = -1;
        if (Hooks().createCadBlock && BasemapSelection(element, layer, vertex))
            made = Hooks().createCadBlock(element, layer, app.m_RedliningColor, app.m_RedliningWidth);
        break;
    }
    default:
        break;
    }
    if (!made)
    {
        ShowMessageId(IDS_NOT_SUPPORTED_YET, MB_ICONEXCLAMATION);
        return;
    }
    app.m_RedlineLayer.Add(static_cast<uint16_t>(app.m_RedlineLayer.GetNextID()), made);
    ShellHint(SHELL_HINT_REDRAW, 0);
}

void COrvaFieldView::OnUpdateCopyToCad(CCmdUI* pCmdUI)
{
    const int kind = GetSelectionKind();
    pCmdUI->Enable(App().GetMapMode() != 3 && RulePEnabled() && kind != 0 && kind != 4);
}

void COrvaFieldView::OnLoggedItems(UINT id)
{
    if (Hooks().showLoggedItems)
        Hooks().showLoggedItems(id == ID_LOGGED_FEATURES);
}

void COrvaFieldView::OnFind()
{
    CUdfFeatureRecord* feature = nullptr;
    CBasemapElement* element = nullptr;
    CVectorLayer* layer = nullptr;
    if (Hooks().showFind)
        Hooks().showFind(false, feature, element, layer);
}

// View commands.

void COrvaFieldView::OnMapLayers()
{
    COrvaFieldApp& app = App();
    if (!Hooks().showMapLayers)
        return;
    // The dialog changes the layers, their order, fonts and files at once: no drawing pass runs
    // while it is open, not even one that a paint of the map under it (a Legend Help that opened
    // Map Layers again and reloaded) would start. The reload below hands the thread back to the
    // map it drew for; it follows every close, Cancel too: a layer added or shown there is loaded
    // and drawn.
    CShellServices::CMapLayersResult result;
    {
        CPassPause pause(kBasemapPasses);
        Hooks().showMapLayers(result);
    }
    if (result.reinitExtents)
        ShellHint(10, 0);
    else
    {
        if (result.redraw)
            ShellHint(SHELL_HINT_REDRAW, 0);
        if (result.redrawBasemap)
            ShellHint(19, 0);
    }
    app.LoadBasemapConfig(false, result.layersAddedOrRemoved);
    if (CMapControl* map = GetMap())
    {
        if (result.zoomTo == 1)
            ShellZoomToBasemapObject(*map, result.zoomImage, result.zoomLayer);
        else if (result.zoomTo == 2)
            map->ZoomToRedlining();
        else if (result.zoomTo == 3)
            map->ZoomToAll();
    }
    LayoutPanel(1);
}

void COrvaFieldView::OnShowLegend()
{
    COrvaFieldApp& app = App();
    app.m_ShowLegend = !app.m_ShowLegend;
    if (app.m_ShowLegend)
    {
        app.m_ShowSatellites = false;
        app.m_DockedAttr = false;
        bool legendFlag = false;
        const bool enabled = Hooks().activeLayerThemeEnabled && Hooks().activeLayerThemeEnabled(legendFlag);
        if (!enabled && m_bShowLegendHelp && Hooks().showLegendHelp)
        {
            bool dontShow = false;
            const bool openLayers = Hooks().showLegendHelp(dontShow);
            if (dontShow)
                m_bShowLegendHelp = false;
            if (openLayers)
            {
                const bool saved = m_bShowLegendHelp;
                m_bShowLegendHelp = false;
                OnMapLayers();
                m_bShowLegendHelp = saved;
            }
        }
    }
    LayoutPanel(1);
}

void COrvaFieldView::OnUpdateShowLegend(CCmdUI* pCmdUI)
{
    COrvaFieldApp& app = App();
    if (!Hooks().hasActiveLayer || !Hooks().hasActiveLayer())
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    bool legendFlag = false;
    const bool enabled = Hooks().activeLayerThemeEnabled && Hooks().activeLayerThemeEnabled(legendFlag);
    pCmdUI->Enable(enabled && legendFlag);
    const bool forcedOff = app.m_ShowSatellites || app.m_DockedAttr;
    if (forcedOff)
        app.m_ShowLegend = false;
    pCmdUI->SetCheck(app.m_ShowLegend && !forcedOff ? 1 : 0);
}

void COrvaFieldView::OnSkyPlot()
{
    if (Hooks().showSkyPlot)
        Hooks().showSkyPlot();
}

void COrvaFieldView::OnFeatureCodes()
{
    bool themeChanged = false;
    // The log target names its feature type by the definition, which the editor's library
    // replaces: it is taken again by name from the library in place afterwards.
    COrvaFieldDoc* target = GetDoc();
    const CSavedLogTarget kept = target ? target->SaveLogTarget() : CSavedLogTarget();
    const bool applied = Hooks().showFeatureCodes && Hooks().showFeatureCodes(themeChanged);
    if (target && target == GetDoc())
        target->RestoreLogTarget(kept);
    if (!applied)
        return;
    // The editor has already put the library it saved in place of the running one; that library
    // keeps the values last entered and the data-link records found, which a library read back
    // from the file would not have.
    if (COrvaFieldDoc* doc = GetDoc())
    {
        // Incrementing numbers go on from the largest (smallest) value already logged.
        doc->UpdateNumericAttributeDefaults();
        if (themeChanged)
            doc->UpdateFeatureThemes();
        doc->UpdateFeatureLabels();
    }
    ShellHint(SHELL_HINT_REDRAW, 0);
}

void COrvaFieldView::OnMifExport()
{
    if (Hooks().showMifExport)
        Hooks().showMifExport();
}

void COrvaFieldView::OnUpdateHasLoggedPoints(CCmdUI* pCmdUI)
{
    COrvaFieldDoc* doc = GetDoc();
    pCmdUI->Enable(doc && doc->m_nPointCount > 0);
}

void COrvaFieldView::OnUserCommand(UINT id)
{
    if (Hooks().fireUserCommand)
        Hooks().fireUserCommand(id);
}
