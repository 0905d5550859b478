// Script timers: one repeating platform timer per interpreter on a small hidden window whose ticks
// raise "OnTimer" in the interpreter.
#include "basic/CBasicEngine.h"

#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <algorithm>

namespace
{
constexpr UINT_PTR kTimerId = 9999;
} // namespace

// The timer window. A window that is stopped while one of its ticks is still being handled (the
// handler stopped or restarted the timer, or destroyed its interpreter) is retired: its timer is
// killed at once and the window is destroyed once no tick of it is running any more.
class CScriptTimerWnd : public CWnd
{
public:
    explicit CScriptTimerWnd(COrvaBasic* pInterpreter) : m_pInterpreter(pInterpreter) {}

    void OnTimer(UINT_PTR nIDEvent);

    // Stops the window for good: deleted now, or after the running tick.
    void Retire()
    {
        if (m_hWnd)
            KillTimer(kTimerId);
        m_pInterpreter = nullptr;
        if (m_nBusy > 0)
        {
            Retired().push_back(this);
            return;
        }
        DestroyWindow();
        delete this;
    }

    // Deletes the retired windows whose ticks have all returned.
    static void Reap()
    {
        std::vector<CScriptTimerWnd*>& list = Retired();
        std::vector<CScriptTimerWnd*> keep;
        std::vector<CScriptTimerWnd*> now;
        for (CScriptTimerWnd* w : list)
            (w->m_nBusy > 0 ? keep : now).push_back(w);
        list = keep;
        for (CScriptTimerWnd* w : now)
        {
            w->DestroyWindow();
            delete w;
        }
    }

    COrvaBasic* m_pInterpreter;
    int m_nBusy = 0;

private:
    static std::vector<CScriptTimerWnd*>& Retired()
    {
        static auto* list = new std::vector<CScriptTimerWnd*>;
        return *list;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CScriptTimerWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

void CScriptTimerWnd::OnTimer(UINT_PTR)
{
    if (!m_pInterpreter || !COrvaBasic::IsValidInterpreter(m_pInterpreter))
    {
        m_pInterpreter = nullptr;
        return;
    }
    // A tick that comes while a handler of the interpreter waits in a modal loop (a message box,
    // a dialog) is held as the newest one and comes when that handler has returned.
    ++m_nBusy;
    std::shared_ptr<CBasicEngine> engine = m_pInterpreter->GetEngine()->shared_from_this();
    CBasicVariable unset;
    engine->RaiseFromWindow(CString(L"OnTimer"), unset, CBasicEngine::EHold::Newest, true);
    --m_nBusy;
    // Nothing of this window is touched after this point when it was retired during the tick:
    // the next reap deletes it.
}

bool CBasicEngine::ExecTimerStart()
{
    CScriptTimerWnd::Reap();
    if (m_nTimerId > 0 && m_pTimerWnd)
        ExecTimerStop();
    if (!m_pOwner)
        return false;
    auto* wnd = new CScriptTimerWnd(m_pOwner);
    CWnd* main = AfxGetMainWnd();
    if (!wnd->CreateEx(0, nullptr, L"", 0, 0, 0, 100, 100, main ? main->m_hWnd : nullptr, nullptr))
    {
        delete wnd;
        CBasicVariable skipped;
        get_exp(skipped);
        return false;
    }
    CBasicVariable interval;
    get_exp(interval);
    CutNameStack();
    long ms = BasicTruncToLong(interval.GetNumberValue());
    m_pTimerWnd = wnd;
    m_nTimerId = static_cast<std::uint32_t>(wnd->SetTimer(kTimerId, static_cast<UINT>(ms < 0 ? 0 : ms)));
    if (m_nTimerId == 0)
    {
        // No timer: no ticks arrive; the window goes.
        m_pTimerWnd = nullptr;
        wnd->Retire();
    }
    return true;
}

bool CBasicEngine::ExecTimerStop()
{
    if (m_nTimerId > 0 && m_pTimerWnd)
    {
        CScriptTimerWnd* wnd = m_pTimerWnd;
        m_pTimerWnd = nullptr;
        m_nTimerId = 0;
        wnd->Retire();
    }
    CScriptTimerWnd::Reap();
    return true;
}
