// The basemap's drawing thread: its events, start, stop and restart, the off-screen picture and its
// published copy, the pass over the shown layers, and one element drawn with its layer's style.
#include "basemap/CBasemap.h"

#include "foundation/FoundationServices.h"
#include "basemap/BasemapHost.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CLabelCache.h"
#include "basemap/CVectorLayer.h"

#include "core/PassOwner.h"
#include "core/Sync.h"
#include "core/Thread.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Text colour in effect for the element's label (set by DrawLayerElement for styled elements).
CBrush* StockBrush(int index)
{
    // FromHandle hands back MFC's temporary wrapper for the handle, so the pointer is meant to be
    // used at once and not kept. The stock object itself belongs to the system and must not be
    // deleted.
    return static_cast<CBrush*>(CGdiObject::FromHandle(::GetStockObject(index)));
}
CPen* StockPen(int index)
{
    return static_cast<CPen*>(CGdiObject::FromHandle(::GetStockObject(index)));
}
} // namespace

// Also serves as a restart: a running thread is ended first, then the picture, the events and the
// thread are made in that order. False means that no thread runs afterwards, except when the first
// test refuses, which leaves everything as it was.
bool CBasemap::StartDrawThread(CWnd* window)
{
    // While a pause lives the layers are being changed: the map starts the thread once it ends.
    if (!window || CPassPause::IsPaused(kBasemapPasses))
        return false;
    // Must come before CreateOffscreen, which may replace the bitmap the old thread is drawing
    // into and checks that the layers are owned by the caller.
    StopDrawThread();
    {
        CRect client(0, 0, 0, 0);
        if (window->m_hWnd)
            window->GetClientRect(&client);
        CClientDC dc(window);
        CreateOffscreen(&dc, client.Width(), client.Height());
    }
    if (!m_OffscreenDC.m_hDC)
        return false;
    m_DrawTarget = window;
    // Starting uses up the permission to restart; RestartDrawing refuses from now on until
    // SetDrawTarget grants it again.
    m_RestartAllowed = false;
    // All three events reset themselves: the one wait that sees a signal also consumes it.
    // DrawPass therefore has to record what it saw in m_StopFlag or m_RestartFlag, because
    // DrawAllLayers would not find the signal again.
    m_DrawEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_StopEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_DoneEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The thread object is kept until the thread has ended, so that stopping can wait for the
    // thread itself and not only for its last signal.
    m_Thread = AfxBeginThread(&CBasemap::DrawThreadProc, this, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
    if (!m_Thread)
    {
        ::CloseHandle(m_DrawEvent);
        ::CloseHandle(m_StopEvent);
        ::CloseHandle(m_DoneEvent);
        m_DrawEvent = m_StopEvent = m_DoneEvent = nullptr;
        return false;
    }
    // Set while the thread is still suspended. With automatic deletion MFC would free the object
    // as the thread ends, and StopDrawThread could no longer wait on its handle or delete it.
    m_Thread->m_bAutoDelete = FALSE;
    // From here to the end of StopDrawThread the layers and the off-screen picture are the thread's.
    m_PassOwner->Hand(m_Thread->m_nThreadID);
    m_Thread->ResumeThread();
    return true;
}

// Blocks until the thread has ended, so the caller may change layers and pictures once it returns.
// It also works with no thread running, and it gives back the draw target so that the caller can
// start drawing there again.
CWnd* CBasemap::StopDrawThread()
{
    if (m_Thread && m_StopEvent && m_DoneEvent)
    {
        ++m_StopRequests;
        m_PassOwner->StopComing();
        ::SetEvent(m_StopEvent);
        ::Sleep(0);
        ::WaitForSingleObject(m_DoneEvent, INFINITE);
        ::WaitForSingleObject(m_Thread->m_hThread, INFINITE);
        // The object is ours to delete because m_bAutoDelete was cleared, but only after the wait
        // on the thread handle: the done event is signalled while the thread is still on its way
        // out.
        delete m_Thread;
        m_Thread = nullptr;
        ::CloseHandle(m_StopEvent);
        ::CloseHandle(m_DoneEvent);
        m_StopEvent = m_DoneEvent = nullptr;
    }
    // Closed only now because the thread waits on this event between passes and polls it during a
    // pass.
    if (m_DrawEvent)
    {
        ::CloseHandle(m_DrawEvent);
        m_DrawEvent = nullptr;
    }
    m_Thread = nullptr;
    m_Drawing = false;
    m_PassOwner->TakeBack();
    return m_DrawTarget;
}

// Collects all that a pass needs from the host and the settings into one value, on the requesting
// side, so that the drawing thread works from a fixed copy while the user goes on zooming. Without
// a target the view is marked invalid, and DrawPass then paints plain white.
CBasemap::PassView CBasemap::CurrentView(CWnd* target) const
{
    PassView view;
    CBasemapHost& host = BasemapHost();
    view.valid = target && host.GetTargetView(target, view.rect, view.transformer) && view.transformer.IsValid();
    view.mapMode = host.GetMapMode();
    view.activeLayer = m_ActiveLayer;
    view.pickAllLayers = m_PickAllLayers;
    view.progressive = m_Progressive;
    view.progressInterval = m_ProgressInterval;
    view.gridUnitMetres = GridToMetres(1.0);
    view.mapFont = host.GetMapFont();
    return view;
}

// Requests are merged, not queued: each one overwrites the pending view and takes the next number.
// If requests 5, 6 and 7 arrive before the thread looks, it draws only 7.
void CBasemap::RequestDraw()
{
    {
        std::lock_guard<std::mutex> lock(m_ViewLock);
        m_PendingView = CurrentView(m_DrawTarget);
        m_PendingView.request = ++m_DrawRequests;
    }
    // Signalled after the view is stored, so the woken thread finds the new one. With no thread
    // there is no event, and a thread started later begins with an unsignalled one: it draws
    // nothing until RequestDraw is called again.
    if (m_DrawEvent)
        ::SetEvent(m_DrawEvent);
}

void CBasemap::SetDrawTarget(CWnd* window, bool allowRestart)
{
    m_DrawTarget = window;
    m_RestartAllowed = allowRestart;
}

bool CBasemap::RestartDrawing(CWnd* window)
{
    if (!window || window != m_DrawTarget)
        return false;
    if (CPassPause::IsPaused(kBasemapPasses))
    {
        // Recorded before m_RestartAllowed is looked at, so the flag says only that a restart was
        // asked for during a pause, not that it was permitted.
        m_StartRefusedInPause = true;
        return false;
    }
    if (!m_RestartAllowed)
        return false;
    return StartDrawThread(m_DrawTarget);
}

// Success is read from m_OffscreenDC: every failure in making the off-screen picture leaves it
// without a handle, which StartDrawThread tests. The drawing thread must not be running, since the
// bitmap it draws into may be replaced.
void CBasemap::CreateOffscreen(CDC* dc, int minWidth, int minHeight)
{
    if (!dc)
        return;
    CheckLayersOwned("the drawing thread's off-screen picture");
    // The screen's size is the lower bound, so resizing a window within the screen needs no new
    // bitmap. A client area of 800 by 600 on a 1920 by 1080 screen gives 1920 by 1080.
    const int width = std::max(dc->GetDeviceCaps(HORZRES), minWidth);
    const int height = std::max(dc->GetDeviceCaps(VERTRES), minHeight);
    // Made once; made again only when a larger target needs more than the screen's size.
    if (m_OffscreenDC.m_hDC && width <= m_ScreenWidth && height <= m_ScreenHeight)
        return;
    DeleteOffscreen();
    if (!m_OffscreenDC.CreateCompatibleDC(dc))
        return;
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (!m_OffscreenBitmap.CreateCompatibleBitmap(dc, width, height))
    {
        m_OffscreenDC.DeleteDC();
        return;
    }
    // The DC's first bitmap is kept because it must be selected back before ours can be deleted;
    // DeleteOffscreen does so.
    m_OldBitmap = m_OffscreenDC.SelectObject(&m_OffscreenBitmap);
    if (!m_OldBitmap)
    {
        m_OffscreenBitmap.DeleteObject();
        m_OffscreenDC.DeleteDC();
        return;
    }
    m_OffscreenDC.SetBkColor(RGB(255, 255, 255));
    m_OffscreenDC.SetTextColor(RGB(0, 0, 0));
    // The copy the map window combines: same size, white until the first pass is published.
    if (m_PictureDC.m_hDC)
    {
        m_PictureDC.SelectObject(m_PictureOldBitmap);
        m_PictureDC.DeleteDC();
        m_PictureBitmap.DeleteObject();
    }
    if (m_PictureDC.CreateCompatibleDC(dc) && m_PictureBitmap.CreateCompatibleBitmap(dc, width, height))
    {
        m_PictureOldBitmap = m_PictureDC.SelectObject(&m_PictureBitmap);
        m_PictureDC.PatBlt(0, 0, width, height, WHITENESS);
        m_PictureWidth = width;
        m_PictureHeight = height;
    }
    std::lock_guard<std::mutex> lock(m_PictureLock);
    // Bits of the former size would not fit the new bitmap. Emptied, they make GetPicture skip its
    // copy until the next PublishPicture.
    m_PublishedBits.clear();
    m_PublishedWidth = m_PublishedHeight = 0;
}

void CBasemap::DeleteOffscreen()
{
    if (!m_OffscreenDC.m_hDC)
        return;
    CheckLayersOwned("the drawing thread's off-screen picture");
    // The stock objects push out whatever brush, font and pen the last pass left selected. Then
    // the first bitmap goes back in, and only after that are our bitmap and the DC deleted.
    m_OffscreenDC.SelectStockObject(WHITE_BRUSH);
    m_OffscreenDC.SelectStockObject(SYSTEM_FONT);
    m_OffscreenDC.SelectStockObject(WHITE_PEN);
    m_OffscreenDC.SelectObject(m_OldBitmap);
    m_OffscreenBitmap.DeleteObject();
    m_OffscreenDC.DeleteDC();
    m_OldBitmap = nullptr;
}

// Hands the off-screen picture from the drawing thread to the map window as plain memory, so that
// neither thread touches the other's DC. The request number and the transformer travel with the
// pixels and tell the readers which view they show.
void CBasemap::PublishPicture(const PassView& view)
{
    // Four bytes are reserved for each pixel: 1920 by 1080 needs 8,294,400 bytes. The slow read
    // from the bitmap is done before the lock is taken, so the map window waits only for the swap.
    std::vector<DWORD> bits(static_cast<size_t>(m_ScreenWidth) * static_cast<size_t>(m_ScreenHeight));
    m_OffscreenBitmap.GetBitmapBits(static_cast<DWORD>(bits.size() * sizeof(DWORD)), bits.data());
    std::lock_guard<std::mutex> lock(m_PictureLock);
    // The former pixels end up in the local vector, which was declared before the lock and is
    // therefore freed after it is released.
    m_PublishedBits.swap(bits);
    m_PublishedWidth = m_ScreenWidth;
    m_PublishedHeight = m_ScreenHeight;
    m_PictureRequest = view.request;
    m_PictureView = view.transformer;
    ++m_PublishedGeneration;
}

// For the map window's side: the published pixels are copied into m_PictureDC only when needed.
// Null means that there is no picture DC; otherwise the result may still be a white picture.
// IsPictureOfLastRequest is called with m_PictureLock held and so must not lock it itself.
CDC* CBasemap::GetPicture()
{
    if (!m_PictureDC.m_hDC)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_PictureLock);
    // Once a newer view is asked for, the picture of an older one is laid under nothing: its
    // features stand where they were before the zoom or pan.
    if (!IsPictureOfLastRequest())
    {
        if (!m_PictureBlank)
        {
            // Painted once per outdated picture; m_PictureBlank spares the repeated fill on later
            // calls.
            m_PictureDC.PatBlt(0, 0, m_PictureWidth, m_PictureHeight, WHITENESS);
            m_PictureBlank = true;
        }
        return &m_PictureDC;
    }
    // The generation avoids copying the same picture twice, while m_PictureBlank forces a copy
    // even at an unchanged generation because the white fill destroyed the pixels. The sizes must
    // agree since SetBitmapBits takes raw rows without any scaling.
    if ((m_PublishedGeneration != m_PictureGeneration || m_PictureBlank) && m_PublishedWidth == m_PictureWidth &&
        m_PublishedHeight == m_PictureHeight && !m_PublishedBits.empty())
    {
        m_PictureBitmap.SetBitmapBits(static_cast<DWORD>(m_PublishedBits.size() * sizeof(DWORD)),
                                      m_PublishedBits.data());
        m_PictureGeneration = m_PublishedGeneration;
        m_PictureBlank = false;
    }
    return &m_PictureDC;
}

// Null when the published picture shows other world bounds than the given view; they are compared
// exactly, without tolerance. The lock is released before GetPicture is called, because that takes
// the same mutex, which cannot be locked twice by one thread.
CDC* CBasemap::GetPictureOf(const CTransformer& view)
{
    {
        std::lock_guard<std::mutex> lock(m_PictureLock);
        const CTransformer& drawn = m_PictureView;
        if (drawn.GetMinWorldX() != view.GetMinWorldX() || drawn.GetMaxWorldX() != view.GetMaxWorldX() ||
            drawn.GetMinWorldY() != view.GetMinWorldY() || drawn.GetMaxWorldY() != view.GetMaxWorldY())
            return nullptr;
    }
    return GetPicture();
}

UINT CBasemap::DrawThreadProc(LPVOID basemap)
{
    static_cast<CBasemap*>(basemap)->DrawAllLayers();
    return 0;
}

// The thread's whole life: wait for a signal, copy the latest view, draw it, publish it if the
// pass was completed. Each way out must signal the done event, as StopDrawThread waits for it
// without a time limit.
void CBasemap::DrawAllLayers()
{
    HANDLE done = m_DoneEvent;
    if (!m_OffscreenDC.m_hDC)
    {
        ::SetEvent(done);
        return;
    }
    m_StopFlag = m_RestartFlag = false;
    FreePickGrid();
    while (!m_StopFlag)
    {
        // After a pass abandoned for a newer request the wait is skipped: DrawPass has already
        // consumed the draw event, and waiting here would leave that request undrawn.
        if (!m_RestartFlag)
        {
            HANDLE events[2] = {m_StopEvent, m_DrawEvent};
            // The stop event stands first because the wait reports the lowest signalled index, so
            // a stop wins over a draw request that arrives with it.
            const DWORD r = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (r == WAIT_OBJECT_0)
            {
                m_StopFlag = true;
                break;
            }
            if (r == WAIT_TIMEOUT || r == WAIT_FAILED)
                continue;
        }
        PassView view;
        {
            std::lock_guard<std::mutex> lock(m_ViewLock);
            view = m_PendingView;
        }
        m_Drawing = true;
        // Clearing the flag after the view was copied loses nothing: a request arriving in between
        // sets the event, not the flag, and DrawPass finds it at its next poll.
        m_RestartFlag = false;
        const bool complete = DrawPass(&m_OffscreenDC, m_ScreenWidth, m_ScreenHeight, view, true);
        m_Drawing = false;
        if (complete)
        {
            PublishPicture(view);
            m_RequestPublished = view.request;
            // Counted once posted: whoever sees the count can then find the message queued.
            BasemapHost().PostDrawMessage(0);
            ++m_CompletionsPosted;
        }
    }
    FreePickGrid();
    ::SetEvent(done);
}

// Returns true when the picture was finished and false when a stop or a newer request cut it
// short. With onThread false it neither polls the events nor publishes partial pictures.
bool CBasemap::DrawPass(CDC* dc, int width, int height, const PassView& view, bool onThread)
{
    if (view.mapFont)
        dc->SelectObject(view.mapFont);
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(RGB(255, 255, 255));
    int32_t largest = 4;
    for (CVectorLayer* layer : m_Layers)
        if (layer->m_Loaded)
            largest = std::max(largest, layer->m_MaxPoints);
    // Room for the clipped outline of the largest element.
    const uint32_t capacity = static_cast<uint32_t>(largest) * 3 + 128;
    // One buffer serves every element of the pass. If the largest loaded layer element has 1000
    // points, it holds 3 * 1000 + 128 = 3128 entries.
    std::vector<POINT> buffer(capacity);

    CBrush white(RGB(255, 255, 255));
    const CRect full(0, 0, width, height);
    dc->FillRect(&full, &white);
    if (!view.valid)
        return !(onThread && (m_StopFlag || m_RestartFlag));

    const CRect& rect = view.rect;
    const CTransformer& t = view.transformer;
    const CPoint2D topLeft = t.DeviceToWorld(rect.left, rect.top);
    const CPoint2D bottomRight = t.DeviceToWorld(rect.right, rect.bottom);
    // Device y and world y may run in opposite directions, so the corners are sorted before they
    // form a box.
    const CBoundingBox worldBox(std::min(topLeft.x, bottomRight.x), std::max(topLeft.x, bottomRight.x),
                                std::min(topLeft.y, bottomRight.y), std::max(topLeft.y, bottomRight.y));
    const double viewWidth = (bottomRight.x - topLeft.x) * view.gridUnitMetres;
    const CPoint2D c0 = t.DeviceToWorld(rect.Width() / 2, rect.Height() / 2);
    const CPoint2D c1 = t.DeviceToWorld(rect.Width() / 2 + 1, rect.Height() / 2 + 1);
    // The world size of one pixel, measured at the middle of the view, taking the smaller axis. If
    // a pixel is 5 units, tiny is 10, and an element of 8 by 6 units is drawn as a single dot
    // instead of an outline.
    const double pixel = std::min(std::fabs(c1.x - c0.x), std::fabs(c1.y - c0.y));
    const double tiny = 2.0 * pixel;

    const bool picking = (view.mapMode == 1 || view.mapMode == 6) && (view.activeLayer || view.pickAllLayers);
    if (picking)
        InitPickGrid(rect, view.activeLayer, view.pickAllLayers);

    CBasemapHost& host = BasemapHost();
    int64_t progress = 0;
    // Counted in points, not elements, so that progress follows the drawing work: an interval of 2
    // publishes a partial picture after every 6000 or so points.
    const int64_t step = static_cast<int64_t>(view.progressInterval) * 3000;
    bool abandoned = false;
    for (size_t index = 0; index < m_Layers.size() && !abandoned; ++index)
    {
        CVectorLayer* layer = m_Layers[index];
        if (!layer->m_Shown || !layer->m_Loaded)
            continue;
        // The limits are compared with the width of the view in metres, and a view exactly at a
        // limit still shows the layer. With a minimum of 1000, a view 800 metres wide skips it.
        if ((layer->m_UseMinZoom && viewWidth < layer->m_MinZoom) ||
            (layer->m_UseMaxZoom && viewWidth > layer->m_MaxZoom))
            continue;
        if (!layer->GetExtents().Intersects(worldBox))
            continue;
        const bool labels = layer->m_ShowLabel && !(layer->m_UseMinLabels && viewWidth < layer->m_MinLabels) &&
                            !(layer->m_UseMaxLabels && viewWidth > layer->m_MaxLabels);
        CBrush layerBrush;
        if (layer->m_ForceFill)
            layerBrush.CreateSolidBrush(layer->m_Color);
        CPen layerPen;
        // A forced fill uses the layer's colour, so an outline in that colour would vanish into
        // it; these shapefile layers get a black outline instead.
        const bool blackPen = layer->m_ForceFill && layer->GetFileType() == BM_FILE_SHP && layer->m_FeatureKind != 2;
        if (!blackPen)
            layerPen.CreatePen(layer->m_LineStyle, layer->m_LineWidth, layer->m_Color);
        CBrush* brush = layer->m_ForceFill ? &layerBrush : StockBrush(NULL_BRUSH);
        CPen* pen = blackPen ? StockPen(BLACK_PEN) : &layerPen;
        const bool themed = layer->IsThemeEnabled();
        // An unthemed shapefile layer looks the same throughout, so its pen and brush are selected
        // once here and DrawLayerElement leaves out most of the selecting for each element.
        const bool styleSelected = layer->GetFileType() == BM_FILE_SHP && !themed;
        if (styleSelected)
        {
            dc->SelectObject(pen);
            dc->SelectObject(brush);
        }
        const bool pickLayer = picking && (layer == view.activeLayer || view.pickAllLayers);
        CLabelCache* labelCache = nullptr;
        if (labels && layer->m_AttrTable)
        {
            if (!layer->m_LabelCache)
                layer->m_LabelCache = std::make_unique<CLabelCache>();
            labelCache = layer->m_LabelCache.get();
            labelCache->BeginLayer(dc, layer->m_AttrTable, layer->m_LabelField, layer->m_LabelFont);
        }
        layer->BeginQuery(worldBox);
        while (CBasemapElement* e = layer->GetNextQueryElement())
        {
            // Polled at every element so that a stop or a new view need not wait for a large
            // layer. The waits have a zero timeout and never block, and a stop is looked for
            // first.
            if (onThread)
            {
                m_PassOwner->Checkpoint(kPassMiddle);
                if (::WaitForSingleObject(m_StopEvent, 0) == WAIT_OBJECT_0)
                    m_StopFlag = true;
                else if (::WaitForSingleObject(m_DrawEvent, 0) == WAIT_OBJECT_0)
                    m_RestartFlag = true;
                if (m_StopFlag || m_RestartFlag)
                {
                    abandoned = true;
                    // Leaves only the element loop: the label cache is still closed and the
                    // layer's pen and brush are still deselected below, and then the abandoned
                    // flag ends the layer loop.
                    break;
                }
            }
            // Repeated for each element because DrawLayerElement may have left the previous
            // element's own colour in the DC, and the label takes its colour from there.
            if (labels)
                dc->SetTextColor(layer->m_Color);
            int32_t count = 0;
            CBoundingBox box;
            const int kind = e->GetKind();
            // GetExtents fills box, which the height test and the dot branch then read, so the
            // order of these terms matters.
            const bool dot = e->KeepsExtents() && kind != BM_KIND_MULTIPOINT && kind != BM_KIND_GROUP &&
                             e->GetExtents(box).GetWidth() < tiny && box.GetHeight() < tiny;
            if (dot)
            {
                const CPoint p = t.WorldToDevice(box.MaxX(), box.MaxY());
                const COLORREF own = e->GetColor();
                const COLORREF colour = own != BM_NO_COLOR && !layer->m_ColorOverride && !styleSelected
                                            ? own
                                            : layer->m_Color.Get();
                dc->SetPixel(p.x, p.y, colour);
                // A dot counts as an outline of one point, so that it can still be labelled and
                // picked.
                buffer[0] = POINT{p.x, p.y};
                count = 1;
            }
            else
            {
                count = DrawLayerElement(dc, t, layer, e, buffer.data(), capacity, brush, pen, styleSelected,
                                         themed, 1.0);
            }
            // A dot leaves the text colour the layer's; other elements may set their own.
            if (count > 0 && labelCache)
                DrawLabel(dc, t, layer, e, buffer.data(), count,
                          dot ? layer->m_Color.Get() : dc->GetTextColor());
            if (count > 0 && pickLayer)
                AddElementToPickGrid(e, t, buffer.data(), static_cast<uint32_t>(count), static_cast<int>(index));
            if (view.progressive)
            {
                progress += e->GetPointCount();
                if (progress >= step)
                {
                    progress = 0;
                    if (onThread)
                    {
                        PublishPicture(view);
                        ++m_ProgressPosted;
                        host.PostDrawMessage(1);
                    }
                }
            }
        }
        if (labelCache)
            labelCache->EndLayer();
        // The layer's pen and brush are destroyed at the end of this round of the loop, and GDI
        // objects must not be selected in a DC when they are deleted.
        dc->SelectStockObject(BLACK_PEN);
        dc->SelectStockObject(NULL_BRUSH);
    }
    // An abandoned pass has entered only some of the elements, so its grid is not committed.
    if (picking && !abandoned)
        CommitPickGrid();
    return !abandoned;
}

void CBasemap::DrawLabel(CDC* dc, const CTransformer& t, CVectorLayer* layer, CBasemapElement* e,
                         const POINT* points, int32_t count, COLORREF colour)
{
    if (count < 1 || !layer->m_LabelCache)
        return;
    // Centred on the element's extents, or right of its first drawn point by half the symbol and
    // two pixels; the text (read under the table's lock) is kept by the layer's label cache.
    CBoundingBox box;
    if (layer->m_LabelCenter && e->KeepsExtents())
    {
        const CPoint centre = t.WorldToDevice(e->GetExtents(box).GetCenter());
        layer->m_LabelCache->Draw(dc, e->GetNumber(), centre.x, centre.y, true, colour);
    }
    else
    {
        // With a symbol size of 9 the text starts 9 / 2 + 2 = 6 pixels to the right of the point.
        layer->m_LabelCache->Draw(dc, e->GetNumber(), points[0].x + layer->m_SymbolSize / 2 + 2, points[0].y,
                                  false, colour);
    }
}

// Draws one element and returns how many device points it wrote to points; zero means that it gets
// neither label nor pick entry. The caller's pen and brush are restored, but the text colour is
// deliberately left changed, since DrawPass reads it for the label. Groups call this method again
// for their parts.
int32_t CBasemap::DrawLayerElement(CDC* dc, const CTransformer& t, CVectorLayer* layer, CBasemapElement* e,
                                   POINT* points, uint32_t capacity, CBrush* layerBrush, CPen* layerPen,
                                   bool styleSelected, bool themed, double scale)
{
    const int kind = e->GetKind();
    const bool hasStyle = e->HasStyle();
    const COLORREF layerColour = layer->m_Color;
    int32_t count = 0;
    switch (kind)
    {
    case BM_KIND_POINT:
    case BM_KIND_STYLED_POINT:
    {
        CPen* oldPen = dc->SelectObject(StockPen(BLACK_PEN));
        uint32_t code, size;
        // A theme always takes the symbol from the element. Otherwise the element's own symbol
        // counts only if it has a style, the layer does not override symbols and is not drawn in
        // one common style.
        if (themed || (!styleSelected && !layer->m_SymbolOverride && hasStyle))
        {
            code = e->GetSymbolCode();
            size = static_cast<uint32_t>(themed ? e->GetSymbolSize() * scale : e->GetSymbolSize());
        }
        else
        {
            code = layer->m_SymbolStyle;
            size = static_cast<uint32_t>(layer->m_SymbolSize * scale);
        }
        CBrush made;
        CBrush* oldBrush = nullptr;
        if (!styleSelected)
        {
            // Symbols stay hollow unless the layer allows or forces filling or a theme is on.
            CBrush* use = StockBrush(NULL_BRUSH);
            if (layer->m_AllowFill || layer->m_ForceFill || themed)
            {
                if (hasStyle)
                {
                    const bool own = !layer->m_ColorOverride || themed;
                    made.CreateSolidBrush(own ? e->GetSymbolColor() : layerColour);
                    if (own)
                        dc->SetTextColor(e->GetColor());
                    use = &made;
                }
                else
                {
                    use = layerBrush;
                }
            }
            oldBrush = dc->SelectObject(use);
        }
        // Symbol code and size share one argument, the code in the upper 16 bits: code 3 with size
        // 10 becomes 3 * 65536 + 10 = 196618.
        count = static_cast<int32_t>(e->Draw(dc, &t, points, capacity, (code << 16) + (size & 0xFFFF)));
        dc->SelectObject(oldPen);
        if (oldBrush)
            dc->SelectObject(oldBrush);
        break;
    }
    case BM_KIND_MULTIPOINT:
    {
        CPen* oldPen = dc->SelectObject(StockPen(BLACK_PEN));
        CBrush* oldBrush = dc->SelectObject(layerBrush);
        count = static_cast<int32_t>(
            e->Draw(dc, &t, points, capacity, (static_cast<uint32_t>(layer->m_SymbolStyle) << 16) + layer->m_SymbolSize));
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        break;
    }
    case BM_KIND_LINE:
    case BM_KIND_STYLED_LINE:
    case BM_KIND_POLYLINE:
    case BM_KIND_STYLED_POLYLINE:
    {
        CPen made;
        CPen* oldPen = nullptr;
        if (!styleSelected)
        {
            if (hasStyle)
            {
                // A theme outranks the layer's overrides, here and for the width below. The scaled
                // width is cut to a whole number: 3 at a scale of 1.5 gives 4.
                const bool ownColour = !layer->m_ColorOverride || themed;
                const COLORREF colour = ownColour ? e->GetPenColor() : layerColour;
                const int width =
                    !layer->m_WidthOverride || themed ? e->GetLineWidth() : layer->m_LineWidth.Get();
                made.CreatePen(e->GetLineStyle(), static_cast<int>(width * scale), colour);
                dc->SetTextColor(colour);
                oldPen = dc->SelectObject(&made);
            }
            else
            {
                oldPen = dc->SelectObject(layerPen);
            }
        }
        count = static_cast<int32_t>(e->Draw(dc, &t, points, capacity, 0));
        if (oldPen)
            dc->SelectObject(oldPen);
        break;
    }
    case BM_KIND_REGION:
    case BM_KIND_STYLED_REGION:
    case BM_KIND_MULTIREGION:
    case BM_KIND_STYLED_MULTIREGION:
    case BM_KIND_RECT:
    case BM_KIND_STYLED_RECT:
    case BM_KIND_ROUNDRECT:
    case BM_KIND_STYLED_ROUNDRECT:
    case BM_KIND_ELLIPSE:
    case BM_KIND_STYLED_ELLIPSE:
    {
        CPen madePen;
        CBrush madeBrush;
        CPen* oldPen = nullptr;
        CBrush* oldBrush = nullptr;
        if (!styleSelected)
        {
            if (hasStyle)
            {
                // Both sides must agree: the layer or theme permits filling, and the element
                // itself is a filled one.
                const bool filled = (layer->m_AllowFill || layer->m_ForceFill || themed) && e->IsFilled();
                const bool ownColour = !layer->m_ColorOverride || themed;
                COLORREF penColour = ownColour ? e->GetPenColor() : layerColour;
                const COLORREF fill = ownColour ? e->GetFillColor() : layerColour;
                if (ownColour)
                    dc->SetTextColor(e->GetColor());
                else
                    dc->SetTextColor(layerColour);
                if ((layer->m_ColorOverride || themed) && filled)
                {
                    // Picks an outline that stands out from the fill. For RGB(100, 50, 20) the
                    // brightest channel is 100, below 127, so the outline is white; for RGB(200,
                    // 0, 0) it is black.
                    const int brightest = std::max({GetRValue(fill), GetGValue(fill), GetBValue(fill)});
                    penColour = brightest < 127 ? RGB(255, 255, 255) : RGB(0, 0, 0);
                }
                const int width =
                    !layer->m_WidthOverride || themed ? e->GetLineWidth() : layer->m_LineWidth.Get();
                madePen.CreatePen(e->GetLineStyle(), static_cast<int>(width * scale), penColour);
                oldPen = dc->SelectObject(&madePen);
                if (filled)
                {
                    madeBrush.CreateSolidBrush(fill);
                    oldBrush = dc->SelectObject(&madeBrush);
                }
                else
                {
                    // Normally the hollow brush, but the layer's solid one under a forced fill, so
                    // even an element without a fill of its own is then filled.
                    oldBrush = dc->SelectObject(layerBrush);
                }
            }
            else
            {
                oldPen = dc->SelectObject(layerPen);
                oldBrush = dc->SelectObject(layerBrush);
            }
        }
        count = static_cast<int32_t>(e->Draw(dc, &t, points, capacity, 0));
        if (oldPen)
            dc->SelectObject(oldPen);
        if (oldBrush)
            dc->SelectObject(oldBrush);
        break;
    }
    case BM_KIND_TEXT:
    {
        auto* text = static_cast<CBasemapText*>(e);
        // Called without a DC, for the four corner points only; the text itself is drawn below.
        // With fewer than four there is nothing to place it by.
        if (e->Draw(nullptr, &t, points, capacity, 0) < 4)
            return 0;
        count = 4;
        CRect r(points[0].x, points[2].y, points[2].x, points[0].y);
        const COLORREF colour = layer->m_ColorOverride ? layerColour : text->GetColor();
        const int height = text->GetDeviceHeight(t);
        // Text of two pixels or less is left out, yet the count stays 4, so the leader line, label
        // and pick entry still work.
        if (height > 2)
        {
            LOGFONT lf{};
            wcscpy(lf.lfFaceName, L"TAHOMA");
            // The layer's own font when it has one, else the shared font.
            if (layer->m_FeatureFont)
                layer->m_FeatureFont->GetLogFont(&lf);
            else if (m_FeatureTextFont)
                m_FeatureTextFont->GetLogFont(&lf);
            // Set after the font was copied, so that only its face and style are kept. Angles are
            // in tenths of a degree: 12.5 degrees becomes 125.
            lf.lfHeight = height;
            lf.lfEscapement = lf.lfOrientation = static_cast<LONG>(text->m_dAngle * 10.0);
            CFont font;
            font.CreateFontIndirect(&lf);
            CFont* oldFont = dc->SelectObject(&font);
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(colour);
            // DrawText lays out level text inside the rectangle; turned text is written from
            // corner 0 along the font's escapement.
            if (text->m_dAngle == 0.0)
                dc->DrawText(text->m_strText, &r, text->m_nFormat | 0x810);
            else
                dc->ExtTextOut(points[0].x, points[0].y, 0, nullptr, text->m_strText, nullptr);
            dc->SelectObject(oldFont);
        }
        // The leader runs from corner 3 to the anchor, and is drawn even when the text was too
        // small to show.
        if (text->m_Anchor.m_Point.x != BM_NO_ANCHOR)
        {
            CPen leader(PS_SOLID, static_cast<int>(layer->m_LineWidth * scale), colour);
            CPen* oldPen = dc->SelectObject(&leader);
            const CPoint anchor = t.WorldToDevice(text->m_Anchor.m_Point);
            dc->MoveTo(points[3].x, points[3].y);
            dc->LineTo(anchor.x, anchor.y);
            dc->SelectObject(oldPen);
        }
        break;
    }
    case BM_KIND_GROUP:
    {
        CPen* oldPen = dc->SelectObject(StockPen(BLACK_PEN));
        CBrush* oldBrush = dc->SelectObject(layerBrush);
        auto* group = static_cast<CBasemapContainer*>(e);
        for (uint32_t i = 0; i < group->GetPartCount(); ++i)
        {
            // Each part writes behind the points of those before it: after parts of 5 and 3 points
            // the next starts at entry 8, with 8 fewer entries left. The group thus returns one
            // joined run of points.
            const int32_t n = DrawLayerElement(dc, t, layer, group->GetPart(i), points + count,
                                               capacity - static_cast<uint32_t>(count), layerBrush, layerPen,
                                               styleSelected, themed, scale);
            count += n;
        }
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
        break;
    }
    default:
        count = 0;
        break;
    }
    return count;
}
