// The window layer's rules for loops inside handlers: a close request waits until every modal
// loop has ended as its Cancel and every handler has returned; no modal loop runs inside a paint
// (a failure in tests, a posted box in the program); one box per source; a file error that a
// handler lets through is told once and the program goes on.
#include "PeerTestUtil.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/DocView.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/MsgMap.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include "core/CFile.h"
#include "core/DevicePath.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr UINT WM_RUN_STEP = WM_APP + 40;

std::vector<std::string> g_ruleEvents;
// What the frame's step handler does while its box is up (set by each test).
std::function<void()> g_ruleStep;

class CRulesDoc : public CDocument
{
    DECLARE_DYNCREATE(CRulesDoc)
public:
    ~CRulesDoc() override { g_ruleEvents.push_back("document closed"); }
};
IMPLEMENT_DYNCREATE(CRulesDoc, CDocument)

class CRulesView : public CView
{
    DECLARE_DYNCREATE(CRulesView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CRulesView, CView)

class CRulesFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CRulesFrame)
public:
    LRESULT OnRunStep(WPARAM, LPARAM)
    {
        g_ruleEvents.push_back("handler starts");
        if (g_ruleStep)
            g_ruleStep();
        // The frame, its view and document are still there when the boxes have returned.
        g_ruleEvents.push_back(GetActiveDocument() ? "handler returns with its document"
                                                   : "handler returns alone");
        return 0;
    }
    void OnClose()
    {
        g_ruleEvents.push_back("frame closes");
        CFrameWnd::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRulesFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CRulesFrame, CFrameWnd)
ON_MESSAGE(WM_RUN_STEP, &CRulesFrame::OnRunStep)
ON_WM_CLOSE()
END_MESSAGE_MAP()

class CRulesApp : public CWinApp
{
public:
    CRulesApp() : CWinApp(L"Rules Test") {}
    BOOL InitInstance() override
    {
        AddDocTemplate(new CSingleDocTemplate(144, RUNTIME_CLASS(CRulesDoc), RUNTIME_CLASS(CRulesFrame),
                                              RUNTIME_CLASS(CRulesView)));
        OnFileNew();
        if (!m_pMainWnd)
            return FALSE;
        m_pMainWnd->PostMessage(WM_RUN_STEP);
        return TRUE;
    }
    int ExitInstance() override
    {
        g_ruleEvents.push_back("exit instance");
        return CWinApp::ExitInstance();
    }
};

// Runs the program on a user-interface thread of its own, as its entry point would, with the
// frame's step handler doing step; the events seen.
std::vector<std::string> RunProgram(std::function<void()> step)
{
    g_ruleEvents.clear();
    g_ruleStep = std::move(step);
    std::thread ui(
        []
        {
            CRulesApp app;
            AfxWinMain(0, nullptr);
        });
    ui.join();
    g_ruleStep = nullptr;
    return g_ruleEvents;
}

void CloseAsTheDesktopDoes()
{
    AfxGetMainWnd()->PostMessage(WM_CLOSE);
}

class ModalRules : public ::testing::Test
{
protected:
    void SetUp() override { CTestDriver::Reset(); }
    void TearDown() override
    {
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
};

TEST_F(ModalRules, ACloseRequestEndsTheLoopsInnermostFirstAsTheirCancelBeforeTheFrameCloses)
{
    const std::vector<std::string> events = RunProgram(
        []
        {
            CTestDriver::OnText(
                L"Keep the survey?",
                [](CWnd* outer)
                {
                    // A second box over the first, and the close button while
                    // it is up.
                    CTestDriver::OnText(L"Survey notes", [](CWnd*) { CloseAsTheDesktopDoes(); });
                    const int inner =
                        ::MessageBox(outer->m_hWnd, L"Survey notes", L"Notes", MB_OKCANCEL | MB_DEFBUTTON1);
                    g_ruleEvents.push_back("inner box: " + std::to_string(inner));
                });
            // A Yes/No box whose default button is Yes.
            const int outer = AfxMessageBox(L"Keep the survey?", MB_YESNO | MB_DEFBUTTON1);
            g_ruleEvents.push_back("outer box: " + std::to_string(outer));
            // A box asked for while the close waits ends at once, unseen, as its Cancel.
            const int late = AfxMessageBox(L"Saved?", MB_YESNO);
            g_ruleEvents.push_back("late box: " + std::to_string(late));
        });
    EXPECT_EQ(events, (std::vector<std::string>{"handler starts", "inner box: " + std::to_string(IDCANCEL),
                                                "outer box: " + std::to_string(IDNO),
                                                "late box: " + std::to_string(IDNO),
                                                "handler returns with its document", "frame closes",
                                                "document closed", "exit instance"}));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ModalRules, ACloseSentFromInsideAHandlerIsDeliveredWhenTheHandlerHasReturned)
{
    // A script's exit command: the close is sent while the command's handler runs.
    const std::vector<std::string> events = RunProgram(
        []
        {
            AfxGetMainWnd()->SendMessage(WM_CLOSE);
            g_ruleEvents.push_back("after the close was sent");
        });
    EXPECT_EQ(events, (std::vector<std::string>{"handler starts", "after the close was sent",
                                                "handler returns with its document", "frame closes",
                                                "document closed", "exit instance"}));
}

TEST_F(ModalRules, ALoopThatWaitsForADeviceEndsAtACloseRequest)
{
    const std::vector<std::string> events = RunProgram(
        []
        {
            CModalLoopScope wait;
            CloseAsTheDesktopDoes();
            // A handler that pumps messages while it waits for an answer that never comes.
            while (!wait.Ended())
                AfxPumpMessage();
            g_ruleEvents.push_back("wait ended");
        });
    EXPECT_EQ(events,
              (std::vector<std::string>{"handler starts", "wait ended", "handler returns with its document",
                                        "frame closes", "document closed", "exit instance"}));
}

// A dialog that notes when its Cancel runs and whether the box it opened from a button is still
// on the stack then.
class CCancelNotingDlg : public CDialog
{
public:
    static constexpr UINT kId = 9301;
    CCancelNotingDlg() : CDialog(kId) {}
    void OnCancel() override
    {
        g_ruleEvents.push_back(m_bInBox ? "dialog cancels under its box" : "dialog cancels");
        CDialog::OnCancel();
    }
    // A handler of the dialog that asks a question; the close comes while it is up.
    void AskWhileUp()
    {
        m_bInBox = true;
        CTestDriver::OnText(L"Stop the interval?", [](CWnd*) { CloseAsTheDesktopDoes(); });
        const int answer = ::MessageBox(m_hWnd, L"Stop the interval?", L"Interval", MB_YESNO);
        g_ruleEvents.push_back("dialog's box: " + std::to_string(answer));
        m_bInBox = false;
    }
    bool m_bInBox = false;
};

void RegisterCancelNotingTemplate()
{
    DialogTemplate t;
    t.cx = 120;
    t.cy = 80;
    t.style = WS_POPUP;
    t.items.push_back(DialogItemTemplate{IDOK, WC_BUTTON, L"OK", 4, 40, 40, 14, WS_VISIBLE, 0});
    RegisterDialogTemplate(CCancelNotingDlg::kId, t);
}

// A close request tells its listeners before it ends the loops (so that code running between
// boxes, such as a script's main program, stops asking), and a dialog whose loop the close ended
// runs its Cancel once the box above it has returned.
TEST_F(ModalRules, ACloseTellsItsListenersFirstAndADialogItEndedRunsItsCancelAfterTheLoopsAboveIt)
{
    RegisterCancelNotingTemplate();
    int told = 0;
    const int key = AfxAddCloseListener(
        [&told]
        {
            ++told;
            g_ruleEvents.push_back("listener told, loops " + std::to_string(AfxModalLoopDepth()));
        });
    const std::vector<std::string> events = RunProgram(
        []
        {
            CTestDriver::OnDialog(CCancelNotingDlg::kId,
                                  [](CWnd* w) { static_cast<CCancelNotingDlg*>(w)->AskWhileUp(); });
            CCancelNotingDlg dlg;
            dlg.m_bFullScreen = FALSE;
            g_ruleEvents.push_back("dialog: " + std::to_string(dlg.DoModal()));
            // A dialog opened while the close waits ends at once, and cancels as well.
            CCancelNotingDlg late;
            late.m_bFullScreen = FALSE;
            g_ruleEvents.push_back("late dialog: " + std::to_string(late.DoModal()));
        });
    AfxRemoveCloseListener(key);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "handler starts", "listener told, loops 2", "dialog's box: " + std::to_string(IDNO),
                          "dialog cancels", "dialog: " + std::to_string(IDCANCEL), "dialog cancels",
                          "late dialog: " + std::to_string(IDCANCEL), "handler returns with its document",
                          "frame closes", "document closed", "exit instance"}));
}

TEST_F(ModalRules, TheEndOfTheDesktopSessionClosesTheProgramAsItsCloseButtonDoes)
{
    const std::filesystem::path log = peertest::Sandbox() / "session.log";
    std::filesystem::remove(log);
    HANDLE peer = peertest::StartPeer({L"session", log.wstring()});
    ASSERT_NE(peer, nullptr);
    auto read = [&]
    {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read().find("box up") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(read().find("box up"), std::string::npos);
    // As a logout does.
    ::kill(static_cast<pid_t>(GetProcessId(peer)), SIGTERM);
    EXPECT_EQ(peertest::WaitExit(peer), 0u);
    CloseHandle(peer);
    EXPECT_EQ(read(),
              "box up\nanswer " + std::to_string(IDNO) + "\nhandler returned\nframe closes\nexit instance\n");
}

// ---- The paint rule ----------------------------------------------------------------------------

class CPaintingWnd : public CWnd
{
public:
    std::function<void()> m_inPaint;
    int m_paints = 0;
    void OnPaint()
    {
        CPaintDC dc(this);
        ++m_paints;
        if (m_inPaint)
            m_inPaint();
        g_ruleEvents.push_back("paint done");
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPaintingWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The window painted by the failure expectations below (they may not refer to locals).
CPaintingWnd* g_ruleWnd = nullptr;

class PaintRule : public ModalRules
{
protected:
    void SetUp() override
    {
        ModalRules::SetUp();
        ASSERT_TRUE(
            m_wnd.CreateEx(0, nullptr, L"Map", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
        CTestDriver::DispatchPending();
        g_ruleEvents.clear();
        m_wnd.m_paints = 0;
        g_ruleWnd = &m_wnd;
    }
    void TearDown() override
    {
        g_ruleWnd = nullptr;
        m_wnd.DestroyWindow();
        ModalRules::TearDown();
    }
    static void Paint()
    {
        g_ruleWnd->Invalidate();
        g_ruleWnd->UpdateWindow();
    }
    CPaintingWnd m_wnd;
};

TEST_F(PaintRule, AModalLoopStartedInsideAPaintFailsTheTestAndDoesNotRun)
{
    // A window of any kind run modally from the paint (a dialog would be the same): the loop does
    // not run, and the caller gets the window's Cancel at once.
    m_wnd.m_inPaint = []
    {
        CWnd popup;
        popup.CreateEx(0, nullptr, L"Layer header", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr);
        g_ruleEvents.push_back("loop: " + std::to_string(popup.RunModalLoop()));
        popup.DestroyWindow();
    };
    EXPECT_NONFATAL_FAILURE(Paint(), "a modal loop was started inside a paint: Layer header");
    EXPECT_EQ(g_ruleEvents, (std::vector<std::string>{"loop: " + std::to_string(IDCANCEL), "paint done"}));
}

TEST_F(PaintRule, AMessageBoxAskedForInsideAPaintOpensOnceThePaintIsDone)
{
    int answer = 0;
    m_wnd.m_inPaint = [&] { answer = ::MessageBox(m_wnd.m_hWnd, L"Zone changed", L"Map", MB_YESNO); };
    CTestDriver::OnText(L"Zone changed",
                        [](CWnd* box)
                        {
                            g_ruleEvents.push_back("box opened");
                            CTestDriver::PressButton(box, IDYES);
                        });
    EXPECT_NONFATAL_FAILURE(Paint(), "a box was asked for inside a paint: Zone changed");
    // The paint finished at once as if the box had been left unanswered; the box waits for it.
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(g_ruleEvents, std::vector<std::string>{"paint done"});
    m_wnd.m_inPaint = nullptr;
    CTestDriver::DispatchPending();
    EXPECT_EQ(std::count(g_ruleEvents.begin(), g_ruleEvents.end(), "box opened"), 1);
    EXPECT_EQ(CTestDriver::AnsweredCount(), 1);
}

TEST_F(PaintRule, ABoxSourcePostsFromAPaintOneBoxThatSaysWhatCameMeanwhile)
{
    CBoxSource source;
    int missed = -1;
    m_wnd.m_inPaint = [&]
    {
        source.Post(
            [&]
            {
                missed = source.TakeMissed();
                ::MessageBox(nullptr, L"Zoom too small", L"Map", MB_OK);
            });
    };
    CTestDriver::OnText(
        L"Zoom too small", [](CWnd* box) { CTestDriver::PressButton(box, IDOK); }, 0);
    // Three paints ask before the queue runs; no failure, one box.
    for (int i = 0; i < 3; ++i)
        Paint();
    m_wnd.m_inPaint = nullptr;
    EXPECT_TRUE(source.IsBusy());
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::AnsweredCount(), 1);
    EXPECT_EQ(missed, 2);
    EXPECT_FALSE(source.IsBusy());
    // While a box of the source is up, a report from a timer opens nothing more.
    bool nested = true;
    source.Open(
        [&]
        {
            nested = source.Open([] { ::MessageBox(nullptr, L"Zoom too small", L"Map", MB_OK); });
            ::MessageBox(nullptr, L"Zoom too small", L"Map", MB_OK);
        });
    EXPECT_FALSE(nested);
    EXPECT_EQ(CTestDriver::AnsweredCount(), 2);
    EXPECT_EQ(source.TakeMissed(), 1);
}

TEST_F(PaintRule, APostedBoxOfASourceThatIsGoneDoesNotOpen)
{
    {
        CBoxSource source;
        m_wnd.m_inPaint = [&]
        { source.Post([] { ::MessageBox(nullptr, L"Preview error", L"Image", MB_OK); }); };
        Paint();
        m_wnd.m_inPaint = nullptr;
    }
    CTestDriver::Arm();
    CTestDriver::DispatchPending();
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A queue emptied by hand loses the message of a posted box: the next report of its source wakes
// it; a posted box dropped unopened frees its source.
TEST_F(PaintRule, APostedBoxComesBackAfterItsMessageWasLostAndDroppedOnesFreeTheirSource)
{
    CBoxSource source;
    int opened = 0;
    auto report = [&] { source.Post([&] { ++opened; }); };
    report();
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    CTestDriver::DispatchPending();
    EXPECT_EQ(opened, 0);
    report();
    CTestDriver::DispatchPending();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(source.IsBusy());

    report();
    AfxDiscardPostedCalls();
    EXPECT_FALSE(source.IsBusy());
    CTestDriver::DispatchPending();
    EXPECT_EQ(opened, 1);
}

// ---- File errors in handlers -----------------------------------------------------------------------

class CWritingWnd : public CPaintingWnd
{
public:
    LRESULT OnWrite(WPARAM, LPARAM)
    {
        // A file opened for reading cannot be written: CFile throws, as on a full card.
        CFile file(m_path, CFile::modeRead);
        const char bytes[4] = {1, 2, 3, 4};
        file.Write(bytes, sizeof bytes);
        g_ruleEvents.push_back("written");
        return 1;
    }
    LRESULT OnAllocate(WPARAM, LPARAM)
    {
        // The allocator's answer when memory is gone (a sanitizer build stops the test program at
        // a real one, so the handler gives it itself).
        if (m_bMemoryGone)
            throw std::bad_alloc();
        g_ruleEvents.push_back("allocated");
        return 1;
    }
    CString m_path;
    bool m_bMemoryGone = true;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWritingWnd, CPaintingWnd)
ON_MESSAGE(WM_APP + 41, &CWritingWnd::OnWrite)
ON_MESSAGE(WM_APP + 42, &CWritingWnd::OnAllocate)
END_MESSAGE_MAP()

class FileErrors : public ModalRules
{
protected:
    void SetUp() override
    {
        ModalRules::SetUp();
        g_ruleEvents.clear();
        const std::filesystem::path host = DevicePath::Root() / "roads.dbf";
        std::filesystem::create_directories(host.parent_path());
        std::ofstream(host) << "x";
        m_wnd.m_path = L"\\roads.dbf";
        ASSERT_TRUE(
            m_wnd.CreateEx(0, nullptr, L"Editor", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr));
        CTestDriver::DispatchPending();
        g_ruleEvents.clear();
        m_wnd.m_paints = 0;
    }
    void TearDown() override
    {
        m_wnd.DestroyWindow();
        std::filesystem::remove(DevicePath::Root() / "roads.dbf");
        ModalRules::TearDown();
    }
    CWritingWnd m_wnd;
};

TEST_F(FileErrors, AFileErrorInAHandlerIsToldOnceWithTheFilesNameAndTheProgramGoesOn)
{
    int boxes = 0;
    CTestDriver::OnText(
        L"roads.dbf",
        [&](CWnd* box)
        {
            ++boxes;
            // The same error again while its box is up opens no second box.
            EXPECT_EQ(m_wnd.SendMessage(WM_APP + 41), 0);
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    EXPECT_EQ(m_wnd.SendMessage(WM_APP + 41), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(std::count(g_ruleEvents.begin(), g_ruleEvents.end(), "written"), 0)
        << "the handler stopped at the error";
    // The window goes on answering.
    EXPECT_TRUE(::IsWindow(m_wnd.m_hWnd));
    m_wnd.PostMessage(WM_APP + 41);
    CTestDriver::DispatchPending();
    EXPECT_EQ(boxes, 2);
}

TEST_F(FileErrors, AHandlerOutOfMemoryIsToldAndTheProgramGoesOn)
{
    int boxes = 0;
    CTestDriver::OnText(
        L"Not enough memory to complete operation.",
        [&](CWnd* box)
        {
            ++boxes;
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    EXPECT_EQ(m_wnd.SendMessage(WM_APP + 42), 0);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(std::count(g_ruleEvents.begin(), g_ruleEvents.end(), "allocated"), 0)
        << "the handler stopped at the failed allocation";
    EXPECT_TRUE(::IsWindow(m_wnd.m_hWnd));
    m_wnd.PostMessage(WM_APP + 42);
    CTestDriver::DispatchPending();
    EXPECT_EQ(boxes, 2);
}

TEST_F(FileErrors, AFileErrorInAPaintIsToldAfterThePaintWhichIsNotAskedForAgain)
{
    int boxes = 0;
    CTestDriver::OnText(
        L"roads.dbf",
        [&](CWnd* box)
        {
            ++boxes;
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    // A paint that writes: the exception leaves the paint handler itself.
    m_wnd.m_inPaint = [this]
    {
        CFile file(m_wnd.m_path, CFile::modeRead);
        file.Write("x", 1);
    };
    m_wnd.Invalidate();
    m_wnd.UpdateWindow();
    m_wnd.m_inPaint = nullptr;
    // The paint stopped at the error, its area counts as painted, and the box waits for it.
    EXPECT_EQ(m_wnd.m_paints, 1);
    EXPECT_TRUE(g_ruleEvents.empty()) << "the paint did not go on past the error";
    EXPECT_FALSE(m_wnd.GetUpdateRect(nullptr));
    EXPECT_EQ(boxes, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(boxes, 1);
}

} // namespace
