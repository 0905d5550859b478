#include "foundation/CLongOperationProgress.h"

#include "foundation/CProgressDlg.h"

#include <algorithm>
#include <atomic>

namespace
{
std::atomic<long long> g_showAfterMs{1000};
// How often the clock is read, in calls of Step, while the dialog waits for its time.
constexpr unsigned kStride = 64;
// How often the dialog's messages are let through once it shows.
constexpr std::chrono::milliseconds kLookEvery{50};
} // namespace

CLongOperationProgress::CLongOperationProgress(const CString& title, const CString& message)
    : m_strTitle(title), m_strMessage(message), m_Start(std::chrono::steady_clock::now()),
      m_nStride(ShowAfter().count() == 0 ? 1 : kStride)
{
}

CLongOperationProgress::~CLongOperationProgress()
{
    if (m_pDialog)
        m_pDialog->Close();
}

std::chrono::milliseconds CLongOperationProgress::ShowAfter()
{
    return std::chrono::milliseconds(g_showAfterMs.load());
}

void CLongOperationProgress::SetShowAfter(std::chrono::milliseconds delay)
{
    g_showAfterMs.store(delay.count());
}

bool CLongOperationProgress::Look(ULONGLONG done, ULONGLONG total)
{
    if (m_bCancelled)
        return true;
    if (m_bNoDialog)
        return false;
    m_nCalls = 0;
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::milliseconds delay = ShowAfter();
    if (!m_pDialog)
    {
        if (now - m_Start < delay)
            return false;
        m_pDialog = std::make_unique<CProgressDlg>(nullptr);
        if (!m_pDialog->Start(m_strTitle, m_strMessage))
        {
            // Without a window the action runs to its end without a display, as before.
            m_pDialog.reset();
            m_bNoDialog = true;
            return false;
        }
        m_bShown = true;
    }
    else if (delay.count() != 0 && now - m_LastLook < kLookEvery)
        return false;
    m_LastLook = now;
    const ULONGLONG part = total == 0 ? 0 : std::min<ULONGLONG>(done, total) * 100 / total;
    m_pDialog->SetPercent(static_cast<int>(part));
    m_bCancelled = m_pDialog->CheckCancel() != FALSE;
    return m_bCancelled;
}
