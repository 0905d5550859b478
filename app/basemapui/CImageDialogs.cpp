/*
 * Shows one raster image in a pan-and-zoom window and lets the dialogs around it change its
 * brightness, contrast and linear units. The window's transform has the image's columns and rows
 * as its world; zooming and panning alter only that transform, and painting reads pixels through
 * the separate reader. Display changes are made to the image itself and then copied to the reader.
 * The enhancement dialog therefore edits the live image, and the selection dialog keeps the
 * accepted values in its own members to write them back on cancel. The image is looked up at each
 * use and can come back null.
 */
#include "basemapui/CImageDialogs.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "basemapui/CRasterThread.h"
#include "basemapui/LayerIcons.h"
#include "res/BasemapRes.h"
#include "res/BasemapUiRes.h"

#include "foundation/MessageDialogs.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "imaging/JpegCodec.h"

#include "ui/GdiApi.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// The preview window

BEGIN_MESSAGE_MAP(CImagePreviewWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CImagePreviewWnd::CImagePreviewWnd() : m_Transformer(false) {}

CImagePreviewWnd::~CImagePreviewWnd()
{
    // The drag DC goes first: after an unfinished drag the snapshot is still selected into it, and
    // GDI does not delete a bitmap that is selected into a DC.
    delete m_pDragDC;
    delete m_pSnapshot;
}

// Before the window exists this is an empty rectangle, so anything that fits the image to the
// client area needs the control to be subclassed first.
CRect CImagePreviewWnd::Client() const
{
    CRect rc;
    if (m_hWnd)
        GetClientRect(&rc);
    return rc;
}

// Drops the reader and the per-image state before trying the new image, so a failed open leaves an
// empty preview and not the previous picture. The image stays held even when its reader does not
// open.
bool CImagePreviewWnd::SetImage(const CHeldImage& held, CRasterThread* thread)
{
    m_pThread = thread;
    m_Image = held;
    CImage* image = held.Get();
    m_pReader.reset();
    m_bErrorsSaid = false;
    // Zero marks that this image has not been painted yet; ZoomOneToOne does nothing until a paint
    // has stored the real size.
    m_dPaintedPixelSize = 0.0;
    if (image && image->IsOpen())
    {
        m_pReader.reset(CImage::CreateReader(image->GetFilePath(), image->GetForwardParams(),
                                             image->GetInverseParams(), nullptr));
        // A reader that exists but did not open is dropped, so a non-null m_pReader can be taken
        // to mean an open one everywhere else.
        if (m_pReader && !m_pReader->OpenFrom(*image))
            m_pReader.reset();
    }
    if (m_pReader)
    {
        const double columns = static_cast<double>(m_pReader->GetNumColumns());
        const double rows = static_cast<double>(m_pReader->GetNumRows());
        // The world runs from pixel 0 to the last pixel, hence the minus one. The lower bound of 1
        // keeps an image of a single column or row from having an extent of zero: for 1 column,
        // max(0, 1) gives 1.
        m_Transformer.Reset(Client(), 0, std::max(columns - 1, 1.0), 0, std::max(rows - 1, 1.0));
        ZoomBy(0.95);
    }
    return m_pReader != nullptr;
}

// Scales about the centre of the window, by passing the centre together with the world point now
// under it. A factor above 1 enlarges. It does not repaint, so callers that need the change on
// screen invalidate themselves.
void CImagePreviewWnd::ZoomBy(double factor)
{
    if (!m_pReader || !m_Transformer.IsValid())
        return;
    const CRect rc = Client();
    const CPoint centre = rc.CenterPoint();
    m_Transformer.Zoom(rc, m_Transformer.DeviceToWorld(centre), centre, factor, factor);
}

void CImagePreviewWnd::ZoomToImage()
{
    if (m_pReader)
    {
        m_Transformer.ZoomToFit(Client(), 0, std::max(m_pReader->GetNumColumns() - 1.0, 1.0), 0,
                                std::max(m_pReader->GetNumRows() - 1.0, 1.0));
        // Shrinks the exact fit by 5 percent to leave a margin around the image.
        ZoomBy(0.95);
    }
    Invalidate();
}

void CImagePreviewWnd::ZoomIn()
{
    ZoomBy(2.0);
    Invalidate();
}

void CImagePreviewWnd::ZoomOut()
{
    ZoomBy(0.5);
    Invalidate();
}

// The pixel size is the number of image pixels per screen pixel, so zooming by it brings the scale
// to one. At 4 image pixels per screen pixel the picture is enlarged 4 times. The threshold leaves
// out the zero stored before the first paint.
void CImagePreviewWnd::ZoomOneToOne()
{
    if (m_dPaintedPixelSize > 1e-8)
        ZoomBy(m_dPaintedPixelSize);
    Invalidate();
}

// Unlike ZoomBy, this pairs the world point under the click with the centre of the window, so the
// clicked spot moves to the middle as the scale doubles.
void CImagePreviewWnd::ZoomInAt(CPoint point)
{
    if (!m_pReader || !m_Transformer.IsValid())
        return;
    const CRect rc = Client();
    m_Transformer.Zoom(rc, m_Transformer.DeviceToWorld(point), rc.CenterPoint(), 2.0, 2.0);
    Invalidate();
}

bool CImagePreviewWnd::OnZoomButton(UINT id)
{
    switch (id)
    {
    case IDC_IMG_WHOLE:
        ZoomToImage();
        return true;
    case IDC_IMG_ONE_TO_ONE:
        ZoomOneToOne();
        return true;
    case IDC_IMG_ZOOM_IN:
        ZoomIn();
        return true;
    case IDC_IMG_ZOOM_OUT:
        ZoomOut();
        return true;
    default:
        return false;
    }
}

// Takes a move in screen pixels and turns it into image units: with 0.5 image pixels per screen
// pixel, a dx of 20 becomes 10 columns. The sign of dy depends on whether the transform's vertical
// axis is inverted.
void CImagePreviewWnd::Pan(int dx, int dy)
{
    if (m_pReader && m_Transformer.IsValid())
    {
        const double p = m_Transformer.GetPixelSize();
        m_Transformer.Offset(Client(), dx * p, (m_Transformer.IsInverted() ? -dy : dy) * p);
    }
    Invalidate();
}

// Maps the first and last pixel to the screen. The result is false without a reader, and also when
// the image is zoomed out so far that both corners fall on the same device column or row; rect has
// then been overwritten all the same.
bool CImagePreviewWnd::GetImageDeviceRect(CRect& rect) const
{
    if (!m_pReader || !m_Transformer.IsValid())
        return false;
    const CPoint a = m_Transformer.WorldToDevice(0, 0);
    const CPoint b =
        m_Transformer.WorldToDevice(m_pReader->GetNumColumns() - 1.0, m_pReader->GetNumRows() - 1.0);
    rect.SetRect(a.x, a.y, b.x, b.y);
    return !rect.IsRectEmpty();
}

// Every display change of the preview passes through here, so that the raster thread is stopped
// for it and the reader gets the same parameters. Setting a value on the image directly would
// leave the preview showing the old look.
void CImagePreviewWnd::Change(const std::function<void()>& change)
{
    if (m_pThread)
        m_pThread->ChangeImages([&](CImageSequence& /*images: the change works on the dialog's own image*/)
                                { change(); });
    else
        change();
    // The preview shows what the map will show.
    if (CImage* image = Image(); m_pReader && image)
        m_pReader->CopyDisplayParameters(*image);
}

int CImagePreviewWnd::GetContrast() const
{
    return Image() ? Image()->GetContrast() : 0;
}

int CImagePreviewWnd::GetBrightness() const
{
    return Image() ? Image()->GetBrigthness() : 0;
}

void CImagePreviewWnd::SetContrast(int contrast)
{
    if (CImage* image = Image())
        Change([image, contrast] { image->SetContrast(contrast); });
}

void CImagePreviewWnd::SetBrightness(int brightness)
{
    if (CImage* image = Image())
        Change([image, brightness] { image->SetBrigthness(brightness); });
}

void CImagePreviewWnd::SetAutoLinear()
{
    if (CImage* image = Image())
        Change([image] { image->ContrastTableAutoLinear(); });
}

// Clears only the strips beside the image, so the picture area is not wiped white before each
// paint and does not flicker. In a client area 200 wide with the image from 20 to 180, the strips
// are 1 to 20 and 180 to 199; the outermost pixel is left for the frame.
BOOL CImagePreviewWnd::OnEraseBkgnd(CDC* pDC)
{
    CRect inner = Client();
    inner.InflateRect(-1, -1);
    CRect image;
    if (!GetImageDeviceRect(image))
    {
        pDC->FillSolidRect(&inner, 0xFFFFFF);
        return TRUE;
    }
    if (image.left > inner.left)
        pDC->FillSolidRect(inner.left, inner.top, image.left - inner.left, inner.Height(), 0xFFFFFF);
    if (image.right < inner.right)
        pDC->FillSolidRect(image.right, inner.top, inner.right - image.right, inner.Height(), 0xFFFFFF);
    if (image.top > inner.top)
        pDC->FillSolidRect(inner.left, inner.top, inner.Width(), image.top - inner.top, 0xFFFFFF);
    if (image.bottom < inner.bottom)
        pDC->FillSolidRect(inner.left, image.bottom, inner.Width(), inner.bottom - image.bottom, 0xFFFFFF);
    // Tells Windows that the background is done, so no default erase follows.
    return TRUE;
}

void CImagePreviewWnd::OnPaint()
{
    CPaintDC dc(this);
    // Remembered for ZoomOneToOne and used as the scale for the reader below, so both work with
    // the size that is really on screen.
    m_dPaintedPixelSize = m_Transformer.IsValid() ? m_Transformer.GetPixelSize() : 0.0;
    const CRect rc = Client();
    // With a hollow brush the closing Rectangle draws only its outline and does not cover the
    // picture.
    CGdiObject* oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
    if (!Image())
    {
        CString text;
        text.LoadString(IDS_IMG_NO_INPUT);
        dc.SetBkMode(TRANSPARENT);
        CRect r = rc;
        dc.DrawText(text, text.GetLength(), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    else if (m_pReader)
    {
        CRect image;
        if (GetImageDeviceRect(image))
        {
            if (image.top > 1)
                dc.FillSolidRect(1, 1, rc.Width() - 2, image.top - 1, 0xFFFFFF);
            // A damaged image fails at every row of every paint: its first message is said once
            // for the image shown, after the paint.
            OrvaJpeg::MessageSinkScope sink(&CImagePreviewWnd::OnDecoderMessage, this);
            m_pReader->Preview(*this, image.top, image.left, 0, 0, m_dPaintedPixelSize);
        }
    }
    // The frame is drawn last, over whatever the image painted along the edge.
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(&rc);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void CImagePreviewWnd::OnDecoderMessage(void* context, const char* text)
{
    auto* self = static_cast<CImagePreviewWnd*>(context);
    if (self->m_bErrorsSaid)
        return;
    // Set before the message is shown, so that a repaint while it is up does not raise a second
    // one. SetImage clears it for the next image.
    self->m_bErrorsSaid = true;
    OrvaJpeg::ShowMessage(text);
}

// Copies the picture inside the frame into a bitmap, which OnMouseMove then shifts about without
// decoding the image again. If the copy cannot be made the drag still counts: nothing moves under
// the cursor, but the button release pans.
void CImagePreviewWnd::OnLButtonDown(UINT, CPoint point)
{
    m_bDragging = true;
    m_ptDown = point;
    // A drag DC can be left over when an earlier drag never saw its button release.
    delete m_pDragDC;
    m_pDragDC = new CDC;
    const CRect rc = Client();
    CDC* windowDC = GetDC();
    if (windowDC && m_pDragDC->CreateCompatibleDC(windowDC))
    {
        // The bitmap is made at the first drag and reused by later ones, which relies on the
        // window keeping its size.
        if (!m_pSnapshot)
        {
            m_pSnapshot = new CBitmap;
            m_pSnapshot->CreateCompatibleBitmap(windowDC, std::max(rc.Width() - 2, 1),
                                                std::max(rc.Height() - 2, 1));
        }
        m_pOldDragBitmap = m_pDragDC->SelectObject(m_pSnapshot);
        m_pDragDC->BitBlt(0, 0, rc.Width() - 2, rc.Height() - 2, windowDC, 1, 1, SRCCOPY);
    }
    else
    {
        delete m_pDragDC;
        m_pDragDC = nullptr;
    }
    if (windowDC)
        ReleaseDC(windowDC);
    // With the mouse captured, the release reaches this window even when the cursor has left it.
    SetCapture();
}

// Draws the snapshot displaced by the drag and paints white where it no longer reaches. The
// offsets are source positions, so they run against the mouse: dragging 30 pixels to the right
// gives dx = -30, the copy appears 30 pixels further right and a strip 30 wide is filled at the
// left.
void CImagePreviewWnd::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging || !m_pDragDC)
        return;
    int dx = m_ptDown.x - point.x;
    int dy = m_ptDown.y - point.y;
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return;
    const CRect rc = Client();
    const int w = rc.Width() - 2;
    const int h = rc.Height() - 2;
    // Beyond a full width or height the snapshot is wholly out of view; the limit keeps the white
    // strips inside the frame.
    dx = std::clamp(dx, -w, w);
    dy = std::clamp(dy, -h, h);
    CDC* dc = GetDC();
    if (!dc)
        return;
    dc->BitBlt(1, 1, w, h, m_pDragDC, dx, dy, SRCCOPY);
    if (dx < 0)
        dc->FillSolidRect(1, 1, -dx, h, 0xFFFFFF);
    else if (dx > 0)
        dc->FillSolidRect(1 + w - dx, 1, dx, h, 0xFFFFFF);
    if (dy < 0)
        dc->FillSolidRect(1, 1, w, -dy, 0xFFFFFF);
    else if (dy > 0)
        dc->FillSolidRect(1, 1 + h - dy, w, dy, 0xFFFFFF);
    ReleaseDC(dc);
}

// Ends the drag and applies the whole move to the transform at once; the repaint from Pan replaces
// the shifted snapshot with the real picture. The second release of a double-click finds no drag
// running and is ignored.
void CImagePreviewWnd::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    ReleaseCapture();
    if (m_pDragDC)
    {
        // The snapshot must leave this DC to be usable in the next drag, since a bitmap can be
        // selected into only one DC at a time.
        if (m_pOldDragBitmap)
            m_pDragDC->SelectObject(m_pOldDragBitmap);
        m_pOldDragBitmap = nullptr;
        delete m_pDragDC;
        m_pDragDC = nullptr;
    }
    Pan(point.x - m_ptDown.x, point.y - m_ptDown.y);
    m_bDragging = false;
}

void CImagePreviewWnd::OnLButtonDblClk(UINT, CPoint point)
{
    ZoomInAt(point);
}

// ---------------------------------------------------------------------------------------------
// Image Enhancements

BEGIN_MESSAGE_MAP(CImageEnhanceDlg, CStackDialog)
ON_BN_CLICKED(IDC_IMG_APPLY, &CImageEnhanceDlg::OnApply)
ON_BN_CLICKED(IDC_IMG_AUTO_LINEAR, &CImageEnhanceDlg::OnAutoLinear)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IMG_ZOOM_IN, IDC_IMG_ONE_TO_ONE, &CImageEnhanceDlg::OnZoom)
END_MESSAGE_MAP()

CImageEnhanceDlg::CImageEnhanceDlg(const CHeldImage& image, CRasterThread* thread, CWnd* pParent)
    : CStackDialog(IDD_IMAGE_ENHANCE, pParent), m_Image(image), m_pThread(thread)
{
    EnsureBasemapUiResources();
}

BOOL CImageEnhanceDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    static const std::pair<int, LayerPicture> buttons[4] = {{IDC_IMG_ZOOM_IN, LayerPicture::ZoomIn},
                                                            {IDC_IMG_ZOOM_OUT, LayerPicture::ZoomOut},
                                                            {IDC_IMG_WHOLE, LayerPicture::Whole},
                                                            {IDC_IMG_ONE_TO_ONE, LayerPicture::OneToOne}};
    for (size_t i = 0; i < std::size(buttons); ++i)
    {
        m_Buttons[i].SubclassDlgItem(buttons[i].first, this);
        m_Icons.push_back(MakeLayerIcon(buttons[i].second));
        m_Buttons[i].SetIcon(m_Icons.back());
    }
    // The preview is subclassed before it gets its image, because SetImage fits the image to the
    // client area. The sliders in turn take their start values from the preview.
    m_Preview.SubclassDlgItem(IDC_IMG_PREVIEW, this);
    m_Preview.SetImage(m_Image, m_pThread);
    m_Brightness.SubclassDlgItem(IDC_IMG_BRIGHTNESS, this);
    m_Contrast.SubclassDlgItem(IDC_IMG_CONTRAST, this);
    m_bAutoLinear = Image() && Image()->GetDisplayContrastType() == 1;
    // The range is set before the positions, so that a value outside 1 to 100, such as the 0
    // returned without an image, is limited by the slider.
    for (CSliderCtrl* slider : {&m_Brightness, &m_Contrast})
    {
        slider->SetRange(1, 100);
        slider->SetTicFreq(10);
    }
    m_Brightness.SetPos(m_Preview.GetBrightness());
    m_Contrast.SetPos(m_Preview.GetContrast());
    // Ticking the box from code sends no click, so OnAutoLinear does not run and the sliders are
    // enabled or disabled here.
    CheckDlgButton(IDC_IMG_AUTO_LINEAR, m_bAutoLinear ? 1 : 0);
    m_Brightness.EnableWindow(!m_bAutoLinear);
    m_Contrast.EnableWindow(!m_bAutoLinear);
    m_Preview.Invalidate();
    return TRUE;
}

// Copies the controls into members, which the caller can still read through the getters after the
// dialog's window is gone.
void CImageEnhanceDlg::ReadControls()
{
    m_bAutoLinear = IsDlgButtonChecked(IDC_IMG_AUTO_LINEAR) != 0;
    m_nBrightness = m_Brightness.GetPos();
    m_nContrast = m_Contrast.GetPos();
}

// While automatic contrast is ticked the slider values are not written to the image; the click
// only repaints.
void CImageEnhanceDlg::OnApply()
{
    ReadControls();
    if (!m_bAutoLinear)
    {
        m_Preview.SetContrast(m_nContrast);
        m_Preview.SetBrightness(m_nBrightness);
    }
    m_Preview.Invalidate();
}

// The box has already changed when this runs, so ReadControls sees the new state. Unticking writes
// the slider values to the image again, ticking lets the image compute its own contrast table.
void CImageEnhanceDlg::OnAutoLinear()
{
    ReadControls();
    m_Brightness.EnableWindow(!m_bAutoLinear);
    m_Contrast.EnableWindow(!m_bAutoLinear);
    if (!m_bAutoLinear)
    {
        m_Preview.SetContrast(m_nContrast);
        m_Preview.SetBrightness(m_nBrightness);
    }
    else
        m_Preview.SetAutoLinear();
    m_Preview.Invalidate();
}

void CImageEnhanceDlg::OnZoom(UINT id)
{
    m_Preview.OnZoomButton(id);
}

// Slider values that were not applied are not written here; the caller takes them from the
// getters, and CImageSelectionDlg writes them in its own OnOK.
void CImageEnhanceDlg::OnOK()
{
    ReadControls();
    // Taken from the image and not from the check box, so the caller gets the type the image
    // really has.
    m_nContrastType = Image() ? Image()->GetDisplayContrastType() : 0;
    PopDialogStack(this);
    CStackDialog::OnOK();
}

// Changes already applied stay on the image. Undoing them is up to the caller, as
// CImageSelectionDlg::OnAdjust does.
void CImageEnhanceDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

// ---------------------------------------------------------------------------------------------
// Image Preview

BEGIN_MESSAGE_MAP(CImagePreviewDlg, CStackDialog)
ON_CONTROL_RANGE(BN_CLICKED, IDC_IMG_ZOOM_IN, IDC_IMG_ONE_TO_ONE, &CImagePreviewDlg::OnButton)
END_MESSAGE_MAP()

CImagePreviewDlg::CImagePreviewDlg(const CHeldImage& image, const CString& caption, UINT templateId,
                                   CWnd* pParent)
    : CStackDialog(templateId, pParent), m_Image(image), m_strCaption(caption)
{
    EnsureBasemapUiResources();
}

// The pad owns the icon handles from MakeLayerIcon; the buttons only display them.
CPreviewButtonPad::~CPreviewButtonPad()
{
    for (HICON icon : m_Icons)
        if (icon)
            DestroyIcon(icon);
}

void CPreviewButtonPad::Attach(CWnd* dialog)
{
    static const std::pair<int, LayerPicture> buttons[8] = {
        {IDC_IMG_UP, LayerPicture::Up},          {IDC_IMG_LEFT, LayerPicture::Left},
        {IDC_IMG_DOWN, LayerPicture::Down},      {IDC_IMG_RIGHT, LayerPicture::Right},
        {IDC_IMG_ZOOM_IN, LayerPicture::ZoomIn}, {IDC_IMG_ZOOM_OUT, LayerPicture::ZoomOut},
        {IDC_IMG_WHOLE, LayerPicture::Whole},    {IDC_IMG_ONE_TO_ONE, LayerPicture::OneToOne}};
    for (size_t i = 0; i < std::size(buttons); ++i)
    {
        m_Buttons[i].SubclassDlgItem(buttons[i].first, dialog);
        m_Icons.push_back(MakeLayerIcon(buttons[i].second));
        m_Buttons[i].SetIcon(m_Icons.back());
    }
}

// Screen directions, with y growing downwards: up with a step of 20 gives (0, -20). For other
// controls dx and dy are left as they were.
bool CPreviewButtonPad::PanOffset(UINT id, int step, int& dx, int& dy)
{
    switch (id)
    {
    case IDC_IMG_UP:
        dx = 0, dy = -step;
        return true;
    case IDC_IMG_DOWN:
        dx = 0, dy = step;
        return true;
    case IDC_IMG_LEFT:
        dx = -step, dy = 0;
        return true;
    case IDC_IMG_RIGHT:
        dx = step, dy = 0;
        return true;
    default:
        return false;
    }
}

BOOL CImagePreviewDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Preview.SubclassDlgItem(IDC_IMG_PREVIEW, this);
    // The preview only zooms and pans, through its own reader: it changes nothing the raster
    // thread reads.
    m_Preview.SetImage(m_Image, nullptr);
    m_Pad.Attach(this);
    if (!m_strCaption.IsEmpty())
        SetWindowText(m_strCaption);
    return TRUE;
}

// Tries the zoom buttons first, then the arrows. The message map passes on only ids from
// IDC_IMG_ZOOM_IN to IDC_IMG_ONE_TO_ONE, so a button added to the pad needs an id within that
// range.
void CImagePreviewDlg::OnButton(UINT id)
{
    if (m_Preview.OnZoomButton(id))
        return;
    int dx = 0, dy = 0;
    if (CPreviewButtonPad::PanOffset(id, kPanStep, dx, dy))
        m_Preview.Pan(dx, dy);
}

void CImagePreviewDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

// ---------------------------------------------------------------------------------------------
// Image Selection

BEGIN_MESSAGE_MAP(CImageSelectionDlg, CStackDialog)
ON_BN_CLICKED(IDC_IS_ADJUST, &CImageSelectionDlg::OnAdjust)
ON_BN_CLICKED(IDC_IS_PREVIEW, &CImageSelectionDlg::OnPreview)
ON_BN_CLICKED(IDC_IS_SET_DISPLAY, &CImageSelectionDlg::OnSetDisplay)
END_MESSAGE_MAP()

CImageSelectionDlg::CImageSelectionDlg(CImage* image, IBasemapUiHost& host, CWnd* pParent)
    : CStackDialog(IDD_IMAGE_SELECTION, pParent), m_Image(&host, image), m_Host(host),
      m_pThread(host.GetRasterThread())
{
    EnsureBasemapUiResources();
}

BOOL CImageSelectionDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_cbUnits.SubclassDlgItem(IDC_IS_UNITS, this);
    CString text;
    // The list position is cast to LINEAR_UNITS in OnOK and set from it below, so these strings
    // must stay in the order of that enumeration.
    for (UINT id : {IDS_IMG_METERS, IDS_IMG_FEET_US, IDS_IMG_FEET_INTL})
    {
        text.LoadString(id);
        m_cbUnits.AddString(text);
    }
    CImage* image = m_Image.Get();
    if (!image)
        return TRUE;
    text.Format(L"%d", static_cast<int>(image->GetNumColumns()));
    SetDlgItemText(IDC_IS_COLUMNS, text);
    text.Format(L"%d", static_cast<int>(image->GetNumRows()));
    SetDlgItemText(IDC_IS_ROWS, text);
    text.Format(L"%d", static_cast<int>(image->GetBitsPerPixel()));
    SetDlgItemText(IDC_IS_BITS, text);
    SetDlgItemText(IDC_IS_PATH, image->GetFilePath());
    SetDlgItemText(IDC_IS_DESCRIPTION, image->GetMapDescription());
    // These are the values SetKept writes back, so they must be read before an enhancement can
    // change the image.
    m_nContrast = image->GetContrast();
    m_nBrightness = image->GetBrigthness();
    m_nContrastType = image->GetDisplayContrastType();
    // Adjusting is offered for images of up to 8 bits per pixel without a colour map; a 24-bit
    // image leaves the button disabled.
    if (CWnd* adjust = GetDlgItem(IDC_IS_ADJUST))
        adjust->EnableWindow(image->GetBitsPerPixel() < 9 && !image->HasColorMap());
    CMapProjection projection;
    // Only the success of the call matters here; the projection it fills in is not used.
    if (CWnd* display = GetDlgItem(IDC_IS_SET_DISPLAY))
        display->EnableWindow(image->GetProjectionInfo(projection));
    m_cbUnits.SetCurSel(static_cast<int>(image->GetLinearUnits()));
    return TRUE;
}

CImage* CImageSelectionDlg::ImageOrSaid() const
{
    CImage* image = m_Image.Get();
    if (!image && m_Image.IsHeld())
        ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
    return image;
}

// Writes the remembered contrast, brightness and type to the image. All three go into a single
// ChangeImages call, so the raster thread is interrupted once and does not draw with only some of
// them changed.
void CImageSelectionDlg::SetKept()
{
    CImage* image = m_Image.Get();
    if (!image)
        return;
    const int contrast = m_nContrast, brightness = m_nBrightness, type = m_nContrastType;
    auto change = [image, contrast, brightness, type]
    {
        image->SetContrast(contrast);
        image->SetBrigthness(brightness);
        image->SetDisplayContrastType(static_cast<DISPLAY_TYPE>(type));
    };
    if (m_pThread)
        m_pThread->ChangeImages([&](CImageSequence& /*images: the change works on the dialog's own image*/)
                                { change(); });
    else
        change();
}

// The enhancement dialog starts from the remembered values and edits the image directly. On OK its
// results are taken over; on Cancel the old ones are written back. If contrast was 50 and 80 was
// applied before cancelling, SetKept restores 50.
void CImageSelectionDlg::OnAdjust()
{
    if (!ImageOrSaid())
        return;
    SetKept();
    CImageEnhanceDlg enhance(m_Image, m_pThread, this);
    if (enhance.DoModal() == IDOK)
    {
        m_nContrast = enhance.GetContrast();
        m_nBrightness = enhance.GetBrightness();
        m_nContrastType = enhance.GetContrastType();
    }
    else
        SetKept();
}

void CImageSelectionDlg::OnPreview()
{
    if (!ImageOrSaid())
        return;
    CImagePreviewDlg preview(m_Image, CString(), IDD_IMAGE_PREVIEW, this);
    preview.DoModal();
}

void CImageSelectionDlg::OnSetDisplay()
{
    CString text;
    text.LoadString(IDS_IMG_SET_DISPLAY);
    if (ShowMessage(text, MB_YESNO | 0x20) == IDNO)
        return;
    // The question is a loop: the image is found again after it.
    if (CImage* image = ImageOrSaid())
        m_Host.CompareImageProjection(image);
}

void CImageSelectionDlg::OnOK()
{
    // A resident script may have opened another project meanwhile, whose configuration replaced
    // the images: nothing is written into an image that is no longer in the list.
    if (CImage* image = ImageOrSaid())
    {
        SetKept();
        const int units = m_cbUnits.GetCurSel();
        // Without a selection GetCurSel gives -1, and the image keeps its units.
        if (units >= 0)
        {
            if (m_pThread)
                m_pThread->ChangeImages(
                    [&](CImageSequence& /*images: the change works on the dialog's own image*/)
                    { image->SetLinearUnits(static_cast<LINEAR_UNITS>(units)); });
            else
                image->SetLinearUnits(static_cast<LINEAR_UNITS>(units));
        }
    }
    PopDialogStack(this);
    CStackDialog::OnOK();
}

// The units chosen in the list are written only by OnOK, so they are dropped here.
void CImageSelectionDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}
