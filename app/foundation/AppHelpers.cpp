/*
 * Finds the active document and windows through the main frame, keeps the feature lists in order,
 * measures memory, serves basemap objects from a switchable heap, and keeps long loops responsive.
 * The two heap handles are process-wide, so a caller names the current heap before it creates
 * basemap objects. For a cancellable load, ShowCancelButton comes first and hooks the button's
 * window procedure; UpdateCancelButton is then called repeatedly and combines taps still queued
 * with those the hook has recorded. The hook's two tables are shared under one lock.
 */
#include "foundation/AppHelpers.h"

#include "core/Collections.h"
#include "core/Heap.h"
#include "core/KernelObject.h"
#include "core/Messages.h"
#include "core/Sync.h"
#include "foundation/FoundationServices.h"
#include "project/CUdfFeatureRecord.h"
#include "ui/Controls.h"
#include "ui/DocView.h"
#include "ui/Process.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

namespace
{
// Atomic because any thread may allocate; the handles are only remembered here, never created or
// destroyed.
std::atomic<HANDLE> g_currentHeap{nullptr};
std::atomic<HANDLE> g_freeHeap{nullptr};

const UINT kCancelButtonId = 49999;
const size_t kMaxRecentFeatures = 20;

CFrameWnd* MainFrame()
{
    // The cast gives null for a missing main window as well as for one that is not a frame, and
    // the getters below pass that null on.
    return dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
}
} // namespace

CDocument* GetActiveDoc()
{
    CFrameWnd* frame = MainFrame();
    return frame ? frame->GetActiveDocument() : nullptr;
}

CView* GetActiveView()
{
    CFrameWnd* frame = MainFrame();
    return frame ? frame->GetActiveView() : nullptr;
}

CWnd* GetActiveMapControl()
{
    CDocument* doc = GetActiveDoc();
    if (!doc)
        return nullptr;
    // Takes the document's first view, which need not be the active one.
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    return view ? FoundationServices().GetMapControl(view) : nullptr;
}

void PushRecentFeature(std::list<CUdfFeatureRecord*>& recent, CUdfFeatureRecord* record)
{
    // Entries match by name, so a new record replaces an older one of the same name. The record
    // must not be null, though null entries in the list are tolerated.
    const auto same = std::find_if(recent.begin(), recent.end(),
                                   [&](const CUdfFeatureRecord* entry)
                                   { return entry && entry->m_strName == record->m_strName; });
    if (same != recent.end())
        recent.erase(same);
    recent.push_front(record);
    // One record is added per call, so one removal restores the limit: 20 entries plus a new name
    // make 21, and the oldest drops off. Only the pointer leaves the list; the record is not
    // deleted.
    if (recent.size() > kMaxRecentFeatures)
        recent.pop_back();
}

void PushOpenFeature(std::list<CUdfFeatureRecord*>& open, CUdfFeatureRecord* record)
{
    // Matches by id, not by name as the recent list does, so several open features of the same
    // name can stand side by side. This list has no length limit.
    const auto same = std::find_if(open.begin(), open.end(),
                                   [&](const CUdfFeatureRecord* entry)
                                   { return entry && entry->GetId() == record->GetId(); });
    if (same != open.end())
        open.erase(same);
    open.push_front(record);
}

void* AddRecentRecordByType(CUdfFeatureRecord* record)
{
    CDocument* doc = GetActiveDoc();
    if (!doc || !record)
        return nullptr;
    CFoundationServices& services = FoundationServices();
    void* type = services.LookupFeatureType(doc, record->m_strName);
    if (!type)
        return nullptr;
    // A document without a recent list still gets its definition returned.
    if (std::list<CUdfFeatureRecord*>* recent = services.GetRecentFeatures(doc))
        PushRecentFeature(*recent, record);
    return type;
}

void SetLastLoggedRecord(CUdfFeatureRecord* record)
{
    CDocument* doc = GetActiveDoc();
    if (!doc || !record || record->m_nKind == UDF_KIND_POINT)
        return;
    CFoundationServices& services = FoundationServices();
    if (std::list<CUdfFeatureRecord*>* open = services.GetOpenFeatures(doc))
        PushOpenFeature(*open, record);
    services.SetLogTarget(doc, record, 2);
}

DWORD GetFreeMemoryKB()
{
    // The 64-bit figures: the 32-bit ones stop at 4 GB, which a desktop host always exceeds.
    MEMORYSTATUSEX status{};
    // The call fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof status;
    // A failed query counts as 0 KB, which is below whatever LowMemoryWarningKB returns.
    if (!GlobalMemoryStatusEx(&status))
        return 0;
    const ULONGLONG kb = status.ullAvailPhys / 1024;
    // Clamped, because a plain cast would wrap: 4 TB is 2^32 KB and would come out as 0.
    return kb >= 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(kb);
}

DWORD LowMemoryWarningKB()
{
    constexpr ULONGLONG kFloorKb = 64 * 1024;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return static_cast<DWORD>(kFloorKb);
    // With 8 GB, 8388608 KB / 32 gives 262144 KB, or 256 MB. With 1 GB the share is 32768 KB, so
    // the floor of 65536 KB applies; the two meet at 2 GB.
    return static_cast<DWORD>(
        std::min<ULONGLONG>(std::max(kFloorKb, status.ullTotalPhys / 1024 / 32), 0xFFFFFFFFull));
}

void SetBasemapCurrentHeap(HANDLE heap)
{
    g_currentHeap = heap;
}

HANDLE GetBasemapCurrentHeap()
{
    return g_currentHeap;
}

void SetBasemapFreeHeap(HANDLE heap)
{
    g_freeHeap = heap;
}

HANDLE GetBasemapFreeHeap()
{
    return g_freeHeap;
}

void* MemAlloc(size_t size)
{
    // Read once, so that the test and the allocation use the same handle even if another thread
    // switches heaps in between.
    const HANDLE heap = g_currentHeap;
    if (heap)
        return HeapAlloc(heap, 0, size);
    return LocalAlloc(LMEM_FIXED, size);
}

void MemFree(void* block)
{
    if (!block)
        return;
    // Every block remembers its heap: LocalFree returns a block of a private heap to that heap,
    // so a block never lands in whichever heap was named last.
    LocalFree(block);
}

// The memory was taken by operator new before this runs, so the heap must not be switched between
// the two if m_hHeap is to name the block's own heap.
CBasemapHeapObject::CBasemapHeapObject() : m_hHeap(g_currentHeap) {}

CBasemapHeapObject::~CBasemapHeapObject()
{
    // Runs before operator delete, but MemFree does not consult this value.
    g_freeHeap = m_hHeap;
}

void* CBasemapHeapObject::operator new(size_t size)
{
    void* block = MemAlloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void CBasemapHeapObject::operator delete(void* block)
{
    MemFree(block);
}

bool RunAndWait(const CString& path, bool documentOnly)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // Without SEE_MASK_NOCLOSEPROCESS no process handle comes back, and there would be nothing to
    // wait for.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | (documentOnly ? SEE_MASK_DOCUMENT_ONLY : 0);
    info.lpVerb = L"open";
    info.lpFile = path;
    info.nShow = 5; // shown
    if (!ShellExecuteEx(&info))
        return false;
    // The shell can succeed without starting a process, for instance when a running program takes
    // the document; the function then returns true at once.
    if (info.hProcess)
    {
        // Blocks the calling thread without dispatching its messages until the program ends.
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
    }
    return true;
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            // Left for the outer message loop, which ends the program.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessage(&msg);
    }
}

void DispatchWaitingPaints()
{
    // A window whose paint leaves it invalid would be offered again and again: each is painted
    // once at most.
    std::set<HWND> painted;
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE))
    {
        if (!painted.insert(msg.hwnd).second)
            break;
        DispatchMessage(&msg);
    }
}

void PumpIdleMessages()
{
    MSG msg;
    // The message is only looked at, since AfxPumpMessage fetches it itself. The check keeps that
    // call from blocking on an empty queue.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
    {
        if (!AfxPumpMessage())
            return; // WM_QUIT, put back for the outer loop
    }
}

void SendIdleKeyEvent()
{
    keybd_event(0x73, 0, KEYEVENTF_KEYUP | KEYEVENTF_SILENT, 0);
}

bool CreateCancelButton(CButton& button)
{
    CWnd* parent = FoundationServices().GetTopDialog();
    if (!parent)
        parent = GetActiveMapControl();
    // The screen catches up before the button is drawn over it: the paints waiting are dispatched,
    // and nothing else. The caller is in the middle of its work (a layer half loaded); a timer, a
    // tap or a resident script's handler run here could take away what it works on.
    DispatchWaitingPaints();
    if (!parent || !parent->GetSafeHwnd())
        return false;
    RECT r{};
    parent->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    // The rectangle is in the parent's client coordinates by now. For 0,0 to 800,480 the centre is
    // 400,240 and the button spans 290,215 to 510,265.
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    const RECT rect{cx - 110, cy - 25, cx + 110, cy + 25};
    if (!button.Create(L"Cancel", WS_VISIBLE, rect, parent, kCancelButtonId))
        return false;
    ::SetWindowPos(button.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (CFont* font = FoundationServices().GetAppFont())
        button.SetFont(font);
    parent->RedrawWindow();
    // A disabled parent would keep mouse input from its child windows, the button included.
    parent->EnableWindow(TRUE);
    return true;
}

bool PollCancelButton(CButton& button, const CString& label, int percent)
{
    // No button means nothing to cancel, so the caller carries on.
    if (!button.GetSafeHwnd())
        return true;
    if (!label.IsEmpty())
    {
        CString text;
        text.Format(L"%s (%d%%)", label.GetString(), percent);
        button.SetWindowText(text);
        // Painted at once, as the caller's loop may not dispatch a paint message for some time.
        button.RedrawWindow();
    }
    const HWND parent = ::GetParent(button.GetSafeHwnd());
    MSG msg;
    // The range covers just button down and button up. One message is taken per call, and a tap
    // that misses the button is used up too.
    if (parent && PeekMessage(&msg, parent, WM_LBUTTONDOWN, WM_LBUTTONUP, PM_REMOVE))
    {
        // The words are signed: 0xFFFE means -2, not 65534, for a point left of or above the
        // client area.
        POINT pt{static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam))};
        ::ClientToScreen(parent, &pt);
        RECT r{};
        ::GetWindowRect(button.GetSafeHwnd(), &r);
        if (PtInRect(&r, pt))
            return false;
    }
    return true;
}

namespace
{
// Buttons shown by ShowCancelButton with their original window procedure, and those tapped.
std::mutex g_cancelLock;
// An entry lasts from ShowCancelButton until the window's WM_NCDESTROY.
std::map<HWND, WNDPROC> g_cancelProcs;
std::set<HWND> g_cancelTapped;

LRESULT CancelButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC original = nullptr;
    {
        // The lock is released before the original procedure is called, because that procedure can
        // send messages that re-enter this one and the mutex is not recursive.
        std::lock_guard<std::mutex> lock(g_cancelLock);
        auto it = g_cancelProcs.find(hwnd);
        if (it != g_cancelProcs.end())
            original = it->second;
        if (message == WM_LBUTTONDOWN)
            g_cancelTapped.insert(hwnd);
    }
    const LRESULT result = original ? CallWindowProc(original, hwnd, message, wParam, lParam)
                                    : ::DefWindowProc(hwnd, message, wParam, lParam);
    // Cleaned up after the original procedure has seen its last message; a stale entry could
    // otherwise be applied to a later window given the same handle.
    if (message == WM_NCDESTROY)
    {
        std::lock_guard<std::mutex> lock(g_cancelLock);
        g_cancelProcs.erase(hwnd);
        g_cancelTapped.erase(hwnd);
    }
    return result;
}
} // namespace

bool ShowCancelButton(CButton& button)
{
    if (!CreateCancelButton(button))
        return false;
    const HWND hwnd = button.GetSafeHwnd();
    // Held across the hooking, so that the new procedure cannot look up the original before it is
    // stored.
    std::lock_guard<std::mutex> lock(g_cancelLock);
    g_cancelTapped.erase(hwnd);
    auto original = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CancelButtonProc)));
    // Storing CancelButtonProc as its own original would make it call itself without end.
    if (original && original != &CancelButtonProc)
        g_cancelProcs[hwnd] = original;
    return true;
}

bool UpdateCancelButton(CButton& button, const CString& text, int percent)
{
    if (!PollCancelButton(button, text, percent))
        return false;
    const HWND hwnd = button.GetSafeHwnd();
    if (!hwnd)
        return true;
    // A tap still queued for the button itself, then one it has already received.
    MSG msg;
    if (PeekMessage(&msg, hwnd, WM_LBUTTONDOWN, WM_LBUTTONUP, PM_REMOVE))
        return false;
    std::lock_guard<std::mutex> lock(g_cancelLock);
    // Erasing reads and clears the mark in one step, so a recorded tap is reported once.
    return g_cancelTapped.erase(hwnd) == 0;
}
