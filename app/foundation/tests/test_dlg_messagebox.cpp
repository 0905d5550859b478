// The program's message boxes: the buttons of each type and what each answer returns, keys that
// a type ignores, the "don't show again" box, the modal-UI flag across nested boxes, the layout
// around the text, and a snapshot at the default screen size.
#include "DlgTestUtil.h"

#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "ui/MessageBox.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        m_main = &TestMainWindow();
        m_main->EnableWindow(TRUE);
        m_main->SetForegroundWindow();
        SetModalUIFlag(false);
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    CCountingMainWnd* m_main = nullptr;
};

enum Action
{
    PressOkButton2, // button 2 (captioned "OK" or "Cancel")
    PressYes,
    PressNo,
    KeyEnter,
    KeyEscape,
    TitleOk,
    KeyY, // the underlined letters of "&Yes" and "&No", as typed
    KeyN,
};

TEST_F(MessageTest, EachTypeShowsItsButtonsAndAnswers)
{
    struct Case
    {
        UINT flags;
        Action action;
        int result; // 0: the action leaves the box open (then No closes it: 7)
        std::vector<int> shown;
    } cases[] = {
        {MB_OK, PressOkButton2, IDOK, {IDCANCEL}},
        {MB_OK, KeyEscape, IDOK, {IDCANCEL}},
        {MB_OK, KeyEnter, IDOK, {IDCANCEL}},
        {MB_OK, TitleOk, IDOK, {IDCANCEL}},
        {MB_OKCANCEL, PressOkButton2, IDCANCEL, {IDCANCEL}},
        {MB_OKCANCEL, KeyEscape, IDCANCEL, {IDCANCEL}},
        {MB_OKCANCEL, TitleOk, IDOK, {IDCANCEL}},
        {MB_YESNOCANCEL, PressYes, IDYES, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNOCANCEL, PressNo, IDNO, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNOCANCEL, PressOkButton2, IDCANCEL, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNOCANCEL, KeyEscape, IDCANCEL, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        // Enter presses the default button: the first, or the one the flags name.
        {MB_YESNOCANCEL, KeyEnter, IDYES, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, KeyEnter, IDNO, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, KeyEnter, IDCANCEL, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNOCANCEL, KeyN, IDNO, {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL}},
        {MB_YESNO, PressYes, IDYES, {IDC_MSG_YES, IDC_MSG_NO}},
        {MB_YESNO, KeyEnter, IDYES, {IDC_MSG_YES, IDC_MSG_NO}},
        {MB_YESNO | MB_DEFBUTTON2, KeyEnter, IDNO, {IDC_MSG_YES, IDC_MSG_NO}},
        {MB_YESNO | MB_ICONQUESTION, KeyY, IDYES, {IDC_MSG_YES, IDC_MSG_NO}},
        {MB_YESNO, KeyN, IDNO, {IDC_MSG_YES, IDC_MSG_NO}},
        {MB_OK, KeyY, 0, {IDCANCEL}},
        {MB_YESNO, KeyEscape, 0, {IDC_MSG_YES, IDC_MSG_NO}},
        {MB_YESNO, TitleOk, 0, {IDC_MSG_YES, IDC_MSG_NO}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> shown;
        CString button2;
        bool stillOpen = false;
        OnMessageBox(
            [&](CWnd* box)
            {
                for (int id : {IDC_MSG_YES, IDC_MSG_NO, IDCANCEL})
                    if (box->GetDlgItem(id)->IsWindowVisible())
                        shown.push_back(id);
                box->GetDlgItem(IDCANCEL)->GetWindowText(button2);
                switch (c.action)
                {
                case PressOkButton2:
                    CTestDriver::PressButton(box, IDCANCEL);
                    break;
                case PressYes:
                    CTestDriver::PressButton(box, IDC_MSG_YES);
                    break;
                case PressNo:
                    CTestDriver::PressButton(box, IDC_MSG_NO);
                    break;
                case KeyEnter:
                    CTestDriver::Key(VK_RETURN, box);
                    break;
                case KeyEscape:
                    CTestDriver::Key(VK_ESCAPE, box);
                    break;
                case TitleOk:
                    box->SendMessage(WM_COMMAND, IDOK, 0);
                    break;
                case KeyY:
                    CTestDriver::Type(L"y");
                    break;
                case KeyN:
                    CTestDriver::Type(L"N");
                    break;
                }
                CTestDriver::DispatchPending();
                stillOpen = box->IsWindow() && box->ContinueModal();
                if (stillOpen)
                    CTestDriver::PressButton(box, box->GetDlgItem(IDC_MSG_NO)->IsWindowVisible() ? IDC_MSG_NO
                                                                                                 : IDCANCEL);
            });
        int result = ShowMessage(L"Close the track?", c.flags);
        EXPECT_EQ(shown, c.shown) << "flags " << c.flags << " action " << c.action;
        if (c.result == 0)
        {
            EXPECT_TRUE(stillOpen) << "flags " << c.flags << " action " << c.action;
            EXPECT_EQ(result, c.flags == MB_OK ? IDOK : IDNO);
        }
        else
            EXPECT_EQ(result, c.result) << "flags " << c.flags << " action " << c.action;
        if ((c.flags & MB_TYPEMASK) == MB_OK || (c.flags & MB_TYPEMASK) == MB_OKCANCEL)
        {
            EXPECT_EQ(button2, CString(L"OK"));
        }
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}

TEST_F(MessageTest, DontAskBoxNegatesTheAnswerWhenTicked)
{
    // A caller that keeps its own session flag asks once, then no more.
    bool dontAsk = false;
    int asked = 0;
    auto warn = [&]()
    {
        if (dontAsk)
            return IDYES;
        ++asked;
        int r = ShowMessageDontAsk(true, L"The GPS is in emulation mode. Continue?", MB_YESNO);
        if (r < 0)
            dontAsk = true;
        return r < 0 ? -r : r;
    };
    bool checkShown = false;
    OnMessageBox(
        [&](CWnd* box)
        {
            checkShown = box->GetDlgItem(IDC_MSG_DONTASK)->IsWindowVisible();
            box->CheckDlgButton(IDC_MSG_DONTASK, BST_CHECKED);
            CTestDriver::PressButton(box, IDC_MSG_YES);
        });
    EXPECT_EQ(warn(), IDYES);
    EXPECT_TRUE(checkShown);
    EXPECT_EQ(warn(), IDYES);
    EXPECT_EQ(warn(), IDYES);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // Not ticked: the plain answer.
    OnMessageBox([](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_YES); });
    EXPECT_EQ(ShowMessageDontAsk(true, L"The GPS is in emulation mode. Continue?", MB_YESNO), IDYES);
    // Without the check box a ticked state never reaches the result.
    bool hidden = false;
    OnMessageBox(
        [&](CWnd* box)
        {
            hidden = !box->GetDlgItem(IDC_MSG_DONTASK)->IsWindowVisible();
            box->CheckDlgButton(IDC_MSG_DONTASK, BST_CHECKED);
            CTestDriver::PressButton(box, IDC_MSG_NO);
        });
    EXPECT_EQ(ShowMessageDontAsk(false, L"The GPS is in emulation mode. Continue?", MB_YESNO), IDNO);
    EXPECT_TRUE(hidden);
}

TEST_F(MessageTest, ModalUIFlagIsSetWhileOpenAndRestoredAsFound)
{
    bool outerFlag = false, innerFlag = false, afterInner = false;
    OnMessageBox(
        [&](CWnd* box)
        {
            outerFlag = GetModalUIFlag();
            OnMessageBox(
                [&](CWnd* inner)
                {
                    innerFlag = GetModalUIFlag();
                    CTestDriver::PressButton(inner, IDCANCEL);
                });
            ShowMessage(L"Inner");
            afterInner = GetModalUIFlag();
            CTestDriver::PressButton(box, IDCANCEL);
        });
    ShowMessage(L"Outer");
    EXPECT_TRUE(outerFlag);
    EXPECT_TRUE(innerFlag);
    EXPECT_TRUE(afterInner);
    EXPECT_FALSE(GetModalUIFlag());
    SetModalUIFlag(true);
    OnMessageBox([](CWnd* box) { CTestDriver::PressButton(box, IDCANCEL); });
    ShowMessage(L"Kept");
    EXPECT_TRUE(GetModalUIFlag());
    SetModalUIFlag(false);
}

TEST_F(MessageTest, ShowMessageIdLoadsTheTextAndUnknownIdsOpenNoEmptyBox)
{
    CString seen = L"?";
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* box)
                          {
                              seen = static_cast<CMessageBoxDlg*>(box)->m_strText;
                              CTestDriver::PressButton(box, IDCANCEL);
                          });
    EXPECT_EQ(ShowMessageId(IDS_GREATER_THAN_ZERO, 0), IDOK);
    EXPECT_EQ(seen, CString(L"Choose a value greater than zero."));
    // An id the string table does not hold would open an empty box: none opens, the fault is
    // told, and the caller goes on as after a box left without an answer.
    EXPECT_NONFATAL_FAILURE(ShowMessageId(65001, 0), "without a text");
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The message is drawn by the box, not held by a child: the test driver still finds a box by its
// text and names the text of a box nobody answered.
TEST_F(MessageTest, TheDrawnMessageIsWhatTheDriverMatchesAndReports)
{
    CTestDriver::OnText(L"the survey", [](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_NO); });
    EXPECT_EQ(ShowMessage(L"Close the survey now?", MB_YESNO), IDNO);
    EXPECT_EQ(CTestDriver::AnsweredCount(), 1);

    ShowMessage(L"Nobody answers this.", MB_OK);
    ASSERT_EQ(CTestDriver::Unanswered().size(), 1u);
    EXPECT_NE(CTestDriver::Unanswered()[0].find(L"Nobody answers this."), std::wstring::npos);
}

RECT ChildRect(CWnd* dlg, int id)
{
    RECT rc{};
    dlg->GetDlgItem(id)->GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    return rc;
}

TEST_F(MessageTest, LaysItselfOutAroundTheText)
{
    const CString longText =
        L"The feature-code file could not be read completely. Some features, attributes and menus were "
        L"skipped; check the file on a desktop computer and copy it to the handheld again.";
    struct Seen
    {
        RECT text, client, window, button, icon, check;
        bool iconShown;
    };
    auto open = [&](const CString& text, UINT flags, bool check)
    {
        Seen s{};
        CTestDriver::OnDialog(IDD_MESSAGEBOX,
                              [&](CWnd* box)
                              {
                                  auto* d = static_cast<CMessageBoxDlg*>(box);
                                  s.text = d->m_rcText;
                                  d->GetClientRect(&s.client);
                                  d->GetWindowRect(&s.window);
                                  s.button = ChildRect(d, IDCANCEL);
                                  s.icon = ChildRect(d, IDC_MSG_ICON_EXCLAMATION);
                                  s.iconShown = d->GetDlgItem(IDC_MSG_ICON_EXCLAMATION)->IsWindowVisible();
                                  s.check = ChildRect(d, IDC_MSG_DONTASK);
                                  if (std::getenv("ORVA_NO_SNAPSHOTS") == nullptr && check)
                                      CTestDriver::SaveSnapshot(d,
                                                                DlgSnapshotPath("message_box.png").c_str());
                                  CTestDriver::PressButton(d, IDCANCEL);
                              });
        ShowMessageDontAsk(check, text, flags);
        return s;
    };
    const int cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    Seen shortBox = open(L"Saved.", MB_OK, false);
    Seen longBox = open(longText, MB_OK, true);
    // M: the stop icon's top in the template, 5 dialog units of 13/8 pixels.
    const int M = 5 * 13 / 8;
    for (const Seen* s : {&shortBox, &longBox})
    {
        // Inside the screen, centred on it.
        EXPECT_GE(s->window.left, 0);
        EXPECT_LE(s->window.right, cxScreen);
        EXPECT_NEAR((s->window.left + s->window.right) / 2, cxScreen / 2, 1);
        EXPECT_NEAR((s->window.top + s->window.bottom) / 2, cyScreen / 2, 1);
        EXPECT_EQ(s->text.top, M);
        EXPECT_TRUE(s->iconShown);
        // The button row starts M below the text (or the icon) and the box ends M below it.
        EXPECT_EQ(s->button.top, std::max(s->text.bottom, s->icon.bottom) + M);
        EXPECT_LE(s->button.right, s->client.right);
    }
    EXPECT_EQ(shortBox.client.bottom, shortBox.button.bottom + M);
    // Long text wraps over several lines and the box grows with it; the check box sits below
    // the buttons and the box ends M below it.
    EXPECT_GT(longBox.text.bottom - longBox.text.top, 3 * (shortBox.text.bottom - shortBox.text.top));
    EXPECT_GT(longBox.window.bottom - longBox.window.top, shortBox.window.bottom - shortBox.window.top);
    EXPECT_EQ(longBox.check.top, longBox.button.bottom + M);
    EXPECT_EQ(longBox.client.bottom, longBox.check.bottom + M);
    // A tall text centres the icon against it.
    int iconH = longBox.icon.bottom - longBox.icon.top;
    EXPECT_EQ(longBox.icon.top, (longBox.text.bottom - longBox.text.top - iconH) / 2);
}

TEST_F(MessageTest, TextWithoutIconStartsAtTheMargin)
{
    RECT text{}, client{};
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* box)
                          {
                              auto* d = static_cast<CMessageBoxDlg*>(box);
                              text = d->m_rcText;
                              d->GetClientRect(&client);
                              for (int id : {IDC_MSG_ICON_STOP, IDC_MSG_ICON_QUESTION,
                                             IDC_MSG_ICON_EXCLAMATION, IDC_MSG_ICON_INFORMATION})
                                  EXPECT_FALSE(d->GetDlgItem(id)->IsWindowVisible());
                              CTestDriver::PressButton(d, IDCANCEL);
                          });
    // Type 2 has no default icon.
    ShowMessage(L"No icon here.", MB_ABORTRETRYIGNORE);
    const int M = 5 * 13 / 8;
    EXPECT_EQ(text.left, M);
    // The client area was narrowed by M/2 on each side; the text runs to its old right edge - M.
    EXPECT_EQ(text.right, client.right + 2 * (M / 2) - M);
}

TEST_F(MessageTest, NoticeAndPopupShowTheirTexts)
{
    CString shown, caption;
    CTestDriver::OnDialog(IDD_NOTICE,
                          [&](CWnd* d)
                          {
                              shown = CTestDriver::GetText(d, IDC_NOTICE_TEXT);
                              d->GetWindowText(caption);
                              static_cast<CDialog*>(d)->EndDialog(IDOK);
                          });
    CNoticeDlg notice(L"Line 3: unknown attribute type\r\nLine 9: missing name", L"Errors", m_main);
    EXPECT_EQ(notice.DoModal(), IDOK);
    EXPECT_EQ(shown, CString(L"Line 3: unknown attribute type\r\nLine 9: missing name"));
    EXPECT_EQ(caption, CString(L"Errors"));

    {
        CPopupMessageDlg popup(L"Backup In Progress...");
        ASSERT_TRUE(popup.m_hWnd != nullptr);
        EXPECT_TRUE(popup.IsWindowVisible());
        EXPECT_EQ(CTestDriver::GetText(&popup, IDC_POPUP_TEXT), CString(L"Backup In Progress..."));
        EXPECT_TRUE(CStackDialog::IsTopDialog(&popup));
    }
    CTestDriver::DispatchPending();
    EXPECT_EQ(CStackDialog::GetTopDialog(), nullptr);
    EXPECT_TRUE(m_main->IsWindowEnabled());
}
} // namespace
