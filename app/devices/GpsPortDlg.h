// "Send/Receive data via GPS COM port" (220): sends a line to the current receiver and shows,
// captures and saves what the receiver sends. The capture buffer is the engine's (its reader
// thread appends under the buffer's lock); the dialog reads, clears and saves it through the
// same lock. Saving writes a new file beside the old one and puts it in its place only once it
// is complete, so a failed save never loses the file that was there.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CStackDialog.h"

#include <functional>

class CGPSEngine;

class CGpsPortDlg : public CStackDialog, public CBroadcastListener
{
public:
    // promptFileName asks for the file Save writes (the program's save dialog); false when the
    // user cancels.
    CGpsPortDlg(CGPSEngine& engine, std::function<bool(CString& path)> promptFileName,
                CWnd* parent = nullptr);
    // Hint 13: the receiver sent a message.
    void OnUpdate(UINT hint, LPARAM data) override;
    // Writes the text as 8-bit text (one byte a character) to the file, replacing it whole.
    static bool SaveText(const CString& path, const CString& text);

    CString m_strCount;

protected:
    BOOL OnInitDialog() override;
    void OnSend();
    void OnCapture();
    void OnStop();
    void OnClear();
    void OnView();
    void OnSave();
    void ApplyButtons();
    void ShowCount();
    CGPSEngine& m_engine;
    std::function<bool(CString& path)> m_PromptFileName;
    DECLARE_MESSAGE_MAP()
};

// The reset page's "COM View", saving through the program's save dialog, which opens in the
// program's data folder.
void ShowGpsPortDialog(CGPSEngine& engine, const CString& dataFolder, CWnd* parent = nullptr);
