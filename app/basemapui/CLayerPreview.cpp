/*
 * Keeps a small black-and-white picture of a vector layer in a bitmap whose bits are directly
 * accessible, so the same memory can be drawn into, shown, and read from or written to the layer's
 * info file. Choosing a layer or file name only records the source; the first draw loads the
 * stored picture and, where allowed, creates a missing one. The preview window wraps this and
 * shows a text when there is no picture, while MakeLayerPreview stores one without any window.
 */
#include "basemapui/CLayerPreview.h"

#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"

#include "ui/GdiApi.h"

#include <cstring>

CLayerPreview::~CLayerPreview()
{
    Release();
}

// The order matters: the bitmap has to be out of the DC before it can be deleted, and m_pBits
// points into its memory, so it is cleared along with it.
void CLayerPreview::Release()
{
    if (!m_pDC)
        return;
    m_pDC->SelectStockObject(WHITE_BRUSH);
    m_pDC->SelectStockObject(SYSTEM_FONT);
    m_pDC->SelectStockObject(WHITE_PEN);
    if (m_pOldBitmap)
        m_pDC->SelectObject(m_pOldBitmap);
    m_pOldBitmap = nullptr;
    m_Bitmap.DeleteObject();
    m_pBits = nullptr;
    delete m_pDC;
    m_pDC = nullptr;
}

// Forgets the source but keeps the DC and bitmap for the next one. The old pixels remain there;
// the cleared flag is what stops Draw from showing them.
void CLayerPreview::Reset()
{
    m_Layer = CHeldLayer();
    m_strFileName.Empty();
    m_bCreateWhenMissing = false;
    m_bHasPicture = false;
}

void CLayerPreview::SetLayer(CVectorLayer* layer, bool createWhenMissing)
{
    SetLayer(CHeldLayer(nullptr, layer), createWhenMissing);
}

void CLayerPreview::SetLayer(const CHeldLayer& layer, bool createWhenMissing)
{
    Reset();
    m_Layer = layer;
    m_bCreateWhenMissing = createWhenMissing;
}

void CLayerPreview::SetFileName(const CString& name)
{
    Reset();
    m_strFileName = name;
}

// Creates the DC and bitmap on first need. A failure leaves no half-built state behind, so a later
// call starts afresh.
bool CLayerPreview::EnsurePicture()
{
    if (m_pDC && m_pBits)
        return true;
    Release();
    m_pDC = new CDC;
    if (!m_pDC->CreateCompatibleDC(nullptr))
    {
        delete m_pDC;
        m_pDC = nullptr;
        return false;
    }
    // The bitmap's header and its two colours, read as bytes by CreateDIBSection.
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kSize;
    info.header.biHeight = kSize; // bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 2;
    // Colour 0 stays black from the zeroed structure, so a clear bit means black and a set bit
    // white; IsBlack relies on this.
    info.colours[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP bitmap =
        ::CreateDIBSection(m_pDC->m_hDC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
    {
        delete m_pDC;
        m_pDC = nullptr;
        return false;
    }
    m_Bitmap.Attach(bitmap);
    m_pOldBitmap = m_pDC->SelectObject(&m_Bitmap);
    m_pBits = static_cast<unsigned char*>(bits);
    m_nImageSize = kBytes;
    return true;
}

bool CLayerPreview::Load()
{
    if (!EnsurePicture())
        return false;
    const CVectorLayer* layer = m_Layer.Get();
    // A layer takes precedence; the file name counts only when no layer is found.
    const CString name = layer ? layer->GetFullPath() : m_strFileName;
    if (name.IsEmpty())
        return m_bHasPicture = false;
    CLayerInfoFile info(name, true);
    m_bHasPicture = info.ReadPreview(static_cast<uint32_t>(m_nImageSize), m_pBits);
    return m_bHasPicture;
}

// Draws the layer and stores the result, replacing the current bits. The picture counts as present
// only if it was also written to the info file.
bool CLayerPreview::Create()
{
    CVectorLayer* layer = m_Layer.Get();
    if (!layer || !EnsurePicture())
        return false;
    if (!layer->DrawPreview(m_pDC, kSize))
        return m_bHasPicture = false;
    CLayerInfoFile info(layer->GetFullPath(), false);
    m_bHasPicture = info.WritePreview(static_cast<uint32_t>(m_nImageSize), m_pBits);
    return m_bHasPicture;
}

bool CLayerPreview::Draw(CDC* dc, const CRect& rect)
{
    if (!dc || !EnsurePicture())
        return false;
    if (!m_bHasPicture && !Load() && m_bCreateWhenMissing)
        Create();
    if (!m_bHasPicture)
        return false;
    // Centres the picture from the size of rect alone, so rect is expected to start at 0,0 as a
    // client rectangle does. If it is smaller than the picture, the offsets turn negative and the
    // edges are cut evenly.
    dc->BitBlt((rect.Width() - kSize) / 2, (rect.Height() - kSize) / 2, kSize, kSize, m_pDC, 0, 0, SRCCOPY);
    return true;
}

bool CLayerPreview::IsBlack(int x, int y) const
{
    if (!m_pBits || x < 0 || y < 0 || x >= kSize || y >= kSize)
        return false;
    // Rows are stored bottom-up and the leftmost pixel is the highest bit. For x = 10 that is byte
    // 1 of the row with mask 0x20, and y = 0 lies in the last row.
    const unsigned char byte = m_pBits[(kSize - 1 - y) * kStride + x / 8];
    return (byte & (0x80 >> (x % 8))) == 0;
}

BEGIN_MESSAGE_MAP(CLayerPreviewWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CLayerPreviewWnd::SetLayer(const CHeldLayer& layer, bool createWhenMissing)
{
    m_Preview.SetLayer(layer, createWhenMissing);
    // The source may be set before the window exists. No erase is needed, as OnPaint fills the
    // whole client area.
    if (m_hWnd)
        Invalidate(FALSE);
}

void CLayerPreviewWnd::SetFileName(const CString& name)
{
    m_Preview.SetFileName(name);
    if (m_hWnd)
        Invalidate(FALSE);
}

void CLayerPreviewWnd::Clear()
{
    m_Preview.Reset();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CLayerPreviewWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(NULL_PEN);
    // Without a pen, Rectangle leaves out the last column and row, hence the extra pixel.
    dc.Rectangle(client.left, client.top, client.right + 1, client.bottom + 1);
    if (!m_Preview.Draw(&dc, client))
    {
        CFont font;
        font.CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
        CFont* old = dc.SelectObject(&font);
        CRect text = client;
        // Shrinks the rectangle to its middle line: a height of 100 leaves top and bottom both at
        // 50. The text starts there, and DT_NOCLIP keeps it visible in a rectangle without height.
        text.InflateRect(0, -(client.Height() / 2));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(L"Preview Unavailable", -1, &text, DT_CENTER | DT_NOCLIP);
        // The local font is destroyed at the end of this block, so it must leave the DC first.
        dc.SelectObject(old);
    }
    dc.SelectStockObject(HOLLOW_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    dc.Rectangle(&client);
}

// Calls Create directly, without trying Load, so a preview already stored is drawn anew.
bool MakeLayerPreview(CVectorLayer& layer)
{
    CLayerPreview preview;
    preview.SetLayer(&layer, true);
    return preview.Create();
}
