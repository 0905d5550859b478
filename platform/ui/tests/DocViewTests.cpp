// Document/view: a program of frame, view and document made by a single-document template,
// update hints from a worker thread turned into view updates on the user-interface thread, and
// the routing of commands through view, document, frame and application.
#include "ui/DocView.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/TestDriver.h"

#include "core/Registry.h"
#include "core/Sync.h"
#include "core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Runs small programs built from an application, frame, document and view, and checks what reaches
// each of them. A worker posts numbered payloads to the frame, which passes each through the
// document to the views, and every stage logs the number and its thread. Life-cycle steps and
// command handlers add their names to one shared event list, so a single comparison checks both
// presence and order. Tests with an application object run it on a thread of its own and join that
// thread before they finish. Further tests cover command bar repainting and the recent file list.
constexpr UINT WM_WORKER_DATA = WM_APP + 10;
constexpr UINT WM_WORKER_DONE = WM_APP + 11;
// Non-zero, so that it differs from the plain update with hint 0 that a view gets when it is first
// shown.
constexpr LPARAM kHintData = 12;
// Serves both as the number of payloads sent and as the exact size expected of each log.
constexpr int kMessages = 200;

// What a worker hands over on the heap; the frame frees it after the hint.
class CPayload : public CObject
{
public:
    explicit CPayload(int seq) : m_seq(seq) {}
    int m_seq;
};

struct Seen
{
    int seq;
    DWORD thread;
};

// Filled on the user-interface thread only; the worker never touches them. They need no lock
// because the test thread reads them after the join.
std::vector<Seen> g_frameSeen, g_docSeen, g_viewSeen;
std::vector<std::string> g_events;
DWORD g_uiThread = 0;

class CHintDoc : public CDocument
{
    DECLARE_DYNCREATE(CHintDoc)
public:
    BOOL OnNewDocument() override
    {
        g_events.push_back("new document");
        return CDocument::OnNewDocument();
    }
    // Borrows the payload. UpdateAllViews calls the views before it returns, so the caller may
    // free the payload straight afterwards. The null sender means that no view is left out.
    void Deliver(LPARAM hint, CPayload* payload)
    {
        g_docSeen.push_back({payload->m_seq, GetCurrentThreadId()});
        UpdateAllViews(nullptr, hint, payload);
    }
    ~CHintDoc() override { g_events.push_back("document deleted"); }
    void OnDocCommand() { g_events.push_back("document command"); }
    DECLARE_MESSAGE_MAP()
};
// The template creates document, frame and view from their run-time classes, which is why each has
// this pair of macros and can be constructed without arguments.
IMPLEMENT_DYNCREATE(CHintDoc, CDocument)
BEGIN_MESSAGE_MAP(CHintDoc, CDocument)
ON_COMMAND(501, &CHintDoc::OnDocCommand)
END_MESSAGE_MAP()

class CHintView : public CView
{
    DECLARE_DYNCREATE(CHintView)
public:
    void OnDraw(CDC* pDC) override { pDC->FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0)); }
    void OnInitialUpdate() override
    {
        g_events.push_back("initial update");
        CView::OnInitialUpdate();
    }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override
    {
        // The unchecked cast is valid only for this hint: other updates, such as the initial one,
        // carry no CPayload.
        if (lHint == kHintData)
            g_viewSeen.push_back({static_cast<CPayload*>(pHint)->m_seq, GetCurrentThreadId()});
        CView::OnUpdate(pSender, lHint, pHint);
    }
    ~CHintView() override { g_events.push_back("view deleted"); }
    void OnViewCommand() { g_events.push_back("view command"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CHintView, CView)
BEGIN_MESSAGE_MAP(CHintView, CView)
ON_COMMAND(500, &CHintView::OnViewCommand)
END_MESSAGE_MAP()

class CHintFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CHintFrame)
public:
    LRESULT OnWorkerData(WPARAM wParam, LPARAM)
    {
        // The pointer travels as a number in wParam, and with this message the frame becomes the
        // payload's owner.
        auto* payload = reinterpret_cast<CPayload*>(wParam);
        g_frameSeen.push_back({payload->m_seq, GetCurrentThreadId()});
        if (auto* doc = dynamic_cast<CHintDoc*>(GetActiveDocument()))
            doc->Deliver(kHintData, payload);
        // Runs even when there is no matching document, so an undelivered payload does not leak. A
        // view that kept the pointer would be left dangling.
        delete payload;
        return 0;
    }
    LRESULT OnWorkerDone(WPARAM, LPARAM)
    {
        // Posted and not sent, so this handler returns before the close destroys the frame, which
        // deletes itself.
        PostMessage(WM_CLOSE);
        return 0;
    }
    ~CHintFrame() override { g_events.push_back("frame deleted"); }
    void OnFrameCommand() { g_events.push_back("frame command"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CHintFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CHintFrame, CFrameWnd)
ON_MESSAGE(WM_WORKER_DATA, &CHintFrame::OnWorkerData)
ON_MESSAGE(WM_WORKER_DONE, &CHintFrame::OnWorkerDone)
ON_COMMAND(502, &CHintFrame::OnFrameCommand)
END_MESSAGE_MAP()

UINT WorkerProc(LPVOID param)
{
    // The thread is given the window handle and not the frame object, and so reaches the frame
    // only through its message queue.
    HWND frame = static_cast<HWND>(param);
    for (int i = 0; i < kMessages; ++i)
        PostMessage(frame, WM_WORKER_DATA, reinterpret_cast<WPARAM>(new CPayload(i)), 0);
    // Messages posted by one thread to one window arrive in order, so this one is handled after
    // the 200 payloads and the close cannot overtake them.
    PostMessage(frame, WM_WORKER_DONE, 0, 0);
    return 0;
}

class CHintApp : public CWinApp
{
public:
    CHintApp() : CWinApp(L"Hint Test") {}
    BOOL m_startWorker = TRUE;
    int m_idle = 0;
    BOOL InitInstance() override
    {
        // The application keeps the template from here on, so it is not deleted in this class.
        AddDocTemplate(new CSingleDocTemplate(143, RUNTIME_CLASS(CHintDoc), RUNTIME_CLASS(CHintFrame),
                                              RUNTIME_CLASS(CHintView)));
        OnFileNew();
        // OnFileNew reports nothing here; a missing main window is the sign that creation failed,
        // and FALSE then ends the start-up.
        if (!m_pMainWnd)
            return FALSE;
        // Comes last because the worker needs the handle of an existing frame.
        if (m_startWorker)
            AfxBeginThread(WorkerProc, m_pMainWnd->m_hWnd);
        return TRUE;
    }
    BOOL m_closeOnIdle = FALSE;
    BOOL OnIdle(LONG lCount) override
    {
        ++m_idle;
        // The base class goes first, so the command bar has been updated before a close is posted.
        // With m_closeOnIdle set, each idle call posts another close until the main window is
        // gone.
        BOOL more = CWinApp::OnIdle(lCount);
        if (m_closeOnIdle && m_pMainWnd)
            m_pMainWnd->PostMessage(WM_CLOSE);
        return more;
    }
    int ExitInstance() override
    {
        g_events.push_back("exit instance");
        // The added 3 makes the exit code recognisable: a normal end gives 0 + 3, which neither an
        // untouched variable nor a plain 0 can match.
        return CWinApp::ExitInstance() + 3;
    }
    void OnAppCommand() { g_events.push_back("application command"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CHintApp, CWinApp)
ON_COMMAND(503, &CHintApp::OnAppCommand)
END_MESSAGE_MAP()

void ResetRecords()
{
    // g_uiThread is not cleared, since the test that compares it sets it before its program
    // starts.
    g_frameSeen.clear();
    g_docSeen.clear();
    g_viewSeen.clear();
    g_events.clear();
}

TEST(DocView, WorkerHintsReachFrameDocumentAndViewInOrderOnTheUserInterfaceThread)
{
    ResetRecords();
    // Stays -1 if the program never returns a code, so the check below cannot pass by accident.
    int exitCode = -1;
    int idle = 0;
    // The program runs on its own user-interface thread, as it would from its entry point.
    std::thread ui(
        [&]
        {
            g_uiThread = GetCurrentThreadId();
            // Constructing the object makes it the current application, which is how AfxWinMain
            // finds it without being given it.
            CHintApp app;
            exitCode = AfxWinMain(0, nullptr);
            // Copied out while the application still exists; it is destroyed when the lambda ends.
            idle = app.m_idle;
        });
    ui.join();
    EXPECT_EQ(exitCode, 3); // ExitInstance's answer
    // The sizes are asserted, not just expected, because the loop below indexes all three logs up
    // to kMessages.
    ASSERT_EQ(g_frameSeen.size(), static_cast<size_t>(kMessages));
    ASSERT_EQ(g_docSeen.size(), static_cast<size_t>(kMessages));
    ASSERT_EQ(g_viewSeen.size(), static_cast<size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i)
    {
        for (auto* seen : {&g_frameSeen, &g_docSeen, &g_viewSeen})
        {
            EXPECT_EQ((*seen)[static_cast<size_t>(i)].seq, i);
            EXPECT_EQ((*seen)[static_cast<size_t>(i)].thread, g_uiThread);
        }
    }
    (void)idle;
    // Start-up and shutdown in their order; frame and view delete themselves, the document goes
    // with them.
    std::vector<std::string> expected{"new document",  "initial update",   "view deleted",
                                      "frame deleted", "document deleted", "exit instance"};
    EXPECT_EQ(g_events, expected);
}

TEST(DocView, CommandsGoThroughViewDocumentFrameAndApplication)
{
    ResetRecords();
    std::thread ui(
        [&]
        {
            CHintApp app;
            app.m_startWorker = FALSE;
            // Called directly, without AfxWinMain, so no message loop runs yet and the steps below
            // can inspect the live windows. A failed ASSERT leaves only the lambda; the join still
            // happens.
            ASSERT_TRUE(app.InitInstance());
            auto* frame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
            ASSERT_NE(frame, nullptr);
            ASSERT_NE(frame->GetActiveView(), nullptr);
            EXPECT_EQ(frame->GetActiveDocument(), frame->GetActiveView()->GetDocument());
            EXPECT_TRUE(frame->IsWindowVisible());
            // The view fills the frame's client area.
            RECT client, view;
            frame->GetClientRect(&client);
            frame->GetActiveView()->GetWindowRect(&view);
            // The client rectangle starts at 0, so its right edge is its width. The view's
            // rectangle is in screen coordinates and needs the subtraction.
            EXPECT_EQ(view.right - view.left, client.right);
            EXPECT_EQ(view.bottom - view.top, client.bottom);
            // Drops the start-up events, so the list compared below holds commands only.
            g_events.clear();
            // Five commands but four events: each of 500 to 503 is handled at one station of the
            // route, while 504 has no handler and leaves no trace.
            for (UINT id : {500u, 501u, 502u, 503u, 504u})
                frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
            EXPECT_EQ(g_events, (std::vector<std::string>{"view command", "document command", "frame command",
                                                          "application command"}));
            // A menu opened from the frame is updated from the same route.
            CMenu popup;
            popup.CreatePopupMenu();
            popup.AppendMenu(MF_STRING, 503, L"App");
            popup.AppendMenu(MF_STRING, 504, L"Nobody");
            // Sent by hand in place of opening the menu. The update grays an item whose command
            // finds no handler, which is why 504 turns gray and 503 does not.
            frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
            EXPECT_FALSE(popup.GetMenuState(503, MF_BYCOMMAND) & MF_GRAYED);
            EXPECT_TRUE(popup.GetMenuState(504, MF_BYCOMMAND) & MF_GRAYED);
            // Opening a new document again reuses document, frame and view.
            CDocument* doc = frame->GetActiveDocument();
            app.OnFileNew();
            EXPECT_EQ(app.m_pMainWnd, frame);
            EXPECT_EQ(frame->GetActiveDocument(), doc);
            // A modified document asks before its frame closes; Cancel keeps both.
            CTestDriver::Reset();
            doc->SetTitle(L"site.udf");
            doc->SetModifiedFlag();
            CString asked;
            // Must be registered before the close: SendMessage returns only once the box is
            // answered, so the answer has to come from inside that call.
            CTestDriver::OnText(L"Save changes to",
                                [&](CWnd* box)
                                {
                                    box->GetDlgItemText(0xFFFF, asked);
                                    CTestDriver::PressButton(box, IDCANCEL);
                                });
            frame->SendMessage(WM_CLOSE);
            EXPECT_EQ(asked, CString(L"Save changes to site.udf?"));
            // Asserted because everything below still uses the frame.
            ASSERT_EQ(app.m_pMainWnd, frame);
            // No drops the changes and lets it close (at idle, below).
            CTestDriver::OnText(L"Save changes to", [](CWnd* box) { CTestDriver::PressButton(box, IDNO); });
            // Idle time updates the frame's command bar from the handlers of the route.
            CCeCommandBar bar;
            ASSERT_TRUE(bar.Create(frame));
            TBBUTTON buttons[2] = {};
            buttons[0].idCommand = 503;
            // Both buttons start enabled, so finding 504 disabled at the end shows that the idle
            // update really changed it.
            buttons[1].idCommand = 504;
            for (auto& b : buttons)
                b.fsState = TBSTATE_ENABLED, b.iBitmap = I_IMAGENONE, b.iString = -1;
            bar.AddButtons(2, buttons);
            // The frame learns of the bar through this handle, so it has to be set before
            // RecalcLayout can make room for the bar.
            frame->m_hCommandBar = bar.m_hWnd;
            frame->RecalcLayout();
            RECT barRect, viewRect;
            bar.GetWindowRect(&barRect);
            frame->GetActiveView()->GetWindowRect(&viewRect);
            EXPECT_EQ(viewRect.bottom, barRect.top); // the command bar sits at the bottom, under the view
            EXPECT_EQ(barRect.bottom, 320);
            // Set just before Run, so the first idle pass updates the buttons and then closes the
            // frame. The close asks again because the document is still modified, and the IDNO
            // handler registered above answers.
            app.m_closeOnIdle = TRUE;
            EXPECT_EQ(app.Run(), 3);
            EXPECT_GT(app.m_idle, 0);
            EXPECT_TRUE(bar.IsButtonEnabled(503));
            EXPECT_FALSE(bar.IsButtonEnabled(504));
            EXPECT_EQ(app.m_pMainWnd, nullptr);
        });
    ui.join();
}

// The idle update sets every button's state after each message: a state set again as it was
// leaves the bar unpainted, so a program at rest does not repaint it for ever; a real change
// repaints it.
TEST(DocView, CommandBarRepaintsOnlyWhenAButtonStateChanges)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, L"Bar parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CCeCommandBar bar;
    ASSERT_TRUE(bar.Create(&parent));
    TBBUTTON button{};
    button.idCommand = 503;
    button.fsState = TBSTATE_ENABLED;
    button.iBitmap = I_IMAGENONE;
    button.iString = -1;
    bar.AddButtons(1, &button);
    // One change to the bar and whether it must leave something to paint.
    struct Step
    {
        const char* what;
        std::function<void()> set;
        bool repaints;
    };
    // The order matters, because each step starts from the state the one before it left: "check it
    // again" expects no repaint only because the button has just been checked.
    const std::vector<Step> steps = {
        {"enable an enabled button", [&] { bar.EnableButton(503, TRUE); }, false},
        {"uncheck an unchecked button", [&] { bar.CheckButton(503, FALSE); }, false},
        {"release a released button", [&] { bar.PressButton(503, FALSE); }, false},
        {"show a shown button", [&] { bar.HideButton(503, FALSE); }, false},
        {"disable it", [&] { bar.EnableButton(503, FALSE); }, true},
        {"check it", [&] { bar.CheckButton(503, TRUE); }, true},
        {"check it again", [&] { bar.CheckButton(503, TRUE); }, false},
        {"hide it", [&] { bar.HideButton(503, TRUE); }, true},
    };
    for (const Step& step : steps)
    {
        // Clears what earlier steps left to paint, so the result belongs to this step alone.
        bar.ValidateRect(nullptr);
        step.set();
        // With a null rectangle the call only tells whether anything is waiting to be painted.
        EXPECT_EQ(bar.GetUpdateRect(nullptr) != FALSE, step.repaints) << step.what;
    }
    bar.DestroyWindow();
    parent.DestroyWindow();
}

TEST(DocView, RecentFilesAndProfileLiveUnderTheRegistryKey)
{
    // A device root of its own, so that the registry file is the test's.
    char pattern[] = "/tmp/orva-ui-docview-XXXXXX";
    // mkdtemp replaces the X characters in place, so from here on pattern holds the real directory
    // name and must stay a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const char* old = std::getenv("ORVA_ROOT");
    // Copied because the setenv below may invalidate the pointer from getenv. Later, old serves
    // only to tell "was set" from "was not set".
    std::string saved = old ? old : "";
    setenv("ORVA_ROOT", pattern, 1);
    // The store has to be read anew after the root has changed, or the test would work on the
    // registry loaded before.
    RegReloadStore();
    std::thread ui(
        []
        {
            CHintApp app;
            app.SetRegistryKey(L"OrvaUiTests");
            // A null entry name removes the whole section, so the list starts empty.
            app.WriteProfileString(L"Recent File List", nullptr, nullptr);
            app.LoadStdProfileSettings(3);
            ASSERT_NE(app.m_pRecentFileList, nullptr);
            // With room for three, the list goes: a; b a; c b a; then A.UDF matches a and moves
            // up, giving A c b; then d pushes out b, leaving d A c.
            for (LPCTSTR p : {L"\\a.udf", L"\\b.udf", L"\\c.udf", L"\\A.UDF", L"\\d.udf"})
                app.AddToRecentFileList(p);
            CRecentFileList& list = *app.m_pRecentFileList;
            // Most recent first; a repeated name (any case) moves up; the oldest drops off.
            EXPECT_EQ(list[0], CString(L"\\d.udf"));
            EXPECT_EQ(list[1], CString(L"\\A.UDF"));
            EXPECT_EQ(list[2], CString(L"\\c.udf"));
            list.WriteList();
            // Stored names count from 1, so list[0] is File1 and list[2] is File3. File4 falls
            // back to the given default because only three entries exist.
            EXPECT_EQ(app.GetProfileString(L"Recent File List", L"File1"), CString(L"\\d.udf"));
            EXPECT_EQ(app.GetProfileString(L"Recent File List", L"File3"), CString(L"\\c.udf"));
            EXPECT_EQ(app.GetProfileString(L"Recent File List", L"File4", L"none"), CString(L"none"));
        });
    ui.join();
    RegReloadStore();
    if (old)
        setenv("ORVA_ROOT", saved.c_str(), 1);
    else
        unsetenv("ORVA_ROOT");
    std::filesystem::remove_all(pattern);
}

} // namespace
