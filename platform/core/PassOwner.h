// Worker passes and the objects they read: who may touch each object while a pass runs.
//
// The basemap's drawing thread and the raster thread read, during their passes, objects that the
// user-interface thread keeps and changes: the layer list, the layers with their elements, box
// queries, attribute tables and their files, label caches and fonts, the point symbols, the image
// list with its images' decoders and caches, and the off-screen pictures they draw into. None of
// these is locked for the pass. Each has one owner at a time instead, recorded by the CPassOwner
// of the worker that reads it:
//
// - From the moment its keeper hands the objects to the worker (the basemap when it starts its
//   drawing thread, the raster thread when a pass is asked for) until the worker has stopped
//   reading them, they belong to the worker's thread. No other thread may change them or use
//   their reading state (a layer's box query, an image's decoder and line caches); the
//   user-interface thread may only read what a pass never changes.
// - Otherwise they belong to the user-interface thread.
//
// The user-interface thread takes its objects back with a CPassPause, the one way to change what
// a pass reads while passes may run: it stops the running passes of the kinds it names, keeps new
// ones from starting until the last pause of that kind ends, and then lets the stopped workers go
// on (the basemap's thread starts again at the map's next paint; a map whose image pass was
// stopped is told to paint again). Where stopping is the wrong answer, the user-interface thread
// works on a copy of its own instead (Image Preview reads the image through a reader of its own).
//
// Built with ORVA_PASS_CHECKS (test builds), an object used against this rule stops the program
// with a message that names the object and both threads: the objects' entry points call
// CheckPassUse. The record adds no synchronisation of its own (its atomics are relaxed), so that
// the thread sanitizer still sees every access that only the rule orders.
//
// Tests hold a pass at a checkpoint of the worker (HoldAt) to act while it surely runs; a stop on
// its way lets a held pass go, so that a pause never waits for a test's release.
#pragma once

#include "core/WinTypes.h"

#include <atomic>
#include <functional>

// The kinds of worker passes a pause names.
enum : unsigned
{
    kBasemapPasses = 1, // the basemap's drawing thread
    kImagePasses = 2,   // the raster thread that draws the background images
    kAllPasses = 3
};

// Points of a pass where a test can hold it.
enum PassPoint : int
{
    kPassMiddle = 1, // before each element or image row
    kPassEnd = 2     // after the last one, before the pass reports that it is done
};

class CPassOwner
{
public:
    // name: the worker, as messages name it; kind: one of the kinds above.
    CPassOwner(const char* name, unsigned kind);
    ~CPassOwner();
    CPassOwner(const CPassOwner&) = delete;
    CPassOwner& operator=(const CPassOwner&) = delete;

    const char* GetName() const { return m_Name; }
    unsigned GetKind() const { return m_Kind; }

    // The worker's keeper, on the user-interface thread: how a pause stops the worker's passes
    // (returning once the worker has stopped reading) and lets them go on. Retire before the
    // worker goes: pauses no longer reach it.
    void Enlist(std::function<void()> stop, std::function<void()> resume);
    void Retire();

    // The objects belong to the worker's thread from now on (a pass may run).
    void Hand(DWORD workerThread);
    // The worker has stopped reading them: they are their keeper's again.
    void TakeBack();
    // The worker's thread while the objects are handed to it, else 0.
    DWORD GetWorkerThread() const { return m_Worker.load(std::memory_order_relaxed); }
    // True when the objects belong to a worker thread other than the calling one.
    bool IsOwnedElsewhere() const;

    // A stop is on its way (before the keeper signals the worker): a held pass lets go.
    void StopComing();
    // On the worker's thread: a point of the pass where a test may hold it.
    void Checkpoint(PassPoint point)
    {
        if (m_HoldAt.load(std::memory_order_relaxed) == point)
            Hold(point);
    }

    // Tests: the next pass of the worker that reaches a checkpoint of this kind waits there until
    // Release or a stop; IsHeld tells that it waits.
    void HoldAt(PassPoint point);
    bool IsHeld() const { return m_Held.load(std::memory_order_relaxed); }
    void Release();

private:
    friend class CPassPause;
    void Hold(PassPoint point);

    const char* m_Name;
    unsigned m_Kind;
    std::atomic<DWORD> m_Worker{0};
    std::atomic<int> m_HoldAt{0};
    std::atomic<bool> m_Held{false};
    std::atomic<bool> m_Stopping{false};
    std::atomic<unsigned> m_Releases{0};
    std::function<void()> m_Stop;
    std::function<void()> m_Resume;
    bool m_Enlisted = false;
};

// True in builds that check the rule (ORVA_PASS_CHECKS).
extern const bool g_PassChecks;
// Reports the use of an object by the calling thread while the owner's worker thread holds it:
// in builds with the checks the message goes to stderr and the program stops.
void ReportPassUse(const CPassOwner& owner, const char* what);
inline void CheckPassUse(const CPassOwner* owner, const char* what)
{
    if (g_PassChecks && owner && owner->IsOwnedElsewhere())
        ReportPassUse(*owner, what);
}
// The same for objects that every worker of these kinds reads (the point symbols, the settings the
// passes read).
void CheckPassUse(unsigned kinds, const char* what);

// While it lives, no pass of the kinds it names runs: the running ones were stopped when it was
// made (outside every other pause of the same kind), and none starts until the last pause of its
// kind ends. Made and ended on the user-interface thread.
class CPassPause
{
public:
    explicit CPassPause(unsigned kinds = kAllPasses);
    ~CPassPause();
    CPassPause(const CPassPause&) = delete;
    CPassPause& operator=(const CPassPause&) = delete;

    // True while a pause of this kind lives: a worker's keeper starts no pass then.
    static bool IsPaused(unsigned kind);

private:
    unsigned m_Kinds;
};
