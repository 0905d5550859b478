#include "logging/CNavTilePreviewDlg.h"

#include "basemap/CBasemap.h"
#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CRasterThread.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/AppHelpers.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "mapcontrol/CMapControl.h"
#include "res/BasemapUiRes.h"

#include <cwctype>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// The colour key, in the order of its swatches 1000 to 1003: other layers, hidden tiles,
// displayed tiles, tiles not downloaded.
const COLORREF kKeyColours[4] = {RGB(128, 255, 255), RGB(255, 255, 96), RGB(0, 255, 0), RGB(255, 255, 255)};

std::wstring Folded(const CString& path)
{
    std::wstring text = path.Str();
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}
} // namespace

BEGIN_MESSAGE_MAP(CNavTilePreviewDlg, CStackDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IMG_ZOOM_IN, IDC_IMG_ONE_TO_ONE, &CNavTilePreviewDlg::OnButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CNavTilePreviewDlg::CNavTilePreviewDlg(CWnd* pParent, int setKind, CImageSequence& images,
                                       CRasterThread* thread, CNavigatorSources* sources)
    : CStackDialog(IDD_NAV_TILE_PREVIEW, pParent), m_Images(images), m_pThread(thread),
      m_pImageSources(sources ? nullptr : std::make_unique<CNavigatorAppSources>(&images, nullptr)),
      m_Nav(sources ? sources : m_pImageSources.get())
{
    EnsureBasemapUiResources();
    // The aerial row shows tile set 1, the topographic row set 2.
    m_Nav.m_nTileSet = setKind == LAYER_ROW_NAV_AERIAL ? 1 : 2;
}

CNavTilePreviewDlg::~CNavTilePreviewDlg()
{
    ApplyTileChoice();
}

BOOL CNavTilePreviewDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Nav.SubclassDlgItem(IDC_IMG_PREVIEW, this);
    m_Pad.Attach(this);
    if (!m_strCaption.IsEmpty())
        SetWindowText(m_strCaption);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        m_Keys[i].SubclassDlgItem(IDC_NTP_KEY_OTHER + static_cast<int>(i), this);
        m_Keys[i].m_crColor = kKeyColours[i];
        m_Keys[i].Invalidate();
    }
    return TRUE;
}

void CNavTilePreviewDlg::OnButton(UINT id)
{
    // The pixel size as the transformer computes it carries rounding of a few units in the last
    // place: a size within that of a limit counts as the limit.
    const double pixelSize = m_Nav.GetTransformer().ComputePixelSize();
    const double slack = 1e-9;
    switch (id)
    {
    case IDC_IMG_WHOLE:
        m_Nav.ZoomToAll();
        break;
    case IDC_IMG_ONE_TO_ONE:
        m_Nav.ApplyScale();
        break;
    case IDC_IMG_ZOOM_IN:
        if (pixelSize > kMinZoomInPixelSize * (1.0 + slack))
            m_Nav.ZoomIn();
        break;
    case IDC_IMG_ZOOM_OUT:
        if (pixelSize <= kMaxZoomOutPixelSize * (1.0 + slack))
            m_Nav.ZoomOut();
        break;
    default:
    {
        int dx = 0, dy = 0;
        if (CPreviewButtonPad::PanOffset(id, kPanStep, dx, dy))
            m_Nav.Pan(dx, dy);
        break;
    }
    }
}

bool CNavTilePreviewDlg::ToNavigator(CPoint point, CPoint& local)
{
    if (!m_Nav.m_hWnd)
        return false;
    CRect rect;
    m_Nav.GetWindowRect(&rect);
    ScreenToClient(&rect);
    if (!(point.x > rect.left && point.x < rect.right && point.y > rect.top && point.y < rect.bottom))
        return false;
    // The window's handlers take points in its own client coordinates.
    local = point;
    MapWindowPoints(&m_Nav, &local, 1);
    return true;
}

void CNavTilePreviewDlg::OnLButtonDown(UINT flags, CPoint point)
{
    CPoint local;
    if (ToNavigator(point, local))
        m_Nav.OnLButtonDown(flags, local);
}

void CNavTilePreviewDlg::OnLButtonUp(UINT flags, CPoint point)
{
    CPoint local;
    if (ToNavigator(point, local))
        m_Nav.OnLButtonUp(flags, local);
}

void CNavTilePreviewDlg::OnLButtonDblClk(UINT flags, CPoint point)
{
    CPoint local;
    if (ToNavigator(point, local))
        m_Nav.OnLButtonDblClk(flags, local);
}

void CNavTilePreviewDlg::OnOK()
{
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CNavTilePreviewDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

void CNavTilePreviewDlg::ApplyTileChoice()
{
    auto apply = [this](CImageSequence& list)
    {
        // The list's images by path without regard to case, each path's images in list order.
        std::unordered_map<std::wstring, std::vector<CImage*>> byPath;
        std::unordered_set<CImage*> known;
        for (int i = 0; i < list.GetNumImages(); ++i)
            if (CImage* image = list.GetImage(static_cast<unsigned long>(i)))
            {
                byPath[Folded(image->GetFilePath())].push_back(image);
                known.insert(image);
            }
        for (const auto& [path, tile] : m_Nav.GetTiles())
        {
            const std::wstring key = Folded(CString(path.c_str()));
            const auto found = byPath.find(key);
            const bool listed = found != byPath.end() && !found->second.empty();
            if (!tile->bMark)
            {
                // Not displayed: the first shown image of the tile is hidden.
                if (listed)
                    for (CImage* image : found->second)
                        if (image->IsShown())
                        {
                            image->SetShow(false);
                            break;
                        }
                continue;
            }
            if (listed)
            {
                if (!found->second.front()->IsShown())
                    found->second.front()->SetShow(true);
                continue;
            }
            // Displayed and not in the list: added where the list places tiles (by scale), then
            // shown. A file the list cannot take adds nothing.
            const int before = list.GetNumImages();
            if (list.AddImage(CString(path.c_str()), ForwardTransParams, InverseTransParams) < 0 ||
                list.GetNumImages() == before)
                continue;
            for (int i = 0; i < list.GetNumImages(); ++i)
            {
                CImage* image = list.GetImage(static_cast<unsigned long>(i));
                if (image && known.insert(image).second)
                {
                    image->SetShow(true);
                    byPath[key].push_back(image);
                    break;
                }
            }
        }
    };
    // The raster thread reads the list while it draws: the change waits for it to stop.
    if (m_pThread)
        m_pThread->ChangeImages(apply);
    else
        apply(m_Images);
}

// ---- the program's entry ----

int RunNavTilePreview(int setKind)
{
    IBasemapUiHost* host = BasemapUiHost();
    if (!host)
        return IDCANCEL;
    CImageSequence& images = host->GetImageList();
    CNavigatorAppSources sources(&images, CBasemap::GetApp());
    sources.m_GetMapFullExtents = [](CRect2D& extents)
    {
        auto* map = dynamic_cast<CMapControl*>(GetActiveMapControl());
        if (map)
            map->GetFullExtents(extents);
        return map != nullptr;
    };
    sources.m_DrawLoggedData = [](CDC* dc, const CTransformer& transformer, const CRect& client)
    {
        if (auto* map = dynamic_cast<CMapControl*>(GetActiveMapControl()))
            map->DrawLoggedData(dc, transformer, client);
    };
    // The sources outlive the dialog, whose destruction applies the choice.
    CNavTilePreviewDlg dlg(CStackDialog::GetTopDialog(), setKind, images, host->GetRasterThread(), &sources);
    return static_cast<int>(dlg.DoModal());
}

int CNavTilePreviewRunner::Run(int rowKind, CVectorLayer* layer, CImage* image)
{
    if (rowKind == LAYER_ROW_NAV_TOPO || rowKind == LAYER_ROW_NAV_AERIAL)
        return RunNavTilePreview(rowKind);
    return m_pNext ? m_pNext->Run(rowKind, layer, image) : IDCANCEL;
}
