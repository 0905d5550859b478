// The raster rendering thread: draws the shown background images of the application's image list
// into a device context handed over by the map control, on a worker thread of its own, from the
// last image to the first (so the first lies on top). Every pass has a number. A pass that draws
// all its images posts WM_APP+103 with its number to the main window; a cancelled pass posts
// nothing (a cancel that comes after the last image still counts), and only acknowledges through
// the done event. The map that asked for a pass composes its picture only when the message names
// that pass and GetPassOutcome says it ended whole: a message of a pass that a pan cancelled, or
// that another map asked for, is ignored.
//
// The worker reads the image list, its images' decoders and caches, and the target while a pass
// runs: they are the worker's from the request until the pass ends (core/PassOwner.h, checked in
// test builds). Every change of the list or of an image's display parameters therefore goes
// through ChangeImages, a pause of the image passes, which cancels the running pass first and makes
// the change while the worker is parked; when the last pause ends, the map whose pass it cancelled
// is told (the same message) to paint again. A window that shows an image itself reads it through
// a reader of its own.
//
// A reader's message raised on the worker (the JPEG library's, for a damaged tile or stream) is
// brought to the thread that asked for the passes and shown there, once for each image until the
// image list changes: every pass reads the same damaged data again.
#pragma once

#include "core/MessageWindow.h"
#include "core/PassOwner.h"
#include "core/WinTypes.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Rect.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CDC;
class CImage;
class CImageSequence;
class CWinThread;

// The message about a pass posted to the main window: its number in the first parameter, the
// second 0. Posted when the pass has drawn all its images, and when a pause stopped it on its way.
// Number 0 (no pass has it) says that a pause refused a pass: a map composed without its images
// then asks again.
constexpr UINT WM_RASTER_PASS_DONE = 0x8000 + 103;
constexpr int kRefusedPassNotice = 0;

// What became of a pass (GetPassOutcome).
enum RasterPassOutcome
{
    RASTER_PASS_NONE = 0,       // still running, cancelled, or followed by another pass
    RASTER_PASS_DRAWN = 1,      // it drew all its images: the target holds them
    RASTER_PASS_INTERRUPTED = 2 // a pause stopped it: the map that asked for it paints again
};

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
    // nothing is posted. False when the events or the thread cannot be created, or while a pause
    // of the image passes lives.
    bool Request(CDC* target, const CTransformer& transformer, const CRect& targetRect, bool wait);
    // The number of the last pass asked for (0 before any).
    int GetLastPass() const { return m_nPass; }
    // What became of a pass (user-interface thread).
    RasterPassOutcome GetPassOutcome(int pass) const;
    // Stops the running pass and returns when the worker has acknowledged.
    void Cancel();
    // Cancels the pass in flight when it draws into this target, which is about to go.
    void CancelTarget(const CDC* target);
    // True while a pass draws into target (from its request until the worker has ended it).
    bool IsDrawingInto(const CDC* target) const
    {
        return target && target == m_pTarget && m_Owner->GetWorkerThread() != 0;
    }
    // The caller is about to draw into target: a pass still drawing into it breaks the owner rule.
    void CheckTargetFree(const CDC* target) const;
    bool IsBusy() const { return m_bBusy.load(); }
    // The record of who owns the list, its images and the target (tests hold a pass through it).
    CPassOwner& PassOwner() { return *m_Owner; }

    // The one way to change the image list or its images (add, remove, reorder, display
    // parameters): a pause of the image passes (it cancels the running pass), in which
    // change(list) runs while the worker is parked. No pass starts while the change runs, not
    // even from a message loop that the change enters (a reader's message box repaints the map):
    // such a request is refused and the map is drawn without its images until the change ends,
    // when the main window is told (kRefusedPassNotice).
    template <class Change> decltype(auto) ChangeImages(Change&& change)
    {
        CPassPause pause(kImagePasses);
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
    // What a pause does: cancels the pass in flight (remembering it), and once the last pause
    // ends tells the main window about it, and about a request the pause refused.
    void PauseForChange();
    void ResumeAfterChange();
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
    // The owner record of the list, its images and the target, shared with the images.
    std::shared_ptr<CPassOwner> m_Owner;
    // Pass numbers: the last asked for, the last cancelled on its way and the one a pause stopped
    // (user-interface thread), and the last that drew all its images (written by the worker).
    int m_nPass = 0;
    int m_nCancelledPass = 0;
    int m_nInterruptedPass = 0;
    bool m_bTellInterrupted = false;
    // A request came while a pause lived (its map drew without the images).
    bool m_bRefusedInPause = false;
    std::atomic<int> m_nDrawnPass{0};
    // The pass a start wake ended last (worker), and cancels asked for and answered.
    std::atomic<int> m_nEndedPass{0};
    std::atomic<unsigned> m_nCancels{0};
    std::atomic<unsigned> m_nCancelsSeen{0};
    // The image the worker is drawing (worker only), the images that have reported a message
    // since the list last changed and the texts waiting to be shown, under the lock.
    const CImage* m_pDrawing = nullptr;
    std::mutex m_MessageLock;
    std::vector<const CImage*> m_Reporting;
    std::vector<std::string> m_Messages;
    // Receives the worker's notice that messages wait; belongs to the requesting thread.
    CMessageWindow m_Relay;
};
