// The map view commands the map control answers (zooms, follow, stylus use, redlining shapes),
// their update rules, the Redlining and Edit pop-up menus it opens itself, and the redlining and
// legend-layer object commands.
#include "mapcontrol/CMapControl.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CCADText.h"
#include "mapcontrol/CCADPicture.h"
#include "mapcontrol/CRedliningDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"
#include "ui/FileDialog.h"
#include "ui/Menu.h"
#include "ui/WinApp.h"

#include <cmath>

// Measures how far 100 device pixels reach in world units on each axis and divides by 100, so a
// span of 250 units gives 2.5 units per pixel. The absolute values keep the sizes positive when a
// world axis runs against its device axis. The drawing and editing commands use the result to turn
// pixel distances into world distances at the current zoom.
void CMapControl::GetPixelSize(double& sizeX, double& sizeY) const
{
    const CPoint2D a = m_transformer.DeviceToWorld(0, 0);
    const CPoint2D b = m_transformer.DeviceToWorld(100, 100);
    sizeX = std::abs(b.x - a.x) / 100;
    sizeY = std::abs(b.y - a.y) / 100;
}

namespace
{
// The redraw level and the changed flag are set even without a window. Only Invalidate needs a
// window handle, and its FALSE leaves the background unerased.
void RedrawAll(CMapControl& map)
{
    map.SetRedrawLevel(0);
    map.m_bViewChanged = true;
    if (map.IsWindow())
        map.Invalidate(FALSE);
}
} // namespace

// Runs a command without asking whether OnUpdateMapCommand would enable it. Cases that depend on
// the basemap, the CAD stack or an app callback therefore test for it first and do nothing when it
// is absent.
void CMapControl::OnMapCommand(UINT id)
{
    CMapApp& app = GetMapApp();
    switch (id)
    {
    // This case and the next differ only in m_bFirstZoom, which is set before ZoomToAll runs.
    case 32827:
        m_bFirstZoom = true;
        ZoomToAll();
        break;
    case 32794:
        m_bFirstZoom = false;
        ZoomToAll();
        break;
    case 32871:
        RedrawAll(*this);
        break;
    case 32797:
        ZoomIn();
        break;
    case 32798:
        ZoomOut();
        break;
    case 32828:
        ZoomPrevious();
        break;
    case 32974:
        ZoomNext();
        break;
    case 32796:
    {
        // A logged point, a way point or typed coordinates: no map or GPS page.
        static const bool kPages[5] = {true, true, true, false, false};
        CGeoPosition chosen;
        // The view moves only if the callback is installed and returns true; otherwise the chosen
        // position is ignored.
        if (app.choosePoint && app.choosePoint(LoadResString(IDS_MAP_ZOOM_TO_POINT), kPages, chosen))
            CenterOnPosition(chosen);
        break;
    }
    case 32810:
        CenterOnGpsPosition();
        break;
    case 32872:
        ZoomToActiveLayer();
        break;
    case 32874:
        ZoomToSavedView();
        break;
    case 32886:
        ZoomToImages();
        break;
    case 32887:
        ZoomToImageScale();
        break;
    // A toggle that remembers where it came from: with target 3, the first press saves 3 and sets
    // 1, and the second puts 3 back. The zoom bar button is checked while the target is 1.
    case 32795:
        if (m_nEditTarget == 1)
            m_nEditTarget = m_nSavedEditTarget;
        else
        {
            m_nSavedEditTarget = m_nEditTarget;
            m_nEditTarget = 1;
        }
        if (app.checkZoomBarButton)
            app.checkZoomBarButton(32795, m_nEditTarget == 1);
        break;
    case 32842:
        if (m_pBasemap)
            m_pBasemap->ShowAttributeWindow();
        break;
    case 32809:
        app.Settings().m_FollowLocation = !app.Settings().m_FollowLocation;
        break;
    // Flips the same setting as 32809 and also passes the new state to the zoom bar button.
    case 33305:
        app.Settings().m_FollowLocation = !app.Settings().m_FollowLocation;
        if (app.checkZoomBarButton)
            app.checkZoomBarButton(33305, app.Settings().m_FollowLocation);
        break;
    case 33238:
    case 33239:
    case 33240:
    case 33241:
        // The four ids are consecutive, so the subtraction gives shapes 0 to 3; 33240 gives 2.
        // ShowRedliningMenu adds the same base back to find the item to tick, so both must change
        // together.
        m_nRedlineShape = static_cast<int>(id - 33238);
        break;
    case 32981:
        ShowRedliningMenu();
        break;
    case 33127:
        ShowEditMenu();
        break;
    case 32982:
        EditSelectedCadElement();
        break;
    // The Redlining pop-up acts on this map's redlining: a tool's map on its own drawing. The
    // layer is looked up again after each box: a script may have opened another project meanwhile.
    case 32971:
        // The question is asked only when there is a layer to clear. Without a message callback it
        // cannot be confirmed, so nothing is cleared.
        if (RedliningLayer() && app.showMessage &&
            app.showMessage(LoadResString(IDS_MAP_CLEAR_MARKS), MB_YESNO | MB_ICONQUESTION) == IDYES)
            if (CCADLayer* layer = RedliningLayer())
            {
                layer->Clear();
                RedrawAll(*this);
            }
        break;
    case 32969:
        // The mark added last, by its own id (not the one below the next free id).
        if (CCADLayer* layer = RedliningLayer())
            if (const int last = layer->GetLastAddedID(); last >= 0)
            {
                layer->Delete(static_cast<uint16_t>(last));
                RedrawAll(*this);
            }
        break;
    case 32972:
    {
        if (!RedliningLayer())
            break;
        CString text;
        BYTE flag = 1;
        CStringArray notes;
        // The box edits a copy of the note texts, so cancelling leaves the layer's own list as it
        // was.
        notes.Copy(RedliningLayer()->m_NoteTexts);
        // The app's note editor is used when one is installed, else the control's own dialog.
        // False from either one ends the command.
        if (!(app.editNote ? app.editNote(text, flag, notes) : EditNoteInDialog(text, flag, notes)))
            break;
        CCADLayer* layer = RedliningLayer();
        if (!layer)
            break;
        // The list is stored before the text is checked, so changes to it are kept even when no
        // note is placed.
        layer->m_NoteTexts.Copy(notes);
        if (text.IsEmpty())
            break;
        auto* note = new CCADText(text, m_transformer.DeviceToWorld(m_ptStylus), 8.0, true);
        note->m_bIconify = flag ? 1 : 0;
        // A negative value means the layer has no id to give. The note has not been handed over
        // yet, so it must be freed here.
        const int next = layer->GetNextID();
        if (next < 0)
        {
            delete note;
            break;
        }
        layer->Add(static_cast<uint16_t>(next), note, true);
        RedrawAll(*this);
        break;
    }
    case 33262:
    case 33290:
    case 33263:
    {
        if (!app.m_pCadStack)
            break;
        CString picturePath;
        // The picture is chosen before the block is created, so a cancelled dialog leaves nothing
        // to free.
        if (id == 33263)
        {
            const CString extension = LoadResString(IDS_MAP_PICTURE_EXT);
            const CString filter = LoadResString(IDS_MAP_PICTURE_FILTER);
            CFileDialogCE2 dialog(true, extension, nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, filter);
            dialog.m_strInitialDir = app.Settings().m_DataFolder;
            dialog.m_pParentWnd = this;
            if (dialog.DoModal() != IDOK)
                break;
            picturePath = dialog.GetPathName();
        }
        // ShowLegendMenu stored this point in client coordinates, which is what the transformer
        // expects. The new object starts where that menu was opened.
        const CPoint2D w = m_transformer.DeviceToWorld(m_ptStylus2);
        double px, py;
        GetPixelSize(px, py);
        CCADLayer* legend = app.m_pCadStack->GetLegendLayer();
        auto* block = new CCADBlock;
        if (id == 33262)
        {
            auto* text = new CCADTextScaled;
            text->SetText(L"Text");
            // The size is given in pixels and scaled to world units: at 2 units per pixel, 60 by
            // 15 pixels becomes 120 by 30 units.
            text->m_Rect.Set(w.x, w.x + 60 * px, w.y, w.y + 15 * py);
            text->m_nOption = 9;
            block->SetAttribute(L"%CLASS%", L"MAPTITLE");
            block->AddObject(text);
        }
        else if (id == 33290)
        {
            auto* rect = new CCADRect;
            rect->SetCorners(w.x, w.y, w.x + 50 * px, w.y + 50 * py);
            rect->m_nStyle = 32;
            block->AddObject(rect);
        }
        else
        {
            auto* picture = new CCADPicture;
            picture->SetCorners(w.x, w.y, w.x + 50 * py, w.y + 50 * py);
            picture->SetPicture(picturePath);
            picture->FitToAspect();
            block->AddObject(picture);
        }
        // The new object becomes the legend's selection, so a following 33265 deletes it unless
        // the selection changes first.
        const int index = legend->AppendObject(block, false);
        legend->SetSelection(index);
        Redraw();
        break;
    }
    case 33265:
        if (app.m_pCadStack)
        {
            CCADLayer* legend = app.m_pCadStack->GetLegendLayer();
            // A negative selection means none, and must not reach the unsigned cast.
            if (legend->GetSelection() >= 0)
            {
                legend->Delete(static_cast<uint16_t>(legend->GetSelection()));
                Redraw();
            }
        }
        break;
    case 32849:
    case 32850:
    case 32851:
    case 32852:
    case 32853:
    case 32854:
    case 32855:
        // The seven ids map to stylus modes 0 to 6 in order, so 32854 sets mode 5. The last two
        // also switch on redlining or basemap editing, while the others reset the edit target to
        // 0.
        app.SetStylusMode(static_cast<int>(id - 32849));
        if (id == 32854)
            SetRedliningMode(true);
        else if (id == 32855)
            SetBasemapEditMode(true);
        else
            m_nEditTarget = 0;
        // The collected delete points survive only a switch to mode 3 (32852); choosing another
        // mode drops them.
        if (id != 32852)
            ClearDeletePoints();
        InvalidateView();
        break;
    case 33137:
        OnEditUndo();
        break;
    case 33123:
        OnEditDeleteVertex();
        break;
    case 33124:
        OnEditInsertVertex();
        break;
    case 33126:
        OnEditSplitAtVertex();
        break;
    case 33130:
        OnEditSnapToGps();
        break;
    case 33131:
        OnEditSnapToLoggedPoint();
        break;
    case 33132:
        OnEditSnapToBasemapPoint();
        break;
    case 33133:
        OnEditSnapToMapGrid();
        break;
    case 33136:
        OnEditDuplicateElement();
        break;
    case 33125:
        OnEditSettings();
        break;
    case 33135:
        OnEditCompactFile();
        break;
    case 32983:
    case 32984:
    case 32985:
    case 32986:
    case 32987:
    case 32988:
        OnSelectionCommand(id);
        break;
    default: // 33291, 33295, 33264 and the Edit menu's Cancel (32973): nothing happens, the
             // menu only closes
        break;
    }
}

// Sets the enabled and checked state for one command at a time. Ids that match no case and lie
// outside 32849 to 32855 are left as they are.
void CMapControl::OnUpdateMapCommand(CCmdUI* cmd)
{
    CMapApp& app = GetMapApp();
    const bool open = app.IsProjectOpen();
    const bool ready = IsReady();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    switch (cmd->m_nID)
    {
    case 32871:
    case 32797:
    case 32798:
    case 32810:
        cmd->Enable(open && ready);
        break;
    case 32794:
    case 32796:
        cmd->Enable(open && ready && doc && doc->GetPointCount() > 0);
        break;
    case 32842:
    case 32872:
        cmd->Enable(open && m_pBasemap && m_pBasemap->GetActiveLayer() && ready);
        break;
    case 32969:
        cmd->Enable(RedliningLayer() && RedliningLayer()->GetCount() > 0);
        break;
    case 32809:
    case 33305:
        cmd->SetCheck(app.Settings().m_FollowLocation ? 1 : 0);
        cmd->Enable(!app.Settings().m_NoGps);
        break;
    case 33137:
    case 33123:
    case 33124:
    case 33126:
    case 33130:
    case 33131:
    case 33132:
    case 33133:
    case 33136:
    case 33135:
        // The rules for these ids live in IsEditCommandEnabled. ShowEditMenu greys its pop-up
        // items by its own tests, so a changed rule has to be considered in both places.
        cmd->Enable(IsEditCommandEnabled(cmd->m_nID));
        break;
    default:
        if (cmd->m_nID >= 32849 && cmd->m_nID <= 32855)
        {
            cmd->Enable(!app.IsStickyLogMode());
            // m_pMenu is set only when a menu item is being updated, not a toolbar button. This
            // branch also writes m_nEditTarget to match the stylus mode: 2 for mode 5, 0 for modes
            // 0 to 4, and 3 for other values. Updating the menu therefore changes the control's
            // state.
            if (cmd->m_pMenu)
            {
                const int mode = app.Settings().m_StylusMode;
                UINT mark;
                if (mode >= 0 && mode <= 4)
                    mark = 32849 + static_cast<UINT>(mode);
                else if (mode == 5)
                {
                    mark = 32854;
                    m_nEditTarget = 2;
                }
                else
                {
                    mark = 32855;
                    m_nEditTarget = 3;
                }
                if (mark < 32854)
                    m_nEditTarget = 0;
                // Marks one item and clears the rest of the range, so exactly one mode shows as
                // chosen.
                cmd->m_pMenu->CheckMenuRadioItem(32849, 32855, mark, MF_BYCOMMAND);
            }
        }
        break;
    }
}

// Passes the message to the parent, so that it can prepare menus this control owns, such as the
// legend pop-up. The system menu flag is not passed on.
void CMapControl::OnInitMenuPopup(CMenu* menu, UINT index, BOOL /*sysMenu*/)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu ? menu->m_hMenu : nullptr), index);
}

// Loads a menu resource and returns its first submenu with the position to open it. The submenu
// belongs to the caller's menu object, which must outlive its use. The position is in screen
// coordinates if the control has a window. After false, neither output may be used.
bool CMapControl::LoadPopup(CMenu& menu, UINT resource, CMenu*& sub, CPoint& at) const
{
    if (!menu.LoadMenu(resource) || !(sub = menu.GetSubMenu(0)))
        return false;
    at = m_ptStylus;
    if (IsWindow())
        ClientToScreen(&at);
    return true;
}

void CMapControl::ShowRedliningMenu()
{
    CMenu menu;
    CMenu* sub;
    CPoint at;
    if (!LoadPopup(menu, 360, sub, at))
        return;
    sub->CheckMenuItem(33238 + static_cast<UINT>(m_nRedlineShape), MF_BYCOMMAND | MF_CHECKED);
    // The owner receives the chosen command, so picks go to the main window when there is one and
    // to this control otherwise.
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : this;
    sub->TrackPopupMenu(0, at.x, at.y, owner);
}

void CMapControl::ShowLegendMenu(CPoint at)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_MAP_LEGEND_MENU))
        return;
    CMenu* sub = menu.GetSubMenu(0);
    if (!sub)
        return;
    // Keeps the client point before it is converted to screen coordinates below, because the
    // insert commands later turn it into a world position.
    m_ptStylus2 = at;
    CCADLayer* legend = GetMapApp().m_pCadStack ? GetMapApp().m_pCadStack->GetLegendLayer() : nullptr;
    if (!legend || legend->GetSelection() < 0)
        sub->EnableMenuItem(33265, MF_BYCOMMAND | MF_GRAYED);
    if (IsWindow())
        ClientToScreen(&at);
    // The commands come back to this control, which answers the legend commands.
    sub->TrackPopupMenu(0, at.x, at.y, this);
}

void CMapControl::ShowEditMenu()
{
    CMapApp& app = GetMapApp();
    CMenu menu;
    CMenu* sub;
    CPoint at;
    if (!LoadPopup(menu, 418, sub, at))
        return;
    COrvaFieldDoc* doc = app.GetActiveDoc();
    bool lineOrArea = m_pBasemap && m_pBasemap->IsSelectedLineOrArea();
    // The logged selection is consulted only when the basemap has no line or area selected. Its
    // point leads to the feature, whose kind decides.
    if (!lineOrArea && m_pSelection && m_pSelection->m_pPointRecord && doc)
        if (CUdfFeatureRecord* f = doc->FindFeature(m_pSelection->m_pPointRecord->GetFeatureId()))
            lineOrArea = f->m_nKind == 2 || f->m_nKind == 3;
    const bool selected = HasEditableBasemapSelection() || m_pSelection != nullptr;
    // State 1 counts as GPS available whatever m_NoGps says, state 0 only while m_NoGps is off,
    // and other states do not count.
    const bool gps =
        app.Settings().m_GpsState == 1 || (app.Settings().m_GpsState == 0 && !app.Settings().m_NoGps);
    const bool grid = app.m_MapGrid.IsOn();
    // Only ever greys an item and never enables one, so items that pass their test keep the state
    // from the menu resource.
    auto grey = [&](UINT item, bool greyed)
    {
        if (greyed)
            sub->EnableMenuItem(item, MF_BYCOMMAND | MF_GRAYED);
    };
    for (UINT item : {33123u, 33124u, 33126u})
        grey(item, !lineOrArea || !selected);
    // Compacting works on the basemap layer, so a logged selection greys it even if a basemap
    // element is selected as well.
    grey(33135, !selected || m_pSelection != nullptr);
    grey(33130, !selected || !gps);
    for (UINT item : {33131u, 33136u, 33132u})
        grey(item, !selected);
    grey(33133, !selected || !grid);
    const bool basemapUndo = m_pBasemap && m_pBasemap->CanUndo();
    const bool docUndo = doc && doc->m_Undo.m_nKind != 0;
    grey(33137, !basemapUndo && !docUndo);
    if (basemapUndo || docUndo)
    {
        CString text;
        // The basemap's undo comes first, the same order OnEditUndo follows, so the text describes
        // the step that will be undone. In the other branch doc is not null, because docUndo must
        // be true there.
        if (basemapUndo)
            text = m_pBasemap->GetUndoText();
        else
            doc->GetUndoText(text);
        // An empty text leaves the wording from the resource in place. The id is passed again as
        // the new item's id, so the command stays the same.
        if (!text.IsEmpty())
            sub->ModifyMenu(33137, MF_BYCOMMAND | MF_STRING, 33137, text);
    }
    CWnd* owner = AfxGetMainWnd() ? AfxGetMainWnd() : this;
    sub->TrackPopupMenu(0, at.x, at.y, owner);
}
