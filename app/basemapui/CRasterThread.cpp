#include "basemapui/CRasterThread.h"

#include "core/Messages.h"
#include "core/Sync.h"
#include "core/Thread.h"
#include "geometry/CRect2D.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"
#include "imaging/JpegCodec.h"
#include "ui/Gdi.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The worker's notice to the relay window that messages wait.
constexpr UINT kMessagesWaiting = WM_APP + 1;
} // namespace

CRasterThread::CRasterThread(IRasterThreadHost& host)
    : m_Host(host), m_Owner(std::make_shared<CPassOwner>("image drawing", kImagePasses))
{
    m_Owner->Enlist([this] { PauseForChange(); }, [this] { ResumeAfterChange(); });
}

CRasterThread::~CRasterThread()
{
    m_Owner->Retire();
    Cancel();
    if (m_pThread)
    {
        // The worker must be gone before its events and the image list it reads are destroyed.
        m_bQuit = true;
        ::SetEvent(m_hStartEvent);
        ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
        delete m_pThread;
        m_pThread = nullptr;
    }
    CloseEvents();
}

CImageSequence& CRasterThread::ImageList()
{
    return m_Host.GetImageList();
}

void CRasterThread::CloseEvents()
{
    for (HANDLE* h : {&m_hStartEvent, &m_hCancelEvent, &m_hDoneEvent})
    {
        if (*h)
            ::CloseHandle(*h);
        *h = nullptr;
    }
}

bool CRasterThread::Request(CDC* target, const CTransformer& transformer, const CRect& targetRect, bool wait)
{
    if (CPassPause::IsPaused(kImagePasses))
    {
        // The map composes without its images meanwhile: the pause's end tells it to ask again.
        m_bRefusedInPause = true;
        return false;
    }
    m_bWait = wait;
    Cancel();
    m_pTarget = target;
    m_Transformer = transformer;
    m_rcTarget = targetRect;
    if (!StartThread())
        return false;
    ResetEvents();
    // From here until the worker has ended the pass, the list, its images and the target are the
    // worker's; images added to the list since the last pass learn whose they are.
    CImageSequence& list = ImageList();
    list.SetPassOwner(m_Owner);
    m_Owner->Hand(m_pThread->m_nThreadID);
    m_nInterruptedPass = 0;
    const int pass = ++m_nPass;
    ::SetEvent(m_hStartEvent);
    if (wait)
        while (m_nEndedPass.load() != pass)
            ::WaitForSingleObject(m_hDoneEvent, INFINITE);
    return true;
}

RasterPassOutcome CRasterThread::GetPassOutcome(int pass) const
{
    if (pass == 0 || pass != m_nPass)
        return RASTER_PASS_NONE;
    if (pass == m_nInterruptedPass)
        return RASTER_PASS_INTERRUPTED;
    if (pass == m_nCancelledPass || pass != m_nDrawnPass.load())
        return RASTER_PASS_NONE;
    return RASTER_PASS_DRAWN;
}

void CRasterThread::Cancel()
{
    if (!m_hCancelEvent || !m_hDoneEvent || !m_pThread)
        return;
    // A pass that has not drawn all its images by now never counts as drawn, even when its
    // worker gets past its last check before it sees the cancel.
    if (m_nPass != 0 && m_nDrawnPass.load() != m_nPass)
        m_nCancelledPass = m_nPass;
    m_Owner->StopComing();
    // A pass asked for and not begun yet never begins. The worker acknowledges each cancel by its
    // number (a done event left from an earlier wake does not stand for this one).
    ::ResetEvent(m_hStartEvent);
    const unsigned cancel = ++m_nCancels;
    ::SetEvent(m_hCancelEvent);
    while (m_nCancelsSeen.load() < cancel)
        ::WaitForSingleObject(m_hDoneEvent, INFINITE);
    m_Owner->TakeBack();
}

void CRasterThread::CancelTarget(const CDC* target)
{
    if (target && m_pTarget == target)
        Cancel();
}

void CRasterThread::CheckTargetFree(const CDC* target) const
{
    if (target && target == m_pTarget)
        CheckPassUse(m_Owner.get(), "a map's off-screen picture that an image pass draws into");
}

void CRasterThread::PauseForChange()
{
    const bool inFlight = m_nPass != 0 && m_nPass != m_nCancelledPass && m_nPass != m_nDrawnPass.load();
    Cancel();
    if (inFlight)
    {
        m_nInterruptedPass = m_nPass;
        m_bTellInterrupted = true;
    }
}

void CRasterThread::ResumeAfterChange()
{
    const bool interrupted = std::exchange(m_bTellInterrupted, false);
    const bool refused = std::exchange(m_bRefusedInPause, false);
    HWND main = m_Host.GetMainWindow();
    if (!main)
        return;
    if (interrupted)
        ::PostMessage(main, WM_RASTER_PASS_DONE, static_cast<WPARAM>(m_nInterruptedPass), 0);
    if (refused)
        ::PostMessage(main, WM_RASTER_PASS_DONE, static_cast<WPARAM>(kRefusedPassNotice), 0);
}

bool CRasterThread::StartThread()
{
    if (m_hStartEvent && m_hCancelEvent && m_hDoneEvent && m_pThread)
        return true;
    // Made on the thread that asks for passes, which shows the worker's messages.
    if (!m_Relay.GetSafeHwnd())
        m_Relay.Create(
            [this](UINT message, WPARAM /* the messages wait in the relay's own queue */,
                   LPARAM /* nothing more is carried */)
            {
                if (message == kMessagesWaiting)
                    ShowRelayedMessages();
                return LRESULT(0);
            });
    m_hStartEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hCancelEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hDoneEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (m_hStartEvent && m_hCancelEvent && m_hDoneEvent)
    {
        // Created suspended so that it can be kept (not deleted on exit) and joined.
        m_pThread = ::AfxBeginThread(RasterThreadProc, this, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
        if (m_pThread)
        {
            m_pThread->m_bAutoDelete = FALSE;
            m_pThread->ResumeThread();
            return true;
        }
    }
    CloseEvents();
    return false;
}

void CRasterThread::ResetEvents()
{
    // Only the keeper resets events: a worker that reset the start event would lose a pass asked
    // for meanwhile.
    ::ResetEvent(m_hDoneEvent);
    ::ResetEvent(m_hStartEvent);
    ::ResetEvent(m_hCancelEvent);
}

UINT CRasterThread::RasterThreadProc(LPVOID param)
{
    static_cast<CRasterThread*>(param)->Run();
    return 0;
}

void CRasterThread::Run()
{
    OrvaJpeg::SetThreadMessageSink(&CRasterThread::RelayMessage, this);
    while (ServeOneWake())
    {
    }
    OrvaJpeg::SetThreadMessageSink(nullptr, nullptr);
}

void CRasterThread::RelayMessage(void* context, const char* text)
{
    auto* self = static_cast<CRasterThread*>(context);
    HWND relay = self->m_Relay.GetSafeHwnd();
    if (!relay)
        return;
    {
        std::lock_guard<std::mutex> lock(self->m_MessageLock);
        std::vector<const CImage*>& reporting = self->m_Reporting;
        if (std::find(reporting.begin(), reporting.end(), self->m_pDrawing) != reporting.end())
            return;
        reporting.push_back(self->m_pDrawing);
        self->m_Messages.emplace_back(text);
    }
    ::PostMessage(relay, kMessagesWaiting, 0, 0);
}

void CRasterThread::ShowRelayedMessages()
{
    std::vector<std::string> messages;
    {
        std::lock_guard<std::mutex> lock(m_MessageLock);
        messages.swap(m_Messages);
    }
    for (const std::string& text : messages)
        OrvaJpeg::ShowMessage(text.c_str());
}

void CRasterThread::ForgetReportingImages()
{
    std::lock_guard<std::mutex> lock(m_MessageLock);
    m_Reporting.clear();
}

bool CRasterThread::ServeOneWake()
{
    // When both are signalled the cancel event wins: it has the lower index.
    const HANDLE handles[2] = {m_hCancelEvent, m_hStartEvent};
    const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (m_bQuit)
        return false;
    m_bStopped = woke != WAIT_OBJECT_0 + 1;
    // Written by the keeper before it signalled the start (a cancel wake reads nothing of the
    // keeper's: it may come while the keeper asks for the next pass).
    const int pass = m_bStopped ? 0 : m_nPass;
    m_bBusy = true;
    // A cancel only signals that the thread is done: the image list is not looked at, as it may be
    // going away with its owner.
    CImageSequence* list = m_bStopped ? nullptr : &ImageList();
    if (list && list->IsVisible() && list->HasVisibleImages())
    {
        for (int i = list->GetNumImages() - 1; i >= 0 && !m_bStopped; --i)
        {
            CImage* image = list->GetImage(static_cast<unsigned long>(i));
            if (!image)
                continue;
            m_Owner->Checkpoint(kPassMiddle);
            const CString path = image->GetFilePath();
            m_pDrawing = image;
            if (!CImage::IsNavigatorPath(path))
            {
                DrawImage(*image);
                continue;
            }
            // A tile of the sibling map program: drawn by kind under the two settings.
            ORVA_NAV_TILE tile{};
            CImage::ParsePath(path, tile);
            if ((tile.nKind == 1 && m_Host.DrawAerialTiles()) || (tile.nKind == 2 && m_Host.DrawTopoTiles()))
                DrawImage(*image);
        }
        m_pDrawing = nullptr;
    }
    if (!m_bStopped)
    {
        m_Owner->Checkpoint(kPassEnd);
        // A cancel that came after the last read still cancels: nothing is reported.
        if (::WaitForSingleObject(m_hCancelEvent, 0) == WAIT_OBJECT_0)
            m_bStopped = true;
    }
    // The list, the images and the target are given back before the news goes out: the map that
    // receives it draws into the target at once.
    if (pass != 0)
        m_Owner->TakeBack();
    if (!m_bStopped)
    {
        m_nDrawnPass = pass;
        if (!m_bWait)
            if (HWND main = m_Host.GetMainWindow())
                ::PostMessage(main, WM_RASTER_PASS_DONE, static_cast<WPARAM>(pass), 0);
    }
    m_bBusy = false;
    if (pass != 0)
        m_nEndedPass = pass;
    // Every cancel asked for so far is answered: this wake saw it, or ended before its pass read
    // anything more.
    m_nCancelsSeen = m_nCancels.load();
    ::SetEvent(m_hDoneEvent);
    return true;
}

void CRasterThread::DrawImage(CImage& image)
{
    CAffine toMap;
    if (!image.IsShown() || !image.GetImageToMapAffine(toMap) || !m_pTarget)
        return;
    const CAffine toDevice = m_Transformer.GetAffine();
    const double columns = static_cast<double>(image.GetNumColumns());
    const double rows = static_cast<double>(image.GetNumRows());
    // The outer corners of the image: its device rectangle covers every pixel whole, so that the
    // steps below are exact (corners at columns - 1 and rows - 1 would draw every image one pixel
    // short of its extent).
    const double corners[4][2] = {{0, 0}, {columns, 0}, {0, rows}, {columns, rows}};
    double dx[4], dy[4];
    for (int i = 0; i < 4; ++i)
    {
        double mx = 0, my = 0;
        if (!toMap.ForwardTransform(corners[i][0], corners[i][1], mx, my) ||
            !toDevice.ForwardTransform(mx, my, dx[i], dy[i]))
            return;
    }
    const double left = std::min(dx[0], dx[1]);
    const double right = std::max(dx[0], dx[1]);
    const double top = std::min(dy[0], dy[3]);
    const double bottom = std::max(dy[0], dy[3]);

    CRect2D visible;
    const CRect2D imageRect(left, right, top, bottom);
    const CRect2D targetRect(m_rcTarget.left, m_rcTarget.right, m_rcTarget.top, m_rcTarget.bottom);
    if (!visible.Intersect(imageRect, targetRect))
        return;
    const double visibleWidth = visible.GetWidth();
    const double visibleHeight = visible.GetHeight();

    if (right - left > 0 && bottom - top > 0)
    {
        const double stepX = columns / (right - left);
        const double stepY = rows / (bottom - top);
        // The device pixels drawn are those whose centres lie on the image: a pixel cut by an edge
        // is the image's when more than half of it is (truncating the visible extent and its size
        // would leave the last row and column of pixels out, and draw the first one early).
        const int x = static_cast<int>(std::ceil(visible.GetMinX() - 0.5));
        const int y = static_cast<int>(std::ceil(visible.GetMinY() - 0.5));
        const int W = static_cast<int>(std::ceil(visible.GetMaxX() - 0.5)) - x;
        const int H = static_cast<int>(std::ceil(visible.GetMaxY() - 0.5)) - y;
        // The source position of the first pixel's left and top edges (up to half a step before
        // the image's first column or row when that pixel's centre is just inside it).
        const double firstColumn = (x - left) * stepX;
        const double firstRow = (y - top) * stepY;
        double sourceWidth = stepX * W;
        double sourceHeight = stepY * H;
        if (firstColumn + sourceWidth > columns)
            sourceWidth = columns - firstColumn;
        if (firstRow + sourceHeight > rows)
            sourceHeight = rows - firstRow;
        if (sourceWidth > 2.0 && sourceHeight > 2.0 && visibleWidth > 2.0 && visibleHeight > 2.0 && W > 0 &&
            H > 0)
        {
            CDC memory;
            if (!memory.CreateCompatibleDC(m_pTarget))
                memory.CreateCompatibleDC(nullptr);
            HBITMAP bitmap = image.CreateDIB(m_pTarget->GetSafeHdc(), static_cast<unsigned>(H),
                                             static_cast<unsigned>(W), true);
            if (bitmap)
            {
                HGDIOBJ old = memory.SelectObject(static_cast<HGDIOBJ>(bitmap));
                // Each bitmap pixel takes the image pixel under its centre: the window starts half a
                // step in. Reduced, that keeps the image's last column and row (sampling at the
                // pixels' left and top edges would never reach them); enlarged by whole factors it
                // picks the same pixels as before.
                const double halfX = stepX / 2;
                const double halfY = stepY / 2;
                image.ReadRectToDIB(bitmap, 0, 0, static_cast<unsigned>(H), static_cast<unsigned>(W),
                                    firstRow + halfY, firstColumn + halfX, sourceHeight - halfY,
                                    sourceWidth - halfX, stepX, stepY, m_hCancelEvent);
                if (!image.ThreadTerminated())
                    m_pTarget->BitBlt(x, y, W, H, &memory, 0, 0, SRCCOPY);
                memory.SelectObject(old);
                ::DeleteObject(bitmap);
            }
            memory.DeleteDC();
            if (image.ThreadTerminated())
                m_bStopped = true;
            return;
        }
    }
    // Too small to read: a 2 x 2 marker at the image's top-left device corner.
    CGdiObject* oldPen = m_pTarget->SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = m_pTarget->SelectStockObject(BLACK_BRUSH);
    m_pTarget->Rectangle(static_cast<int>(left - 1), static_cast<int>(top - 1), static_cast<int>(left + 1),
                         static_cast<int>(top + 1));
    if (oldPen)
        m_pTarget->SelectObject(oldPen);
    if (oldBrush)
        m_pTarget->SelectObject(oldBrush);
}
