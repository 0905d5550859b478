/*
 * Records which worker thread owns the objects its passes read, and stops and resumes those
 * passes. Enlist lists an owner with its two actions under g_Lock; the first CPassPause of a kind
 * runs the stop actions and the last one to end runs the resume actions. Hand and TakeBack set the
 * owning thread, which IsOwnedElsewhere compares with the caller. Hold parks a worker at a
 * checkpoint until Release or StopComing.
 */
#include "core/PassOwner.h"

#include "core/Thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#ifdef ORVA_PASS_CHECKS
const bool g_PassChecks = true;
#else
const bool g_PassChecks = false;
#endif

// The sanitizers' stack printer, when the program runs under one.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace
{
// The enlisted owners, and how many pauses of each kind live.
std::mutex g_Lock;
std::vector<CPassOwner*> g_Enlisted;
std::atomic<int> g_Pauses[2] = {0, 0};

// Takes a single kind: kAllPasses (3) would give index 0, the basemap's count, which is why the
// pauses go through the kinds one by one.
int KindIndex(unsigned kind)
{
    return kind == kImagePasses ? 1 : 0;
}

// The owners of a kind, taken under the lock; their actions run outside it (an action waits for
// a worker that may check the rule meanwhile).
std::vector<CPassOwner*> EnlistedOfKind(unsigned kind)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    std::vector<CPassOwner*> owners;
    for (CPassOwner* owner : g_Enlisted)
        if (owner->GetKind() & kind)
            owners.push_back(owner);
    return owners;
}

// An action run for one owner may retire another that is still in the copied list. Only the
// address is compared, so the check does not read an owner that is gone.
bool StillEnlisted(const CPassOwner* owner)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return std::find(g_Enlisted.begin(), g_Enlisted.end(), owner) != g_Enlisted.end();
}
} // namespace

CPassOwner::CPassOwner(const char* name, unsigned kind) : m_Name(name), m_Kind(kind) {}

CPassOwner::~CPassOwner()
{
    Retire();
}

void CPassOwner::Enlist(std::function<void()> stop, std::function<void()> resume)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    m_Stop = std::move(stop);
    m_Resume = std::move(resume);
    // Enlisting again replaces the actions but adds no second entry, which would make a pause run
    // them twice.
    if (!m_Enlisted)
        g_Enlisted.push_back(this);
    m_Enlisted = true;
}

void CPassOwner::Retire()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Enlisted.erase(std::remove(g_Enlisted.begin(), g_Enlisted.end(), this), g_Enlisted.end());
    m_Enlisted = false;
    m_Stop = nullptr;
    m_Resume = nullptr;
}

void CPassOwner::Hand(DWORD workerThread)
{
    // Clears the stop of the previous pass, which would otherwise end every later hold at once.
    m_Stopping.store(false, std::memory_order_relaxed);
    m_Worker.store(workerThread, std::memory_order_relaxed);
}

void CPassOwner::TakeBack()
{
    m_Worker.store(0, std::memory_order_relaxed);
}

bool CPassOwner::IsOwnedElsewhere() const
{
    const DWORD worker = m_Worker.load(std::memory_order_relaxed);
    return worker != 0 && worker != ::GetCurrentThreadId();
}

void CPassOwner::StopComing()
{
    m_Stopping.store(true, std::memory_order_relaxed);
}

void CPassOwner::HoldAt(PassPoint point)
{
    m_HoldAt.store(point, std::memory_order_relaxed);
}

void CPassOwner::Release()
{
    // Disarms a hold not reached yet; raising the count frees one already waiting.
    m_HoldAt.store(0, std::memory_order_relaxed);
    m_Releases.fetch_add(1, std::memory_order_relaxed);
}

void CPassOwner::Hold(PassPoint point)
{
    // Only the worker's own pass waits (the keeper's thread may pass the same points), and only
    // once for each HoldAt.
    if (m_Worker.load(std::memory_order_relaxed) != ::GetCurrentThreadId())
        return;
    int armed = point;
    if (!m_HoldAt.compare_exchange_strong(armed, 0, std::memory_order_relaxed))
        return;
    // The wait ends when the count differs from this value: with 4 read here, a Release makes it
    // 5.
    const unsigned releases = m_Releases.load(std::memory_order_relaxed);
    m_Held.store(true, std::memory_order_relaxed);
    while (m_Releases.load(std::memory_order_relaxed) == releases &&
           !m_Stopping.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_Held.store(false, std::memory_order_relaxed);
}

void ReportPassUse(const CPassOwner& owner, const char* what)
{
    if (!g_PassChecks)
        return;
    std::fprintf(stderr,
                 "Pass owner rule broken: %s used by thread %u while the %s thread (%u) owns it during its "
                 "pass; a CPassPause must stop the pass first\n",
                 what, static_cast<unsigned>(::GetCurrentThreadId()), owner.GetName(),
                 static_cast<unsigned>(owner.GetWorkerThread()));
    // The weak symbol has a null address when no sanitizer provides it.
    if (__sanitizer_print_stack_trace)
        __sanitizer_print_stack_trace();
    std::fflush(stderr);
    std::abort();
}

void CheckPassUse(unsigned kinds, const char* what)
{
    if (!g_PassChecks)
        return;
    for (CPassOwner* owner : EnlistedOfKind(kinds))
        if (owner->IsOwnedElsewhere())
            ReportPassUse(*owner, what);
}

CPassPause::CPassPause(unsigned kinds) : m_Kinds(kinds)
{
    for (unsigned kind : {kBasemapPasses, kImagePasses})
    {
        // fetch_add returns the count before the change, so with two nested pauses the outer one
        // (0 to 1) stops the workers and the inner one (1 to 2) only counts. The count rises
        // before the stops run, so IsPaused is already true meanwhile.
        if (!(m_Kinds & kind) || g_Pauses[KindIndex(kind)].fetch_add(1) != 0)
            continue;
        for (CPassOwner* owner : EnlistedOfKind(kind))
            if (StillEnlisted(owner) && owner->m_Stop)
                owner->m_Stop();
    }
}

CPassPause::~CPassPause()
{
    for (unsigned kind : {kBasemapPasses, kImagePasses})
    {
        // The count falls before the resume actions run, so IsPaused no longer blocks them on this
        // pause's account.
        if (!(m_Kinds & kind) || g_Pauses[KindIndex(kind)].fetch_sub(1) != 1)
            continue;
        // The list is taken afresh, so an owner enlisted during the pause gets a resume without an
        // earlier stop.
        for (CPassOwner* owner : EnlistedOfKind(kind))
            if (StillEnlisted(owner) && owner->m_Resume)
                owner->m_Resume();
    }
}

bool CPassPause::IsPaused(unsigned kind)
{
    return g_Pauses[KindIndex(kind)].load() > 0;
}
