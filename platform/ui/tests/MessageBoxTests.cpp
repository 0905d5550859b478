// Message boxes and the test driver: modal loops answered by handlers (nested too), the owner
// disabled while a box is open, unanswered boxes closed and recorded, and injected stylus and
// key input reaching the right window.
#include "ui/Gdi.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// Where snapshots for people to look at go: $ORVA_SNAPSHOT_DIR, else beside the test program.
std::filesystem::path SnapshotFolder()
{
    // An override is returned as it stands, with no check that the folder exists.
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        return env;
    char buf[4096];
    // readlink writes no terminator, so one byte is held back: n is at most 4095 and buf[n] stays
    // inside the array.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::filesystem::current_path();
    buf[n] = '\0';
    return std::filesystem::path(buf).parent_path();
}

// Gives each test an emptied driver and a visible 240 by 320 owner window. The box tests register
// a handler first and then open the box, because the MessageBox call does not return until the box
// has ended.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        // A fatal failure here makes the framework skip the test body, so no test runs without its
        // owner window.
        ASSERT_TRUE(
            m_owner.CreateEx(0, nullptr, L"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    }
    void TearDown() override
    {
        // Handlers go first, as their lambdas captured locals of a test body that has already
        // returned. The dispatch comes last, to run what the destruction queued while m_owner
        // still exists.
        CTestDriver::Reset();
        m_owner.DestroyWindow();
        CTestDriver::DispatchPending();
    }
    CWnd m_owner;
};

TEST_F(MessageBoxTest, ButtonsOfEachTypeAndTheirAnswers)
{
    // One row per box type: the button to press, which is also the expected answer, and the full
    // set of buttons the box must have.
    struct Case
    {
        UINT type;
        int press;
        std::vector<int> buttons;
    } cases[] = {
        {MB_OK, IDOK, {IDOK}},
        {MB_OKCANCEL, IDCANCEL, {IDOK, IDCANCEL}},
        {MB_YESNO, IDNO, {IDYES, IDNO}},
        {MB_YESNOCANCEL, IDYES, {IDYES, IDNO, IDCANCEL}},
        {MB_RETRYCANCEL, IDRETRY, {IDRETRY, IDCANCEL}},
        {MB_ABORTRETRYIGNORE, IDIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    };
    for (auto& c : cases)
    {
        std::vector<int> seen;
        bool ownerDisabled = false;
        // Registered anew on each pass because a handler answers one box by default. Capturing
        // locals by reference works since the box ends within the same pass.
        CTestDriver::OnText(L"Save the project?",
                            [&](CWnd* box)
                            {
                                // All seven ids are probed, so a surplus button is caught as well
                                // as a missing one.
                                for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                                    if (box->GetDlgItem(id))
                                        seen.push_back(id);
                                // Only noted here, while the box is up; after MessageBox returns
                                // the owner is enabled again.
                                ownerDisabled = !m_owner.IsWindowEnabled();
                                EXPECT_TRUE(CTestDriver::PressButton(box, c.press));
                            });
        int answer = m_owner.MessageBox(L"Save the project?", L"Project", c.type);
        EXPECT_EQ(answer, c.press) << c.type;
        // Both lists are sorted because only membership matters: MB_YESNOCANCEL is probed as
        // Cancel, Yes, No but its row lists Yes, No, Cancel.
        std::sort(seen.begin(), seen.end());
        std::vector<int> expected = c.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << c.type;
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(m_owner.IsWindowEnabled()); // enabled again afterwards
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(MessageBoxTest, NestedModalBoxesAreAnsweredInnermostFirst)
{
    std::vector<std::string> order;
    int inner = 0;
    // This handler runs inside the outer box's loop and blocks in its own MessageBox call, so the
    // outer button can be pressed only after the inner box has its answer.
    CTestDriver::OnText(L"Overwrite the file?",
                        [&](CWnd* outer)
                        {
                            order.push_back("outer opened");
                            // While the outer box is open, a second one opens above it.
                            inner = ::MessageBox(outer->m_hWnd, L"Are you sure?", L"Confirm", MB_YESNO);
                            order.push_back("inner answered");
                            EXPECT_FALSE(outer->IsWindowEnabled() ==
                                         FALSE); // re-enabled when the inner box closed
                            CTestDriver::PressButton(outer, IDOK);
                        });
    CTestDriver::OnText(L"Are you sure?",
                        [&](CWnd* box)
                        {
                            order.push_back("inner opened");
                            // With two boxes open, the modal window is the newest one.
                            EXPECT_EQ(CTestDriver::GetModalWindow(), box);
                            CTestDriver::PressButton(box, IDNO);
                        });
    int outer = AfxMessageBox(L"Overwrite the file?", MB_OKCANCEL);
    EXPECT_EQ(outer, IDOK);
    EXPECT_EQ(inner, IDNO);
    EXPECT_EQ(order, (std::vector<std::string>{"outer opened", "inner opened", "inner answered"}));
    EXPECT_EQ(CTestDriver::AnsweredCount(), 2);
}

TEST_F(MessageBoxTest, KeysAnswerAndUnansweredBoxesAreClosedAndRecorded)
{
    CTestDriver::OnText(L"Cancel the transfer?", [](CWnd* box) { CTestDriver::Key(VK_ESCAPE, box); });
    EXPECT_EQ(m_owner.MessageBox(L"Cancel the transfer?", nullptr, MB_OKCANCEL), IDCANCEL);
    // MB_DEFBUTTON2 makes No the default, so IDNO shows that Enter follows the default button and
    // not simply the first.
    CTestDriver::OnText(L"Continue?", [](CWnd* box) { CTestDriver::Key(VK_RETURN, box); });
    EXPECT_EQ(m_owner.MessageBox(L"Continue?", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
    // A button's underlined letter presses it.
    const struct
    {
        UINT type;
        const wchar_t* typed;
        int result;
    } letters[] = {{MB_YESNO, L"y", IDYES},
                   {MB_YESNOCANCEL, L"N", IDNO},
                   {MB_ABORTRETRYIGNORE, L"r", IDRETRY},
                   {MB_ABORTRETRYIGNORE, L"i", IDIGNORE}};
    for (const auto& l : letters)
    {
        // Type names no window, so the letter has to find the open box by itself. The rows mix
        // cases: "y" and "N" must both work.
        CTestDriver::OnText(L"Try again?", [&l](CWnd*) { CTestDriver::Type(l.typed); });
        EXPECT_EQ(m_owner.MessageBox(L"Try again?", nullptr, l.type), l.result)
            << static_cast<char>(l.typed[0]);
    }

    // Nobody answers: the box is closed rather than left hanging, and the test can see it.
    EXPECT_EQ(m_owner.MessageBox(L"Unexpected question", L"Surprise", MB_YESNOCANCEL), IDCANCEL);
    auto unanswered = CTestDriver::Unanswered();
    ASSERT_EQ(unanswered.size(), 1u);
    // The record holds the box's title, not its text.
    EXPECT_EQ(unanswered[0], L"Surprise");
    // A handler registered for one use answers once.
    EXPECT_EQ(m_owner.MessageBox(L"Continue?", nullptr, MB_YESNO), IDCANCEL);
    // The earlier look at the list did not empty it: this box adds a second entry to the first.
    EXPECT_EQ(CTestDriver::Unanswered().size(), 2u);
}

TEST_F(MessageBoxTest, AHandlerThatLeavesTheBoxOpenCannotHangTheTest)
{
    CTestDriver::SetStallTicks(2);
    bool called = false;
    CTestDriver::OnText(L"Waiting", [&](CWnd*) { called = true; });
    // IDCANCEL comes back although a Yes/No box has no Cancel button, so it cannot be confused
    // with a pressed button.
    EXPECT_EQ(m_owner.MessageBox(L"Waiting", L"Stuck", MB_YESNO), IDCANCEL);
    EXPECT_TRUE(called);
    auto unanswered = CTestDriver::Unanswered();
    ASSERT_EQ(unanswered.size(), 1u);
    // The suffix tells a box whose handler ran without closing it from one that had no handler.
    EXPECT_EQ(unanswered[0], L"Stuck (stalled)");
}

TEST_F(MessageBoxTest, WaitCursorsNest)
{
    EXPECT_FALSE(AfxIsWaitCursorShown());
    {
        CWaitCursor outer;
        {
            CWaitCursor inner;
            EXPECT_TRUE(AfxIsWaitCursorShown());
        }
        // The inner object's end must not take the wait cursor away while the outer one lives.
        EXPECT_TRUE(AfxIsWaitCursorShown());
    }
    EXPECT_FALSE(AfxIsWaitCursorShown());
}

TEST_F(MessageBoxTest, SnapshotOfAMessageBox)
{
    std::filesystem::path out = SnapshotFolder() / "ui_message_box.png";
    // A picture left by an earlier run would satisfy the existence check below.
    std::filesystem::remove(out);
    // Starts as a value that is no real colour, so the comparison fails if the handler never runs.
    COLORREF face = CLR_INVALID;
    // Part of the text is enough to match: the box's message is longer and has two lines.
    CTestDriver::OnText(L"GPS receiver",
                        [&](CWnd* box)
                        {
                            EXPECT_TRUE(CTestDriver::SaveSnapshot(box, out.string().c_str()));
                            // The box's own background (button face) shows beside its text.
                            RECT client;
                            box->GetClientRect(&client);
                            // bottom is one past the last row, so this is the third pixel from the
                            // left in the second row from the bottom.
                            face = CTestDriver::GetPixel(box, CPoint(2, client.bottom - 2));
                            CTestDriver::PressButton(box, IDRETRY);
                        });
    EXPECT_EQ(m_owner.MessageBox(L"No data from the GPS receiver.\nCheck the cable and the port.", L"GPS",
                                 MB_RETRYCANCEL | MB_ICONEXCLAMATION),
              IDRETRY);
    EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
    ASSERT_TRUE(std::filesystem::exists(out));
    // Only a rough guard against an empty or cut-off file; the picture itself is left to a person.
    EXPECT_GT(std::filesystem::file_size(out), 100u);
}

// A drawing surface recording the stylus.
class CPad : public CWnd
{
public:
    std::vector<std::wstring> m_events;
    void Add(const wchar_t* what, CPoint p)
    {
        m_events.push_back(std::wstring(what) + std::to_wstring(p.x) + L"," + std::to_wstring(p.y));
    }
    void OnLButtonDown(UINT, CPoint p)
    {
        Add(L"down ", p);
        // Without the capture, the later move outside the pad would not be recorded.
        SetCapture();
    }
    void OnMouseMove(UINT, CPoint p) { Add(L"move ", p); }
    void OnLButtonUp(UINT, CPoint p)
    {
        Add(L"up ", p);
        // Ends what the press began; otherwise the pad would also receive the tap aimed at the
        // owner.
        ReleaseCapture();
    }
    void OnChar(UINT c, UINT, UINT) { m_events.push_back(std::wstring(L"char ") + static_cast<wchar_t>(c)); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CPad, CWnd)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CHAR()
END_MESSAGE_MAP()

TEST_F(MessageBoxTest, InjectedStylusAndKeysReachTheWindowUnderThePoint)
{
    CPad pad;
    // The pad's corner at (20, 40) is what gets subtracted from owner points: (30, 50) arrives as
    // 10,10, (200, 10) as 180,-30 and (25, 45) as 5,5.
    ASSERT_TRUE(pad.Create(nullptr, L"", WS_VISIBLE, RECT{20, 40, 120, 140}, &m_owner, 5));
    // Points in the owner's client area; the pad sees its own coordinates.
    CTestDriver::StylusDown(&m_owner, CPoint(30, 50));
    // With the capture held, a move outside the pad still goes to it.
    CTestDriver::StylusMove(&m_owner, CPoint(200, 10));
    CTestDriver::StylusUp(&m_owner, CPoint(25, 45));
    EXPECT_EQ(pad.m_events, (std::vector<std::wstring>{L"down 10,10", L"move 180,-30", L"up 5,5"}));
    EXPECT_EQ(CWnd::GetCapture(), nullptr);

    pad.m_events.clear();
    CTestDriver::Tap(&m_owner, CPoint(5, 5)); // outside the pad
    EXPECT_TRUE(pad.m_events.empty());

    // Keys go to the window with the focus, not to the one under the stylus.
    pad.SetFocus();
    CTestDriver::Type(L"ab");
    // A key press must also produce its character, hence the last entry: "char " followed by the
    // space itself.
    CTestDriver::Key(VK_SPACE);
    EXPECT_EQ(pad.m_events, (std::vector<std::wstring>{L"char a", L"char b", L"char  "}));
}

} // namespace
