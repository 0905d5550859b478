// The raster rendering thread: draws the shown background images of the application's image list
// into a device context handed over by the map control, on a worker thread of its own, from the
// last image to the first (so the first lies on top). A pass that ends normally posts
// WM_APP+103 to the main window; a cancelled pass only acknowledges through the done event.
//
// The worker reads the image list and its images while a pass runs. Every change of the list or
// of an image's display parameters therefore goes through ChangeImages, which cancels the running
// pass first and makes the change while the worker is parked.
//
// A reader's message raised on the worker (the JPEG library's, for a damaged tile or stream) is
// brought to the thread that asked for the passes and shown there, once for each image until the
// image list changes: every pass reads the same damaged data again.
#pragma once

#include "core/MessageWindow.h"
#include "core/WinTypes.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Rect.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDC;
class CImage;
class CImageSequence;
class CWinThread;

// The message a finished pass posts to the main window (both parameters 0).
constexpr UINT WM_RASTER_PASS_DONE = 0x8000 + 103;

// What the raster thread needs of the application: its image list, the two navigator tile
// settings ("OrvaNavTilesAerial", "OrvaNavTilesTopo") and its main window. The settings are read
// by the worker, so a host keeps them where a read from another thread is safe.
class IRasterThreadHost
{
public:
    virtual ~IRasterThreadHost() = default;
    virtual CImageSequence& GetImageList() = 0;
    virtual bool DrawAerialTiles() const = 0;
    virtual bool DrawTopoTiles() const = 0;
    // The main window, or null when the program has none.
    virtual HWND GetMainWindow() const = 0;
};

class CRasterThread
{
public:
    explicit CRasterThread(IRasterThreadHost& host);
    CRasterThread(const CRasterThread&) = delete;
    CRasterThread& operator=(const CRasterThread&) = delete;
    // Cancels a pass in flight, ends and joins the worker, then closes the events.
    ~CRasterThread();

    // Cancels any pass and starts a new one into target (which must stay valid and undrawn by the
    // caller until the pass ends or is cancelled); with wait, returns when the pass has ended and
    // nothing is posted. False when the events or the thread cannot be created, or while the
    // image list is being changed.
    bool Request(CDC* target, const CTransformer& transformer, const CRect& targetRect, bool wait);
    // Stops the running pass and returns when the worker has acknowledged.
    void Cancel();
    // Cancels the pass in flight when it draws into this target, which is about to go.
    void CancelTarget(const CDC* target);
    bool IsBusy() const { return m_bBusy.load(); }

    // The one way to change the image list or its images (add, remove, reorder, display
    // parameters): cancels the running pass, then runs change(list) while the worker is parked.
    // No pass starts while the change runs, not even from a message loop that the change enters
    // (a reader's message box repaints the map): such a request is refused and the map is drawn
    // without its images until the next one.
    template <class Change> decltype(auto) ChangeImages(Change&& change)
    {
        struct Hold
        {
            int& count;
            explicit Hold(int& n) : count(++n) {}
            ~Hold() { --count; }
        } hold(m_nChanging);
        Cancel();
        ForgetReportingImages();
        return std::forward<Change>(change)(ImageList());
    }

private:
    friend struct CRasterThreadProbe; // tests drive single wakes on their own thread

    static UINT RasterThreadProc(LPVOID param);
    // One wake of the worker: waits for the cancel or the start event and serves it; false when
    // the object is being destroyed.
    bool ServeOneWake();
    bool StartThread();
    void ResetEvents();
    void Run();
    void DrawImage(CImage& image);
    void CloseEvents();
    CImageSequence& ImageList();
    // The worker's message sink: queues the text for the requesting thread, unless the image
    // being drawn has already reported one.
    static void RelayMessage(void* context, const char* text);
    // On the requesting thread: shows the queued messages.
    void ShowRelayedMessages();
    void ForgetReportingImages();

    IRasterThreadHost& m_Host;
    HANDLE m_hStartEvent = nullptr;
    HANDLE m_hCancelEvent = nullptr;
    HANDLE m_hDoneEvent = nullptr;
    CDC* m_pTarget = nullptr;
    CTransformer m_Transformer;
    CRect m_rcTarget;
    std::atomic<bool> m_bStopped{false};
    std::atomic<bool> m_bWait{false};
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bQuit{false};
    CWinThread* m_pThread = nullptr;
    // Changes of the image list under way (main thread only).
    int m_nChanging = 0;
    // The image the worker is drawing (worker only), the images that have reported a message
    // since the list last changed and the texts waiting to be shown, under the lock.
    const CImage* m_pDrawing = nullptr;
    std::mutex m_MessageLock;
    std::vector<const CImage*> m_Reporting;
    std::vector<std::string> m_Messages;
    // Receives the worker's notice that messages wait; belongs to the requesting thread.
    CMessageWindow m_Relay;
};
