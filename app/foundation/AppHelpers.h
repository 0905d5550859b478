// Reaching the open document, its view and map control from anywhere; the document's recent and
// open feature lists; free memory; running another program and waiting for it; keeping the user
// interface alive in long loops (message pumping, a Cancel button over the screen, a key event
// that keeps the device awake); and the memory of basemap objects, allocated from per-layer heaps.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <cstddef>
#include <list>

class CDocument;
class CView;
class CWnd;
class CButton;
class CUdfFeatureRecord;

CDocument* GetActiveDoc();
CView* GetActiveView();
CWnd* GetActiveMapControl();

// Puts the feature at the head of the document's recent features (at most 20 names, each once)
// and returns its feature definition, or null (no document, or no definition of that name: the
// list is then unchanged).
void* AddRecentRecordByType(CUdfFeatureRecord* record);
// Makes an open line or area feature the one that logging continues (a point feature changes
// nothing).
void SetLastLoggedRecord(CUdfFeatureRecord* record);
// The list steps of the two operations above, on the document's lists.
void PushRecentFeature(std::list<CUdfFeatureRecord*>& recent, CUdfFeatureRecord* record);
void PushOpenFeature(std::list<CUdfFeatureRecord*>& open, CUdfFeatureRecord* record);

DWORD GetFreeMemoryKB();
// The available memory (GetFreeMemoryKB) below which the program warns that memory is low: a
// thirty-second of the host's memory, and never under 64 MB. Linux reclaims caches, swaps and at
// last ends a process well before the available figure nears zero, so the warning must come
// while there is still room to save and close.
DWORD LowMemoryWarningKB();

// Basemap object memory. The current heap is the layer heap new objects come from (none: the
// process's local heap); every block goes back to the heap it came from, whatever heap is current
// when it is freed.
void SetBasemapCurrentHeap(HANDLE heap);
HANDLE GetBasemapCurrentHeap();
// The heap the next freed basemap object goes to, as the object destructor sets it; kept for the
// callers that set it, as blocks are always freed into their own heap.
void SetBasemapFreeHeap(HANDLE heap);
HANDLE GetBasemapFreeHeap();
void* MemAlloc(size_t size);
void MemFree(void* block);

// The base class of basemap elements: allocated from the heap that is current when they are made,
// freed into the heap they came from.
class CBasemapHeapObject
{
public:
    CBasemapHeapObject();
    virtual ~CBasemapHeapObject();
    static void* operator new(size_t size);
    static void operator delete(void* block);
    HANDLE m_hHeap; // the heap that was current at construction
};

// Opens the document or program with the shell's "open" (an argument vector, never a command
// line through a shell) and waits until the program that was started ends. True when the shell
// accepted the request.
// documentOnly: the file is opened with its type's program even when it could be run itself.
bool RunAndWait(const CString& path, bool documentOnly = false);

// Dispatches every waiting message of the thread, then returns.
void PumpMessages();
// Dispatches the paints waiting in the thread's queue (each window once at most), and nothing else.
void DispatchWaitingPaints();
// Lets the framework's pump handle messages while any are waiting.
void PumpIdleMessages();
// A silent key-up that resets the device's idle timer.
void SendIdleKeyEvent();

// The Cancel button over the top dialog (or the active map control): id 49999, 220 x 50 pixels
// around the parent's centre. False when there is no parent or the button cannot be made. The
// waiting paints are dispatched first, no other message: the caller is in the middle of a load.
bool CreateCancelButton(CButton& button);
// Shows "label (n%)" on the button (unless the label is empty) and takes one tap waiting for the
// parent; false when it hit the button (the user cancelled).
bool PollCancelButton(CButton& button, const CString& label, int percent);
// The floating Cancel button of long loads: ShowCancelButton creates and shows it (as
// CreateCancelButton) and watches it for taps, so that a tap the button itself receives counts
// as well as one still waiting for the window beneath. UpdateCancelButton shows "text (n%)" (unless
// the text is empty) and answers false once the user tapped the button.
bool ShowCancelButton(CButton& button);
bool UpdateCancelButton(CButton& button, const CString& text, int percent);
