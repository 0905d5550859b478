// The progress display of a user action that runs on the user-interface thread and grows with
// the project (opening it, exporting it, compacting a layer's files): nothing shows while the
// action is short; once it has run for ShowAfter() the progress dialog comes up with the share
// done, and its Cancel asks the action to stop. The action calls Step between units of work (a
// record, a feature); Step reads the clock only every so many calls and lets the dialog's messages
// through at most every 50 ms, so a call per record costs next to nothing.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <chrono>
#include <memory>

class CProgressDlg;

class CLongOperationProgress
{
public:
    // The dialog's title and message.
    CLongOperationProgress(const CString& title, const CString& message);
    ~CLongOperationProgress();
    CLongOperationProgress(const CLongOperationProgress&) = delete;
    CLongOperationProgress& operator=(const CLongOperationProgress&) = delete;

    // done of total units so far; true once the user has cancelled (the action then stops and
    // leaves everything as it was before it began).
    bool Step(ULONGLONG done, ULONGLONG total) { return Due() && Look(done, total); }
    // Whether this call of a step is one that looks (a loop whose count of work done costs
    // something to find asks first, then calls Look with it).
    bool Due() { return m_bCancelled || (!m_bNoDialog && ++m_nCalls >= m_nStride); }
    bool Look(ULONGLONG done, ULONGLONG total);
    bool Cancelled() const { return m_bCancelled; }
    // Whether the dialog came up.
    bool Shown() const { return m_bShown; }

    // How long an action runs before its progress shows: one second, so that an action of two
    // seconds or more shows it. Zero shows it at the first step and looks for Cancel at every
    // step (the road tests of Cancel set it so).
    static std::chrono::milliseconds ShowAfter();
    static void SetShowAfter(std::chrono::milliseconds delay);

private:
    CString m_strTitle;
    CString m_strMessage;
    std::unique_ptr<CProgressDlg> m_pDialog;
    std::chrono::steady_clock::time_point m_Start;
    std::chrono::steady_clock::time_point m_LastLook;
    unsigned m_nStride = 1;
    unsigned m_nCalls = 0;
    bool m_bShown = false;
    bool m_bNoDialog = false;
    bool m_bCancelled = false;
};
