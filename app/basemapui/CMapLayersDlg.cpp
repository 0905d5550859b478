/*
 * Shows the basemap in one list, with fixed rows first, then images, then vector layers, and lets
 * the user show, order, add, remove, load and zoom to them. Rebuild fills the list and m_Rows
 * together, so a list row and its Row share one index. Handlers take the selected row, find its
 * layer or image again in the host, change it there and rebuild. The five fixed switches are
 * edited in m_Switches and reach the host in OnDestroy, while layer and image changes take effect
 * at once. Image changes go through ChangeImages because the raster thread reads that list.
 */
#include "basemapui/CMapLayersDlg.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/CActiveLayerDlg.h"
#include "basemapui/CAllLayersSheet.h"
#include "basemapui/CBasemapOptionsFileDlg.h"
#include "basemapui/CImageDialogs.h"
#include "basemapui/CLayerPropertySheet.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CLegendEditorDlg.h"
#include "basemapui/CRasterThread.h"
#include "basemapui/LayerIcons.h"
#include "res/BasemapRes.h"
#include "res/BasemapUiRes.h"

#include "basemap/CVectorLayer.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CustomControls.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"

#include "core/FileApi.h"
#include "ui/DialogTemplate.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

// Static, so one "don't ask again" answer in ClosingSteps holds for later openings of the dialog
// during the same run.
bool CMapLayersDlg::s_bAskToSave = true;
// Three fixed rows are project, redlining and grid. Rebuild raises this to 5 when the navigator
// folder is found, and nothing here lowers it again, so row arithmetic based on it stays steady
// for the rest of the run.
int CMapLayersDlg::s_nFixedRows = 3;

namespace
{

struct ButtonDef
{
    int id;
    LayerPicture picture;
};
// The order matters: OnInitDialog pairs m_Buttons[i] with kButtons[i], so m_Buttons must not have
// more entries than this table.
const ButtonDef kButtons[14] = {
    {IDC_ML_HELP, LayerPicture::Help},         {IDC_ML_CONFIG, LayerPicture::Folder},
    {IDC_ML_ALL_PROPERTIES, LayerPicture::Sheet}, {IDC_ML_REMOVE_ALL, LayerPicture::RemoveAll},
    {IDC_ML_DISPLAY_ALL, LayerPicture::ShowAll}, {IDC_ML_INVERT, LayerPicture::Invert},
    {IDC_ML_UP, LayerPicture::Up},             {IDC_ML_DOWN, LayerPicture::Down},
    {IDC_ML_ADD, LayerPicture::Add},           {IDC_ML_REMOVE, LayerPicture::Remove},
    {IDC_ML_LOAD, LayerPicture::Chip},         {IDC_ML_PROPERTIES, LayerPicture::Sheet},
    {IDC_ML_LEGEND, LayerPicture::Palette},    {IDC_ML_ZOOM, LayerPicture::Zoom},
};

// Matches the folder name anywhere in the path, with case respected. A null image counts as not a
// navigator image, so callers that go on to use the image have to know that it exists.
bool IsNavigatorImage(CImage* image)
{
    return image && image->GetFilePath().Find(L"ORVA Navigator") >= 0;
}

bool NavigatorFolderExists()
{
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_APPDATA, FALSE))
        return false;
    CString path(folder);
    path += L"\\ORVA Navigator";
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so without the first
    // test a missing folder would pass as present.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int AskYesNo(const CString& text)
{
    return ShowMessage(text, MB_YESNO);
}

// The index of the image of that file in the list, -1 when the list holds none; the index seen
// before is tried first.
int FindImage(CImageSequence& list, int seen, const CString& path)
{
    const int count = list.GetNumImages();
    auto is = [&](int i)
    {
        CImage* image = list.GetImage(static_cast<unsigned long>(i));
        return image && image->GetFilePath().CompareNoCase(path) == 0;
    };
    if (path.IsEmpty())
        return -1;
    // The remembered index is more than a shortcut. If one file is listed at 1 and 3, a row that
    // remembers 3 still gets 3, while the search below would return 1. Once the list has shifted
    // and the file at that index is another, the search takes over.
    if (seen >= 0 && seen < count && is(seen))
        return seen;
    for (int i = 0; i < count; ++i)
        if (is(i))
            return i;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The list

void CLayerListCtrl::Setup()
{
    // Without LVS_EX_SUBITEMIMAGES a report list draws images only in column 0, and the icons of
    // columns 1 to 4 would not appear.
    SetExtendedStyle(LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT);
    InsertColumn(0, L"Name", LVCFMT_LEFT, 120);
    for (int c = 1; c < 5; ++c)
        InsertColumn(c, L"", LVCFMT_LEFT, 22);
    if (m_ImageList.GetSafeHandle() == nullptr)
        BuildLayerImageList(m_ImageList);
    SetImageList(&m_ImageList, LVSIL_SMALL);
    CReportHeaderCtrl& header = GetReportHeader();
    header.SetImageList(&m_ImageList);
    // These are positions in the same image list the rows use, so a change in the order of
    // BuildLayerImageList affects the header as well as SetRowIcons.
    static const int headerImages[5] = {10, 12, 11, 13, 19};
    for (int c = 0; c < 5; ++c)
        header.SetColumnImage(c, headerImages[c]);
    // The font is a member because a control only borrows the font it is given; it has to live as
    // long as the header draws with it. The handle test keeps a second Setup from creating it
    // again.
    if (!m_HeaderFont.GetSafeHandle())
        m_HeaderFont.CreateFont(16, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    header.SetFont(&m_HeaderFont);
}

// ---------------------------------------------------------------------------------------------
// The dialog

BEGIN_MESSAGE_MAP(CMapLayersDlg, CStackDialog)
ON_BN_CLICKED(IDC_ML_HELP, &CMapLayersDlg::OnHelp)
ON_BN_CLICKED(IDC_ML_CONFIG, &CMapLayersDlg::OnConfigFile)
ON_BN_CLICKED(IDC_ML_ALL_PROPERTIES, &CMapLayersDlg::OnAllProperties)
ON_BN_CLICKED(IDC_ML_REMOVE_ALL, &CMapLayersDlg::OnRemoveAll)
ON_BN_CLICKED(IDC_ML_DISPLAY_ALL, &CMapLayersDlg::OnDisplayAll)
ON_BN_CLICKED(IDC_ML_INVERT, &CMapLayersDlg::OnInvert)
ON_BN_CLICKED(IDC_ML_UP, &CMapLayersDlg::OnMoveUp)
ON_BN_CLICKED(IDC_ML_DOWN, &CMapLayersDlg::OnMoveDown)
ON_BN_CLICKED(IDC_ML_ADD, &CMapLayersDlg::OnAddLayer)
ON_BN_CLICKED(IDC_ML_REMOVE, &CMapLayersDlg::OnRemoveLayer)
ON_BN_CLICKED(IDC_ML_LOAD, &CMapLayersDlg::OnLoadUnload)
ON_BN_CLICKED(IDC_ML_PROPERTIES, &CMapLayersDlg::OnLayerProperties)
ON_BN_CLICKED(IDC_ML_LEGEND, &CMapLayersDlg::OnLegend)
ON_BN_CLICKED(IDC_ML_ZOOM, &CMapLayersDlg::OnZoom)
ON_NOTIFY(NM_CLICK, IDC_ML_LIST, &CMapLayersDlg::OnListClick)
ON_NOTIFY(NM_DBLCLK, IDC_ML_LIST, &CMapLayersDlg::OnListDblClick)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMapLayersDlg::CMapLayersDlg(IBasemapUiHost& host, ILayerSettingsRunner& settings, CWnd* pParent)
    : CStackDialog(IDD_MAP_LAYERS, pParent), m_Host(host), m_Settings(settings)
{
    EnsureBasemapUiResources();
}

// Runs a change on the image list, through the raster thread when there is one and directly
// otherwise. Callers pass lambdas that refer to their own local variables (added, listed, images),
// so the change must have run by the time this returns.
template <class Change> void CMapLayersDlg::ChangeImages(Change&& change)
{
    // The raster thread reads the list while it draws: every change waits for it to stop first.
    if (CRasterThread* thread = m_Host.GetRasterThread())
        thread->ChangeImages(std::forward<Change>(change));
    else
        change(m_Host.GetImageList());
}

namespace
{
// True when the configuration file of that name is there (a bare name lies in the data folder).
bool ConfigFileExists(const CString& name)
{
    if (name.IsEmpty())
        return false;
    // A name that starts with a backslash is taken as a full path; a bare "site.bmc" is looked up
    // as the data folder followed by "site.bmc".
    return FileExists(name[0] == L'\\' ? name : BasemapUiServices().GetDataFolder() + name);
}
} // namespace

// Takes a working copy of the host's state and remembers what was open. The project path, the
// document flag and the active layer kept here are compared again in OnDestroy to decide whether
// the configuration may be written and whether Legend Help is offered.
BOOL CMapLayersDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    for (int i = 0; i < 5; ++i)
        m_Switches[static_cast<size_t>(i)] = m_Host.GetSwitch(i);
    m_bDisplayOptionsChanged = false;
    m_bGridOptionsChanged = false;
    m_strConfigName = m_Host.GetConfigName();
    m_ActiveAtOpen = CHeldLayer(&m_Host, m_Host.GetActiveLayer());
    m_strProjectAtOpen = m_Host.GetProjectPath();
    m_bDocumentAtOpen = m_Host.HasDocument();
    m_bConfigUnread = false;
    // The configuration is read only when the host has neither layers nor images, so layers
    // already on the map are not loaded a second time.
    if (m_Host.GetLayers().empty() && m_Host.GetImageList().GetNumImages() == 0 && !m_strConfigName.IsEmpty())
        m_bConfigUnread = !m_Host.ReadConfig(m_strConfigName, false) && ConfigFileExists(m_strConfigName);
    m_List.SubclassDlgItem(IDC_ML_LIST, this);
    m_List.Setup();
    for (size_t i = 0; i < m_Buttons.size(); ++i)
    {
        m_Buttons[i].SubclassDlgItem(kButtons[i].id, this);
        HICON icon = MakeLayerIcon(kButtons[i].picture);
        m_Icons.push_back(icon);
        m_Buttons[i].SetIcon(icon);
    }
    Refresh();
    UpdateButtons();
    return TRUE;
}

int CMapLayersDlg::GetFixedRows() const
{
    return s_nFixedRows;
}

// Rows of other kinds give -1. For an image row the stored index is only a hint, and the path
// decides, because images may have been added, removed or swapped since the row was built.
int CMapLayersDlg::FindRowImage(const Row& row) const
{
    return row.kind == LAYER_ROW_IMAGE ? FindImage(m_Host.GetImageList(), row.image, row.imagePath) : -1;
}

// Refresh rebuilds m_Rows, so every Row reference or pointer held by a caller is dead after this.
// Callers that get null or -1 back from the two helpers below must return without touching such a
// reference.
void CMapLayersDlg::SayGone()
{
    ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
    Refresh();
    UpdateButtons();
}

// Null means the user has already been told and the list is already rebuilt, so the caller has
// nothing left to do but leave.
CVectorLayer* CMapLayersDlg::RowLayerOrSaid(const Row& row)
{
    CVectorLayer* layer = row.layer.Get();
    if (!layer)
        SayGone();
    return layer;
}

int CMapLayersDlg::RowImageOrSaid(const Row& row)
{
    const int index = FindRowImage(row);
    if (index < 0)
        SayGone();
    return index;
}

// Gives indexes into the host's image list, not row numbers. With a navigator image at 0 and two
// others after it the result is {1, 2}, and these are shown as the first and second image rows.
std::vector<int> CMapLayersDlg::ListedImages() const
{
    std::vector<int> listed;
    CImageSequence& list = m_Host.GetImageList();
    for (int i = 0; i < list.GetNumImages(); ++i)
        if (!IsNavigatorImage(list.GetImage(static_cast<unsigned long>(i))))
            listed.push_back(i);
    return listed;
}

int CMapLayersDlg::ImageCount() const
{
    return static_cast<int>(ListedImages().size());
}

// The host should have an active layer whenever it has layers. When none is set the front layer is
// taken, which Rebuild shows as the bottom row because it lists layers in reverse. Passing false
// keeps Legend Help from being offered here; OnDestroy decides on that once.
void CMapLayersDlg::EnsureActiveLayer()
{
    if (m_Host.GetActiveLayer())
        m_Host.SetActiveLayer(m_Host.GetActiveLayer(), false);
    else
    {
        const std::vector<CVectorLayer*> layers = m_Host.GetLayers();
        if (!layers.empty())
            m_Host.SetActiveLayer(layers.front(), false);
    }
}

// Builds the list twice on purpose: EnsureActiveLayer may pick another active layer after the
// first pass, and the second pass draws its mark while keeping the selection.
void CMapLayersDlg::Refresh()
{
    m_Host.RefreshLayerState();
    Rebuild(0);
    EnsureActiveLayer();
    Rebuild(GetSelectedRow());
}

int CMapLayersDlg::GetSelectedRow() const
{
    return m_List.m_hWnd ? m_List.GetNextItem(-1, LVNI_SELECTED) : -1;
}

// An index out of range is ignored, so Rebuild(-1) leaves nothing selected, and a row that no
// longer exists does no harm.
void CMapLayersDlg::SelectRow(int row)
{
    if (row < 0 || row >= m_List.GetItemCount())
        return;
    m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_List.SetSelectionMark(row);
    m_List.EnsureVisible(row, FALSE);
}

// Sets the shown mark and the four icon columns of one row from the current state of what it
// names. The numbers are image list positions; -1 stays where a kind has nothing for that column.
void CMapLayersDlg::SetRowIcons(int index, const Row& row)
{
    int loaded = -1;
    int type = -1;
    int active = -1;
    int theme = -1;
    switch (row.kind)
    {
    case LAYER_ROW_PROJECT:
        loaded = 8, type = 15, active = 17;
        break;
    case LAYER_ROW_REDLINING:
        loaded = 8, type = 16, active = 17;
        break;
    case LAYER_ROW_GRID:
        loaded = 8, type = 18;
        break;
    case LAYER_ROW_NAV_TOPO:
        loaded = 7, type = 20;
        break;
    case LAYER_ROW_NAV_AERIAL:
        loaded = 7, type = 21;
        break;
    case LAYER_ROW_IMAGE:
    {
        const int index = FindRowImage(row);
        CImage* image = index >= 0 ? m_Host.GetImageList().GetImage(static_cast<unsigned long>(index)) : nullptr;
        loaded = image && image->IsOpen() ? 7 : 14;
        type = 6;
        break;
    }
    case LAYER_ROW_VECTOR:
    {
        CVectorLayer* layer = row.layer.Get();
        // A layer that is gone is passed over silently. SayGone itself leads here through Refresh,
        // Rebuild and AddRow, so a message at this point could call itself again.
        if (!layer)
            break;
        loaded = layer->m_Loaded ? 8 : -1;
        // Maps the feature kind to its type icon: kind 1 gives image 3, 2 gives 4, 3 gives 5 and 4
        // gives 2. Any other kind gives -1, and the range test below keeps the index inside the
        // table.
        static const int kinds[] = {-1, 3, 4, 5, 2};
        const int kind = layer->GetFeatureKind();
        type = kind >= 1 && kind <= 4 ? kinds[kind] : -1;
        active = layer == m_Host.GetActiveLayer() ? 9 : -1;
        theme = layer->IsThemeEnabled() ? 1 : 0;
        break;
    }
    default:
        break;
    }
    m_List.SetItem(index, 0, LVIF_IMAGE, nullptr, row.shown ? 1 : 0, 0, 0, 0);
    const int images[4] = {loaded, type, active, theme};
    for (int c = 0; c < 4; ++c)
        m_List.SetItem(index, c + 1, LVIF_IMAGE, nullptr, images[c], 0, 0, 0);
}

// Appends to the list and to m_Rows in one step, which keeps the two in parallel. The list must
// stay unsorted, since a sorting style would insert elsewhere and break the match.
void CMapLayersDlg::AddRow(const Row& row, const CString& text)
{
    const int index = m_List.InsertItem(m_List.GetItemCount(), text, row.shown ? 1 : 0);
    m_Rows.push_back(row);
    SetRowIcons(index, row);
}

// Discards the rows and builds them again from the host, then selects the given row. References
// into m_Rows do not survive this call. Movement and removal rely on the resulting order: fixed
// rows, then listed images, then vector layers.
void CMapLayersDlg::Rebuild(int select)
{
    m_List.SetRedraw(FALSE);
    m_List.DeleteAllItems();
    m_Rows.clear();
    if (m_Host.HasDocument())
    {
        AddRow({LAYER_ROW_PROJECT, {}, -1, {}, m_Switches[0]}, m_Host.GetDocumentTitle());
        AddRow({LAYER_ROW_REDLINING, {}, -1, {}, m_Switches[1]}, L"Redlining");
        AddRow({LAYER_ROW_GRID, {}, -1, {}, m_Switches[2]}, L"Map Grid");
        if (NavigatorFolderExists())
            s_nFixedRows = 5;
        // Tests the count rather than the folder, so the two navigator rows stay in place even if
        // the folder disappears later in the run.
        if (s_nFixedRows == 5)
        {
            AddRow({LAYER_ROW_NAV_TOPO, {}, -1, {}, m_Switches[3]}, L"ORVA Nav - Topo");
            AddRow({LAYER_ROW_NAV_AERIAL, {}, -1, {}, m_Switches[4]}, L"ORVA Nav - Aerial");
        }
    }
    CImageSequence& list = m_Host.GetImageList();
    for (int i : ListedImages())
    {
        CImage* image = list.GetImage(static_cast<unsigned long>(i));
        AddRow({LAYER_ROW_IMAGE, {}, i, image->GetFilePath(), image->IsShown()}, image->GetFilePath());
    }
    const std::vector<CVectorLayer*> layers = m_Host.GetLayers();
    // Layers are listed last to first: a, b, c in the host appear as c, b, a. Moving a row swaps
    // two neighbours, so OnMoveUp and OnMoveDown work without knowing about this reversal.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        AddRow({LAYER_ROW_VECTOR, CHeldLayer(&m_Host, *it), -1, {}, (*it)->m_Shown}, (*it)->m_FileName);
    m_List.AutoSizeColumns();
    m_List.SetRedraw(TRUE);
    SelectRow(select);
    m_List.Invalidate();
}

// Has to follow anything that changes the selection or the rows, because each state is derived
// from the selected row's kind and position. With no selection the kind is LAYER_ROW_NONE, and
// only the "all" buttons can remain enabled among those handled here.
void CMapLayersDlg::UpdateButtons()
{
    const int s = GetSelectedRow();
    const int f = GetFixedRows();
    const int t = ImageCount() + static_cast<int>(m_Host.GetLayers().size());
    const int k = s >= 0 && s < static_cast<int>(m_Rows.size()) ? m_Rows[static_cast<size_t>(s)].kind : LAYER_ROW_NONE;
    auto enable = [this](int id, bool on)
    {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    enable(IDC_ML_UP, s >= f && t > 0);
    enable(IDC_ML_DOWN, s >= f && t > 0);
    enable(IDC_ML_LOAD, s >= f && k == LAYER_ROW_VECTOR);
    enable(IDC_ML_REMOVE, s >= f);
    enable(IDC_ML_REMOVE_ALL, t > 0);
    enable(IDC_ML_PROPERTIES, s >= 0);
    enable(IDC_ML_ZOOM, s >= 0 && k != LAYER_ROW_GRID);
    enable(IDC_ML_LEGEND, k == LAYER_ROW_VECTOR);
}

// ---------------------------------------------------------------------------------------------
// Taps

void CMapLayersDlg::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    TapCell(nm->iItem, nm->iSubItem, nm->ptAction.x);
    *pResult = 0;
}

void CMapLayersDlg::OnListDblClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    DoubleTapCell(nm->iItem, nm->iSubItem);
    *pResult = 0;
}

// Decides by column what a tap means. Columns 3 and 4 act only on vector rows; otherwise a tap
// within the first 16 pixels toggles the shown mark, and a tap elsewhere just selects.
void CMapLayersDlg::TapCell(int row, int column, int x)
{
    // Done before the range test because a tap on empty space also changes the selection, and the
    // buttons must follow it.
    UpdateButtons();
    if (row < 0 || row >= static_cast<int>(m_Rows.size()))
        return;
    const Row& r = m_Rows[static_cast<size_t>(row)];
    if (column == 4 && r.kind == LAYER_ROW_VECTOR)
        ToggleTheme(row);
    else if (column == 3 && r.kind == LAYER_ROW_VECTOR)
    {
        if (CVectorLayer* layer = RowLayerOrSaid(r))
        {
            m_Host.SetActiveLayer(layer, false);
            // The whole list is rebuilt because the active mark also has to vanish from the row of
            // the layer that was active before.
            Rebuild(row);
        }
    }
    else if (x <= 16)
    {
        ToggleRow(row);
        SelectRow(row);
    }
    UpdateButtons();
}

void CMapLayersDlg::DoubleTapCell(int row, int column)
{
    if (row < 0 || row >= static_cast<int>(m_Rows.size()))
        return;
    // The selection must be set first: OnLayerProperties and OnLegend take no row and work on the
    // selected one.
    SelectRow(row);
    if (column <= 2)
        OnLayerProperties();
    else if (column == 3)
    {
        CActiveLayerDlg active(m_Host, this);
        active.DoModal();
        Rebuild(row);
    }
    else if (column == 4 && m_Rows[static_cast<size_t>(row)].kind == LAYER_ROW_VECTOR)
        OnLegend();
}

// Flips whether a row's content is shown. A fixed row changes only the dialog's own switch, a
// vector layer changes directly, and an image changes through ChangeImages.
void CMapLayersDlg::ToggleRow(int row)
{
    Row& r = m_Rows[static_cast<size_t>(row)];
    switch (r.kind)
    {
    case LAYER_ROW_PROJECT:
    case LAYER_ROW_REDLINING:
    case LAYER_ROW_GRID:
    case LAYER_ROW_NAV_TOPO:
    case LAYER_ROW_NAV_AERIAL:
    {
        // Indexed by row kind, so it depends on the values of the LAYER_ROW_ constants: kind 2
        // gives switch 1, kind 5 gives 2, 6 gives 3 and 7 gives 4. Renumbering the constants means
        // changing this table too.
        static const int which[] = {0, 0, 1, 0, 0, 2, 3, 4};
        bool& on = m_Switches[static_cast<size_t>(which[r.kind])];
        on = !on;
        r.shown = on;
        SetRowIcons(row, r);
        break;
    }
    case LAYER_ROW_VECTOR:
    {
        CVectorLayer* layer = RowLayerOrSaid(r);
        if (!layer)
            return;
        layer->SetShown(!layer->m_Shown);
        r.shown = layer->m_Shown;
        SetRowIcons(row, r);
        break;
    }
    case LAYER_ROW_IMAGE:
    {
        // Read before the image is looked up, because a failed lookup rebuilds m_Rows and r then
        // refers to nothing.
        const bool show = !r.shown;
        const int index = RowImageOrSaid(r);
        if (index < 0)
            return;
        ChangeImages(
            [index, show](CImageSequence& list)
            {
                if (CImage* image = list.GetImage(static_cast<unsigned long>(index)))
                    image->SetShow(show);
            });
        Rebuild(row);
        break;
    }
    default:
        break;
    }
    m_List.Invalidate();
}

// Switches the layer's theme on or off. Switching on a theme with fewer than two classes leads
// straight to the Legend Editor, as such a theme tells nothing apart on the map.
void CMapLayersDlg::ToggleTheme(int row)
{
    CVectorLayer* layer = RowLayerOrSaid(m_Rows[static_cast<size_t>(row)]);
    if (!layer)
        return;
    if (layer->IsThemeEnabled())
    {
        layer->EnableTheme(false);
        SetRowIcons(row, m_Rows[static_cast<size_t>(row)]);
        return;
    }
    layer->EnableTheme(true);
    SetRowIcons(row, m_Rows[static_cast<size_t>(row)]);
    const auto* theme = dynamic_cast<const CTheme*>(&layer->GetTheme());
    if (!theme || theme->GetClassCount() < 2)
    {
        // The editor runs a message loop in which the layer may be removed, so it is handed a held
        // layer, and the plain pointer is not used after this call.
        if (RunLegendEditor(CHeldLayer(&m_Host, layer)) == IDOK)
        {
            CWaitCursor wait;
            BroadcastUpdate(kHintLegendChanged, 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons

namespace
{
// The help that names the buttons: each name beside the button's icon.
class CLayerHelpDlg : public CDialog
{
public:
    explicit CLayerHelpDlg(CWnd* pParent) : CDialog(IDD_LAYER_HELP, pParent) {}
    // Runs after DoModal has returned and the window is gone, so no static control still shows an
    // icon when it is destroyed.
    ~CLayerHelpDlg() override
    {
        for (HICON icon : m_Icons)
            if (icon)
                DestroyIcon(icon);
    }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The order must match the control IDs, which run on from IDC_LHP_FIRST_ICON without gaps:
        // picture 0 goes to the first ID and picture 11 to the first plus 11. Sheet appears twice,
        // for the properties of all layers and of one layer.
        static const LayerPicture pictures[12] = {
            LayerPicture::Folder, LayerPicture::Sheet, LayerPicture::RemoveAll, LayerPicture::ShowAll,
            LayerPicture::Invert, LayerPicture::Up,    LayerPicture::Down,      LayerPicture::Add,
            LayerPicture::Remove, LayerPicture::Chip,  LayerPicture::Sheet,     LayerPicture::Zoom};
        for (int i = 0; i < 12; ++i)
        {
            m_Statics[static_cast<size_t>(i)].SubclassDlgItem(IDC_LHP_FIRST_ICON + i, this);
            m_Icons.push_back(MakeLayerIcon(pictures[i]));
            m_Statics[static_cast<size_t>(i)].SetIcon(m_Icons.back());
        }
        return TRUE;
    }
    std::array<CIconStatic, 12> m_Statics;
    std::vector<HICON> m_Icons;
};
} // namespace

void CMapLayersDlg::OnHelp()
{
    CLayerHelpDlg help(this);
    help.DoModal();
}

void CMapLayersDlg::OnRemoveAll()
{
    // Counts every image, including the navigator images that ListedImages leaves out; RemoveAll
    // below removes those as well.
    if (m_Host.GetLayers().empty() && m_Host.GetImageList().GetNumImages() == 0)
        return;
    if (AskYesNo(L"Are you sure you want to remove all layers from the current basemap?  (The layer files "
                 L"themselves will not be deleted.)") != IDYES)
        return;
    m_Host.RemoveAllLayers();
    ChangeImages([](CImageSequence& list) { list.RemoveAll(); });
    Rebuild(-1);
    EnsureActiveLayer();
    UpdateButtons();
}

void CMapLayersDlg::OnDisplayAll()
{
    // Switch 2, the map grid, is left out here and in OnInvert, so these buttons never change it.
    for (int i : {0, 1, 3, 4})
        m_Switches[static_cast<size_t>(i)] = true;
    for (CVectorLayer* layer : m_Host.GetLayers())
        layer->SetShown(true);
    const std::vector<int> listed = ListedImages();
    ChangeImages(
        [&listed](CImageSequence& list)
        {
            for (int i : listed)
                list.GetImage(static_cast<unsigned long>(i))->SetShow(true);
        });
    Rebuild(GetSelectedRow());
}

void CMapLayersDlg::OnInvert()
{
    for (int i : {0, 1, 3, 4})
        m_Switches[static_cast<size_t>(i)] = !m_Switches[static_cast<size_t>(i)];
    for (CVectorLayer* layer : m_Host.GetLayers())
        layer->SetShown(!layer->m_Shown);
    // The new states are collected from the rows before the change runs, so navigator images,
    // which have no row, keep their state. The lambda then needs only the index and the wanted
    // value.
    std::vector<std::pair<int, bool>> images;
    for (const Row& r : m_Rows)
        if (const int i = FindRowImage(r); i >= 0)
            images.emplace_back(i, !r.shown);
    ChangeImages(
        [&images](CImageSequence& list)
        {
            for (const auto& [i, show] : images)
                if (CImage* image = list.GetImage(static_cast<unsigned long>(i)))
                    image->SetShow(show);
        });
    Rebuild(GetSelectedRow());
}

// Swaps the selected row with the one above it, but only within its own group. With 3 fixed rows
// and 2 images, the images are rows 3 and 4 and the layers start at row 5; row 3 cannot move up,
// and neither can row 5, whose upper neighbour is an image.
void CMapLayersDlg::OnMoveUp()
{
    const int s = GetSelectedRow();
    const int f = GetFixedRows();
    const int images = ImageCount();
    if (s <= f || s >= static_cast<int>(m_Rows.size()))
        return;
    const Row& r = m_Rows[static_cast<size_t>(s)];
    if (r.kind == LAYER_ROW_IMAGE)
    {
        if (images < 2)
            return;
        const int a = RowImageOrSaid(m_Rows[static_cast<size_t>(s) - 1]);
        // The first lookup must succeed before r is used: when it fails, the rows have been
        // rebuilt and r is no longer valid. The same order is kept for layers below and in
        // OnMoveDown.
        const int b = a < 0 ? -1 : RowImageOrSaid(r);
        if (a < 0 || b < 0)
            return;
        ChangeImages([a, b](CImageSequence& list)
                     { list.SwapImages(static_cast<unsigned long>(a), static_cast<unsigned long>(b)); });
    }
    else if (r.kind == LAYER_ROW_VECTOR)
    {
        if (s == f + images)
            return;
        CVectorLayer* a = RowLayerOrSaid(r);
        CVectorLayer* b = a ? RowLayerOrSaid(m_Rows[static_cast<size_t>(s) - 1]) : nullptr;
        if (!a || !b)
            return;
        m_Host.SwapLayerOrder(a, b);
    }
    else
        return;
    // The selection moves with the layer, so repeated taps on the button carry it further up.
    Rebuild(s - 1);
    UpdateButtons();
}

void CMapLayersDlg::OnMoveDown()
{
    const int s = GetSelectedRow();
    const int f = GetFixedRows();
    const int images = ImageCount();
    if (s < f || s >= static_cast<int>(m_Rows.size()))
        return;
    const Row& r = m_Rows[static_cast<size_t>(s)];
    if (r.kind == LAYER_ROW_IMAGE)
    {
        // The last image row has a vector layer or nothing below it. With 3 fixed rows and 2
        // images that is row 3 + 2 - 1 = 4.
        if (s == f + images - 1)
            return;
        const int a = RowImageOrSaid(r);
        const int b = a < 0 ? -1 : RowImageOrSaid(m_Rows[static_cast<size_t>(s) + 1]);
        if (a < 0 || b < 0)
            return;
        ChangeImages([a, b](CImageSequence& list)
                     { list.SwapImages(static_cast<unsigned long>(a), static_cast<unsigned long>(b)); });
    }
    else if (r.kind == LAYER_ROW_VECTOR)
    {
        if (s == static_cast<int>(m_Rows.size()) - 1)
            return;
        CVectorLayer* a = RowLayerOrSaid(r);
        CVectorLayer* b = a ? RowLayerOrSaid(m_Rows[static_cast<size_t>(s) + 1]) : nullptr;
        if (!a || !b)
            return;
        m_Host.SwapLayerOrder(a, b);
    }
    else
        return;
    Rebuild(s + 1);
    UpdateButtons();
}

// Asks for a file and adds it as an image or as a vector layer, depending on its extension and
// type. A failure returns before the list is rebuilt; success ends with a new active layer if none
// was set.
void CMapLayersDlg::OnAddLayer()
{
    CWinApp* app = AfxGetApp();
    const CString folder = app ? app->GetProfileString(kPersist, L"BasemapDir", BasemapUiServices().GetDataFolder())
                               : BasemapUiServices().GetDataFolder();
    // The file type chosen last time is offered first.
    int type = app ? static_cast<int>(app->GetProfileInt(kPersist, L"BmExt", 1)) : 1;
    CString path;
    if (!BasemapUiServices().AskOpenFile(L"Basemap Layer File",
                                         L"Arc Shapefile (*.shp)|*.shp|MapInfo MIF (*.mif)|*.mif|AutoCAD DXF "
                                         L"(*.dxf)|*.dxf|MicroStation DGN "
                                         L"(*.dgn)|*.dgn|QNV CR5 (*.cr5)|*.cr5|UDF data (*.udf)|*.udf|Orva "
                                         L"Image (*.oif)|*.oif|Geo TIFF Image "
                                         L"(*.tif)|*.tif|JPEG Image (*.jpg)|*.jpg|JPEG2000 Files "
                                         L"(*.jp2)|*.jp2|JPEG2000 Files (*.jpx)|*.jpx|"
                                         L"JPEG2000 Files (*.jpf)|*.jpf|ECW Files (*.ecw)|*.ecw|DOQ Image "
                                         L"(*.doq)|*.doq|Waypoint (*.way)|*.way|"
                                         L"All Files (*.*)|*.*||",
                                         folder, CString(), path, &type))
        return;
    const int slash = path.ReverseFind(L'\\');
    if (app)
    {
        // The backslash is kept with the folder: "\Maps\roads.shp" is stored as "\Maps\".
        app->WriteProfileString(kPersist, L"BasemapDir", slash >= 0 ? path.Left(slash + 1) : CString());
        app->WriteProfileInt(kPersist, L"BmExt", type);
    }
    // Must be taken before the rebuild. An open document always gives at least three rows, so this
    // is true only with no document and no layers; the first layer then also makes the basemap
    // visible.
    const bool wasEmpty = m_List.GetItemCount() == 0;
    const int dot = path.ReverseFind(L'.');
    const CString extension = dot >= 0 ? path.Mid(dot + 1) : CString();
    if (CImage::IsImageExtension(extension))
    {
        int added = -1;
        ChangeImages([&](CImageSequence& /* the host adds to this list itself */)
                     { added = m_Host.AddImage(path); });
        if (added < 0)
        {
            // A format that has no decoder on this system (ECW, MrSID) is refused with the
            // decoding library's own reason; other files with the general one.
            CString reason;
            // Opened only to fill in the reason. Any image that does come back is deleted at once,
            // and deleting null does nothing. Other negative results keep the general text.
            if (added == -1)
                delete CImage::OpenImage(path, Input_Trans_Params{}, Input_Trans_Params{}, reason);
            CString text;
            text.Format(L"%s:\n%s\n",
                        static_cast<LPCTSTR>(
                            reason.IsEmpty() ? CString(L"Invalid or unsupported image file format") : reason),
                        static_cast<LPCTSTR>(path));
            ShowMessage(text);
            return;
        }
        else
            m_bImagesChanged = true;
    }
    else if (GetBasemapFileType(path) != BM_FILE_OTHER)
    {
        if (CVectorLayer* layer = m_Host.NewLayer())
        {
            layer->SetShown(true);
            layer->SetFullPath(path);
            // A file that does not read is not taken in: the basemap and its configuration stay
            // as they were, and the user learns which file and why.
            CString why;
            if (!layer->CheckFile(why))
            {
                // The layer was already entered in the host by NewLayer, because the check needs a
                // layer with its path set, so a refusal has to take it out again.
                m_Host.RemoveLayer(layer);
                ShowMessage(L"The basemap layer file could not be added:\n" + path + L"\n\n" + why);
                return;
            }
            layer->ReadLayerInfoSettings();
        }
    }
    EnsureActiveLayer();
    // Selects the first row after the images: 3 fixed rows and 2 images give row 5, the top vector
    // layer. If there is no such row, SelectRow ignores the number.
    Rebuild(GetFixedRows() + ImageCount());
    if (wasEmpty)
    {
        m_Host.SetBasemapShown(true);
        m_Host.SetVisible(true);
    }
    UpdateButtons();
}

void CMapLayersDlg::OnRemoveLayer()
{
    const int s = GetSelectedRow();
    if (s < GetFixedRows() || s >= static_cast<int>(m_Rows.size()))
        return;
    // A copy, not a reference: the question below runs a message loop, and a rebuild during it
    // would empty m_Rows. The copy still holds the layer handle or the image path by which the
    // target is found again.
    const Row r = m_Rows[static_cast<size_t>(s)];
    CString text;
    CString name;
    if (r.kind == LAYER_ROW_IMAGE)
        name = m_List.GetItemText(s, 0);
    else if (CVectorLayer* layer = RowLayerOrSaid(r))
        name = layer->m_FileName;
    else
        return;
    text.Format(L"Are you sure you want to remove layer %s from the current basemap?  (The layer file itself "
                L"will not be deleted.)",
                static_cast<LPCTSTR>(name));
    if (AskYesNo(text) != IDYES)
        return;
    // The question is a loop: what the row names is found again after it.
    if (r.kind == LAYER_ROW_IMAGE)
    {
        const int index = RowImageOrSaid(r);
        if (index < 0)
            return;
        ChangeImages([index](CImageSequence& list) { list.RemoveImage(static_cast<unsigned long>(index)); });
    }
    else if (r.kind == LAYER_ROW_VECTOR)
    {
        CVectorLayer* layer = RowLayerOrSaid(r);
        if (!layer)
            return;
        m_Host.RemoveLayer(layer);
    }
    // Nothing is selected after a removal, so a second tap on Remove cannot hit the neighbour that
    // moved up.
    Rebuild(-1);
    EnsureActiveLayer();
    UpdateButtons();
}

// Unloads a loaded vector layer or loads one that is not, and keeps the host's count of loaded
// layers in step. The layer pointer is fetched again after each step that can run a message loop.
void CMapLayersDlg::OnLoadUnload()
{
    const int s = GetSelectedRow();
    if (s < GetFixedRows() || s >= static_cast<int>(m_Rows.size()) ||
        m_Rows[static_cast<size_t>(s)].kind != LAYER_ROW_VECTOR)
        return;
    const Row r = m_Rows[static_cast<size_t>(s)];
    CVectorLayer* layer = RowLayerOrSaid(r);
    if (!layer)
        return;
    if (layer->m_Loaded)
    {
        // Only large layers are worth a question before unloading. The limit is 350000 for
        // projected data, and 350000 / 9 = 38888 for latitude and longitude data.
        const uint32_t limit = 350000u / (8u * (layer->m_IsLatLon ? 1u : 0u) + 1u);
        if (layer->m_FileSize > limit)
        {
            CString text;
            text.Format(L"Do you want to unload layer %s?", static_cast<LPCTSTR>(layer->m_FileName));
            if (AskYesNo(text) != IDYES)
                return;
            layer = RowLayerOrSaid(r);
            if (!layer)
                return;
        }
        CWaitCursor wait;
        layer->Unload();
        m_Host.ChangeLoadedCount(-1);
    }
    else
    {
        m_Host.LoadLayers(layer);
        // A box of the load (low memory, what was passed over) runs the message loop.
        layer = RowLayerOrSaid(r);
        // A load can fail or the layer can vanish meanwhile, so the count rises only when the
        // layer is still there and really loaded.
        if (layer && layer->m_Loaded)
        {
            m_Host.ChangeLoadedCount(1);
            m_bLayersLoaded = true;
        }
    }
    Rebuild(s);
    UpdateButtons();
}

// Opens the settings that fit the row's kind: image dialog, layer sheet, or the settings runner
// for the fixed rows. The project and grid flags are set whatever the dialog returned, while a
// vector row is rebuilt only after OK.
void CMapLayersDlg::OnLayerProperties()
{
    const int s = GetSelectedRow();
    if (s < 0 || s >= static_cast<int>(m_Rows.size()))
        return;
    const Row r = m_Rows[static_cast<size_t>(s)];
    int result = IDCANCEL;
    if (r.kind == LAYER_ROW_IMAGE)
    {
        const int index = RowImageOrSaid(r);
        if (index < 0)
            return;
        CImageSelectionDlg selection(m_Host.GetImageList().GetImage(static_cast<unsigned long>(index)), m_Host, this);
        result = static_cast<int>(selection.DoModal());
    }
    else if (r.kind == LAYER_ROW_VECTOR)
    {
        CVectorLayer* layer = RowLayerOrSaid(r);
        if (!layer)
            return;
        CLayerPropertySheet sheet(layer, m_Host.GetProjectLinearUnit(), this, &m_Host);
        result = static_cast<int>(sheet.DoModal());
    }
    else
        result = m_Settings.Run(r.kind, nullptr, nullptr);
    if (r.kind == LAYER_ROW_PROJECT)
        m_bDisplayOptionsChanged = true;
    else if (r.kind == LAYER_ROW_GRID)
        m_bGridOptionsChanged = true;
    else if (r.kind == LAYER_ROW_VECTOR && result == IDOK)
        Rebuild(s);
    UpdateButtons();
}

void CMapLayersDlg::OnLegend()
{
    const int s = GetSelectedRow();
    if (s < 0 || s >= static_cast<int>(m_Rows.size()) || m_Rows[static_cast<size_t>(s)].kind != LAYER_ROW_VECTOR)
        return;
    // The row's held layer is passed on unchecked for being gone; the rebuild afterwards shows the
    // result whatever the editor returned.
    RunLegendEditor(m_Rows[static_cast<size_t>(s)].layer);
    Rebuild(s);
}

// Only records the target and closes the dialog; the zoom itself is left to whoever reads
// m_bZoomRequested and the fields set here. An image is recorded by its file name and a vector
// layer by its full path.
void CMapLayersDlg::OnZoom()
{
    const int s = GetSelectedRow();
    if (s < 0 || s >= static_cast<int>(m_Rows.size()))
        return;
    const Row r = m_Rows[static_cast<size_t>(s)];
    CString name;
    m_strZoomImage.Empty();
    m_strZoomLayer.Empty();
    m_bZoomLogged = m_bZoomRedlining = false;
    switch (r.kind)
    {
    case LAYER_ROW_PROJECT:
        m_bZoomLogged = true;
        name = m_Host.GetDocumentTitle();
        break;
    case LAYER_ROW_REDLINING:
        m_bZoomRedlining = true;
        name = L"Redlining";
        break;
    case LAYER_ROW_IMAGE:
        if (const int index = FindRowImage(r); index >= 0)
            if (CImage* image = m_Host.GetImageList().GetImage(static_cast<unsigned long>(index)))
                m_strZoomImage = name = image->GetFileName();
        break;
    case LAYER_ROW_VECTOR:
        if (CVectorLayer* layer = r.layer.Get())
        {
            m_strZoomLayer = layer->GetFullPath();
            name = layer->m_FileName;
        }
        break;
    default:
        break;
    }
    CString text;
    text.Format(L"Zoom to layer %s?", static_cast<LPCTSTR>(name));
    // The name stays empty for grid and navigator rows and for an image or layer that is gone, so
    // these raise no question and fall through to the reset below.
    if (!name.IsEmpty() && AskYesNo(text) == IDYES)
    {
        m_bZoomRequested = true;
        OnOK();
        return;
    }
    m_strZoomImage.Empty();
    m_strZoomLayer.Empty();
    m_bZoomLogged = m_bZoomRedlining = false;
}

void CMapLayersDlg::OnOK()
{
    PopDialogStack(this);
    CStackDialog::OnOK();
}

// Cancel undoes nothing: layers and images were changed as the user went, and OnDestroy hands over
// the switches and saves the configuration after Cancel just as after OK.
void CMapLayersDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

void CMapLayersDlg::OnAllProperties()
{
    CAllLayersSheet sheet(m_Host, this);
    sheet.DoModal();
    Rebuild(-1);
    UpdateButtons();
}

// Lets the user choose, read or write a configuration file. Reading comes before writing, so when
// both were asked for, the file is written with what was just read.
void CMapLayersDlg::OnConfigFile()
{
    CBasemapOptionsFileDlg options(m_strConfigName, m_Host.GetProjectPath(), this);
    options.DoModal();
    // Another name is another file: what was said of the one before is not said of it.
    if (options.m_strName.CompareNoCase(m_strConfigName) != 0)
        m_bConfigUnread = false;
    m_strConfigName = options.m_strName;
    if (options.m_bLoaded)
    {
        const int before = m_Host.GetImageList().GetNumImages();
        if (options.m_bEsri)
            m_Host.ReadApmFile(options.m_strApmFolder, options.m_strApmFile);
        else
            m_bConfigUnread = !m_Host.ReadConfig(m_strConfigName, true) && ConfigFileExists(m_strConfigName);
        const int after = m_Host.GetImageList().GetNumImages();
        if (after > 0 && after != before)
            m_bImagesChanged = true;
        Refresh();
        UpdateButtons();
    }
    if (options.m_bSaved)
    {
        if (m_Host.WriteConfig(m_strConfigName))
            m_bConfigUnread = false;
        else
            ShowConfigWriteFailed();
    }
}

// ---------------------------------------------------------------------------------------------
// The basemap configuration when the dialog closes

bool CMapLayersDlg::SaveConfigAs()
{
    CString proposed = m_strConfigName.IsEmpty() ? GetFileTitleFromPath(m_Host.GetProjectPath()) : m_strConfigName;
    CString path;
    if (!BasemapUiServices().AskSaveFile(L"Create Basemap Configuration File", L"Basemap Config (*.bmc)|*.bmc||",
                                         BasemapUiServices().GetDataFolder(), proposed, L"BMC", path))
        return true;
    m_strConfigName = GetFileTitleFromPath(path) + L"." + L"BMC";
    if (!m_Host.WriteConfig(m_strConfigName))
    {
        ShowConfigWriteFailed();
        return false;
    }
    m_bConfigUnread = false;
    return true;
}

void CMapLayersDlg::ShowConfigWriteFailed()
{
    CString text;
    text.Format(L"Could not save the basemap configuration file: '%s'.",
                static_cast<LPCTSTR>(m_strConfigName));
    ShowMessage(text);
}

// Saves the configuration and then gives its name to the host. An unnamed configuration is offered
// a name first; one that exists but could not be read is left alone. The name is passed on only if
// nothing failed.
void CMapLayersDlg::ClosingSteps()
{
    bool savedAs = false;
    bool failed = false;
    if (s_bAskToSave && m_strConfigName.IsEmpty())
    {
        const int answer = ShowMessageDontAsk(true, L"Do you want to save the basemap configuration in a "
                                                    L"configuration file?",
                                              MB_YESNO);
        // A negative answer means the "don't ask" box was ticked, with the button in its absolute
        // value: -IDYES saves now and stops asking, -IDNO only stops asking.
        if (answer < 0)
            s_bAskToSave = false;
        if (answer == IDYES || answer == -IDYES)
        {
            // Set even if the file dialog is then cancelled or the write fails, so neither branch
            // below writes or complains a second time.
            savedAs = true;
            failed = !SaveConfigAs();
        }
    }
    if (!savedAs && !m_strConfigName.IsEmpty() && m_bConfigUnread)
    {
        // A configuration file that did not read is not written over with the layers shown here
        // (without it, none or others): it is kept as it is for the user to mend or replace.
        failed = true;
        CString text;
        text.Format(
            L"Could not save the basemap configuration file: '%s'. It could not be read, and is kept as it "
            L"is.",
            static_cast<LPCTSTR>(m_strConfigName));
        ShowMessage(text);
    }
    else if (!savedAs && !m_strConfigName.IsEmpty() && !m_Host.WriteConfig(m_strConfigName))
    {
        failed = true;
        ShowConfigWriteFailed();
    }
    // A configuration that could not be written is not named: the application and the project
    // keep the one they had.
    if (!failed)
    {
        m_Host.SetConfigName(m_strConfigName);
        if (m_Host.HasDocument())
            m_Host.UpdateProjectHeader();
    }
}

void CMapLayersDlg::OnDestroy()
{
    if (!m_bClosed)
    {
        // Set before the steps below, as they show message boxes and may open other dialogs; a
        // second pass must not save again.
        m_bClosed = true;
        // The host needs the switches before ClosingSteps runs, so that its switch state is
        // current when the configuration is written.
        for (int i = 0; i < 5; ++i)
            m_Host.SetSwitch(i, m_Switches[static_cast<size_t>(i)]);
        // The configuration is written and named before the Legend Help is offered: its "Go to
        // Map Layer Control" opens Map Layers again, which must start from this configuration and
        // whose own closing must not be followed by this one's. The configuration named here is
        // the project's the dialog opened on: when a resident script opened another project
        // meanwhile, the layers on the map are that project's, and neither go into this file nor
        // give that project this name.
        if (m_Host.HasDocument() == m_bDocumentAtOpen &&
            m_Host.GetProjectPath().CompareNoCase(m_strProjectAtOpen) == 0)
            ClosingSteps();
        else
            ShowMessageId(IDS_BM_PROJECT_SWITCHED, MB_OK | MB_ICONEXCLAMATION);
        // The Legend Help is offered for a layer that became active here; the layer that was
        // active all along was offered it when it became active.
        CVectorLayer* active = m_Host.GetActiveLayer();
        m_Host.SetActiveLayer(active, active != m_ActiveAtOpen.Get());
    }
    // The buttons let go of their icons before the handles are destroyed, so none can paint with a
    // dead handle. Clearing m_Icons afterwards keeps the handles from being destroyed twice.
    for (size_t i = 0; i < m_Buttons.size(); ++i)
        if (m_Buttons[i].m_hWnd)
            m_Buttons[i].SetIcon(nullptr);
    for (HICON icon : m_Icons)
        if (icon)
            DestroyIcon(icon);
    m_Icons.clear();
    CStackDialog::OnDestroy();
}
