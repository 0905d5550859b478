/*
 * Lets the user watch, record and save the text that comes in from the GPS receiver, and send it a
 * line. The captured text, the pause and full flags and the last command live in the engine's
 * m_ComBuffer, not in the dialog, so they are still there when the dialog is opened again. The
 * button handlers change that buffer and then call ApplyButtons. OnUpdate keeps the count current
 * while capture runs and stops it when the buffer reports that it is full. Arriving text moves
 * only the count: the text box is filled on opening, Stop and View.
 */
#include "devices/GpsPortDlg.h"
#include "devices/DeviceText.h"

#include "foundation/DialogHooks.h"

#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include "core/DurableFile.h"
#include "ui/MessageBox.h"

#include <string>

namespace
{
constexpr int kCaptureLimit = 100000;
} // namespace

BEGIN_MESSAGE_MAP(CGpsPortDlg, CStackDialog)
ON_BN_CLICKED(IDC_GC_SEND, &CGpsPortDlg::OnSend)
ON_BN_CLICKED(IDC_GC_CAPTURE, &CGpsPortDlg::OnCapture)
ON_BN_CLICKED(IDC_GC_STOP, &CGpsPortDlg::OnStop)
ON_BN_CLICKED(IDC_GC_CLEAR, &CGpsPortDlg::OnClear)
ON_BN_CLICKED(IDC_GC_VIEW, &CGpsPortDlg::OnView)
ON_BN_CLICKED(IDC_GC_SAVE, &CGpsPortDlg::OnSave)
END_MESSAGE_MAP()

CGpsPortDlg::CGpsPortDlg(CGPSEngine& engine, std::function<bool(CString& path)> promptFileName, CWnd* parent)
    : CStackDialog(IDD_GPS_PORT, parent), m_engine(engine), m_PromptFileName(std::move(promptFileName))
{
    RegisterDevicesResources();
    SetCloseOnly();
    m_pOwnerWnd = this;
    CheckDialogHooks("CGpsPortDlg", {ORVA_DIALOG_HOOK(m_PromptFileName)});
}

void CGpsPortDlg::ShowCount()
{
    m_strCount.Format(L"%d", m_engine.m_ComBuffer.GetText().GetLength());
    SetDlgItemText(IDC_GC_COUNT, m_strCount);
}

// Derives the button states from the pause flag and the text, so it has to run after either
// changes. Save needs both a stopped capture and some text; Clear and View need only text.
void CGpsPortDlg::ApplyButtons()
{
    const bool stopped = m_engine.m_ComBuffer.m_bPaused;
    const bool empty = m_engine.m_ComBuffer.GetText().IsEmpty();
    GetDlgItem(IDC_GC_CAPTURE)->EnableWindow(stopped);
    GetDlgItem(IDC_GC_STOP)->EnableWindow(!stopped);
    GetDlgItem(IDC_GC_CLEAR)->EnableWindow(!empty);
    GetDlgItem(IDC_GC_VIEW)->EnableWindow(!empty);
    GetDlgItem(IDC_GC_SAVE)->EnableWindow(stopped && !empty);
}

BOOL CGpsPortDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    ShowCount();
    ApplyButtons();
    SetDlgItemText(IDC_GC_TEXT, m_engine.m_ComBuffer.GetText());
    SetDlgItemText(IDC_GC_SEND_TEXT, m_engine.m_ComBuffer.m_Command);
    return TRUE;
}

void CGpsPortDlg::OnSend()
{
    CString text;
    GetDlgItemText(IDC_GC_SEND_TEXT, text);
    // Stored before the receiver is looked up, so the line is offered again at the next opening
    // even if there was no receiver to send it to.
    m_engine.m_ComBuffer.m_Command = text;
    if (CGPSReceiver* receiver = m_engine.GetReceiver())
        receiver->Send(text);
}

void CGpsPortDlg::OnCapture()
{
    if (!m_engine.m_ComBuffer.m_bPaused)
        return;
    // The limit itself still passes: 100000 characters resume the capture, 100001 bring the
    // message and leave it stopped.
    if (m_engine.m_ComBuffer.GetText().GetLength() <= kCaptureLimit)
    {
        m_engine.m_ComBuffer.m_bPaused = false;
        ApplyButtons();
    }
    else
        ShowMessage(Str(IDS_GC_BUFFER_FULL), MB_OK);
}

void CGpsPortDlg::OnStop()
{
    m_engine.m_ComBuffer.m_bPaused = true;
    ApplyButtons();
    SetDlgItemText(IDC_GC_TEXT, m_engine.m_ComBuffer.GetText());
}

void CGpsPortDlg::OnClear()
{
    // The pause flag is left alone, so a running capture goes on into the emptied buffer.
    m_engine.m_ComBuffer.ClearText();
    SetDlgItemText(IDC_GC_TEXT, L"");
    m_strCount = L"0";
    SetDlgItemText(IDC_GC_COUNT, m_strCount);
    ApplyButtons();
}

void CGpsPortDlg::OnView()
{
    SetDlgItemText(IDC_GC_TEXT, m_engine.m_ComBuffer.GetText());
    ApplyButtons();
}

bool CGpsPortDlg::SaveText(const CString& path, const CString& text)
{
    // The conversion gets one byte more than the text has characters, and the resize cuts it off
    // again: "abc" is converted in 4 bytes and written as 3.
    std::string bytes(static_cast<size_t>(text.GetLength()) + 1, '\0');
    WideToMultiByte(bytes.data(), text, static_cast<size_t>(text.GetLength()), false);
    bytes.resize(static_cast<size_t>(text.GetLength()));
    return DurableFile::Replace(path, bytes);
}

void CGpsPortDlg::OnSave()
{
    CString path;
    if (!m_PromptFileName(path) || path.IsEmpty())
        return;
    if (!SaveText(path, m_engine.m_ComBuffer.GetText()))
        ShowMessage(Str(IDS_GC_SAVE_ERROR), MB_OK);
}

void CGpsPortDlg::OnUpdate(UINT hint, LPARAM /*data: hint 13 carries none*/)
{
    if (hint != 13 || !GetSafeHwnd())
        return;
    if (!m_engine.m_ComBuffer.m_bPaused)
    {
        ShowCount();
        ApplyButtons();
    }
    // Tested outside the pause check, so a full report still counts when capture is already
    // paused. The exchange reads and clears the flag in one step before the message opens, so one
    // report gives one message even if further updates arrive while it is up.
    if (m_engine.m_ComBuffer.m_bFull.exchange(false))
    {
        OnStop();
        ShowCount();
        ShowMessage(Str(IDS_GC_BUFFER_FULL), MB_OK);
    }
}

void ShowGpsPortDialog(CGPSEngine& engine, const CString& dataFolder, CWnd* parent)
{
    CGpsPortDlg dialog(
        engine,
        [dataFolder](CString& path)
        { return PromptSaveFileName(path, dataFolder, L"log", CString(), 1, Str(IDS_GC_LOG_FILTER)); },
        parent);
    dialog.DoModal();
}
