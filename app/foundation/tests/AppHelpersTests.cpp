#include "TestRoot.h"

#include "core/Collections.h"
#include "core/DevicePath.h"
#include "core/Heap.h"
#include "core/MessageWindow.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "foundation/AppHelpers.h"
#include "foundation/DrawHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/tests/TestFoundationServices.h"
#include "project/CUdfFeatureRecord.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/Rect.h"
#include "ui/TestDriver.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace
{
// A basemap element of 64 bytes.
class Element : public CBasemapHeapObject
{
public:
    char payload[64] = {};
};
} // namespace

TEST(BasemapHeaps, BlocksGoBackToTheirOwnHeap)
{
    // No layer heap: the local heap.
    void* local = MemAlloc(32);
    ASSERT_NE(local, nullptr);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, local));
    MemFree(local);
    EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, local));

    HANDLE h1 = HeapCreate(0, 0, 0);
    HANDLE h2 = HeapCreate(0, 0, 0);
    SetBasemapCurrentHeap(h1);
    auto* a = new Element;
    void* block = MemAlloc(100); // a point array of the layer
    SetBasemapCurrentHeap(h2);
    auto* b = new Element;
    SetBasemapCurrentHeap(nullptr);
    EXPECT_EQ(a->m_hHeap, h1);
    EXPECT_TRUE(HeapValidate(h1, 0, a));
    EXPECT_TRUE(HeapValidate(h2, 0, b));
    // Freed in the "wrong" order, with another heap current and the free heap set by the other
    // object: each block still returns to the heap it came from.
    delete b; // sets the free heap to h2
    EXPECT_EQ(GetBasemapFreeHeap(), h2);
    MemFree(block); // a block of h1, freed after an h2 object
    EXPECT_FALSE(HeapValidate(h1, 0, block));
    SetBasemapCurrentHeap(h2);
    delete a;
    SetBasemapCurrentHeap(nullptr);
    EXPECT_FALSE(HeapValidate(h1, 0, a));
    // h2 can go with nothing of h1 in it, and h1 is still sound.
    EXPECT_TRUE(HeapDestroy(h2));
    void* again = HeapAlloc(h1, 0, 16);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(HeapDestroy(h1));
    MemFree(nullptr);
}

TEST(AppHelpers, RecentAndOpenFeatureLists)
{
    std::vector<CUdfOwner<CUdfFeatureRecord>> records;
    std::list<CUdfFeatureRecord*> recent;
    for (int i = 0; i < 21; ++i)
    {
        records.push_back(MakeUdfRecord<CUdfFeatureRecord>());
        records.back()->m_strName.Format(L"F%d", i);
        PushRecentFeature(recent, records.back().get());
    }
    EXPECT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), records[20].get());
    EXPECT_EQ(recent.back(), records[1].get());
    // The same name again: one entry, at the head.
    auto same = MakeUdfRecord<CUdfFeatureRecord>();
    same->m_strName = L"F5";
    PushRecentFeature(recent, same.get());
    EXPECT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), same.get());
    int named = 0;
    for (const CUdfFeatureRecord* r : recent)
        named += r->m_strName == L"F5" ? 1 : 0;
    EXPECT_EQ(named, 1);

    std::list<CUdfFeatureRecord*> open;
    records[0]->SetId(CFeatureId(7));
    records[1]->SetId(CFeatureId(8));
    PushOpenFeature(open, records[0].get());
    PushOpenFeature(open, records[1].get());
    PushOpenFeature(open, records[0].get());
    EXPECT_EQ(open.size(), 2u);
    EXPECT_EQ(open.front(), records[0].get());
    // Without a document nothing happens.
    EXPECT_EQ(AddRecentRecordByType(records[0].get()), nullptr);
    SetLastLoggedRecord(records[0].get());
    EXPECT_EQ(GetActiveDoc(), nullptr);
    EXPECT_EQ(GetActiveMapControl(), nullptr);
    EXPECT_GT(GetFreeMemoryKB(), 0u);
}

TEST(AppHelpers, RunAndWaitStartsAProgramWithoutAShell)
{
    const CString dir = MakeTestFolder(L"run");
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(dir + L"\\job.sh", host));
    {
        std::ofstream script(host);
        script << "#!/bin/sh\nsleep 0.3\n: > \"$(dirname \"$0\")/done.txt\"\n";
    }
    std::filesystem::permissions(host, std::filesystem::perms::owner_all);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(RunAndWait(dir + L"\\job.sh"));
    EXPECT_GE(GetTickCount() - start, 250u);
    EXPECT_TRUE(FileExists(dir + L"\\done.txt"));
    // A name that holds shell syntax is a file name, nothing more.
    EXPECT_FALSE(RunAndWait(dir + L"\\job.sh; touch pwned"));
    EXPECT_FALSE(FileExists(dir + L"\\pwned"));
    EXPECT_FALSE(RunAndWait(dir + L"\\missing.exe"));
}

TEST(AppHelpers, PumpMessagesDispatchesWhatIsWaitingAndKeepsQuit)
{
    std::vector<UINT> got;
    CMessageWindow window;
    ASSERT_TRUE(window.Create(
        [&](UINT message, WPARAM, LPARAM) -> LRESULT
        {
            got.push_back(message);
            return 0;
        }));
    PostMessage(window.GetSafeHwnd(), WM_APP + 1, 0, 0);
    PostMessage(window.GetSafeHwnd(), WM_APP + 2, 0, 0);
    PumpMessages();
    EXPECT_EQ(got, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
    // A quit taken out while pumping is put back for the outer loop.
    PostQuitMessage(3);
    PumpMessages();
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

namespace
{
// A top dialog for the Cancel button.
class DialogServices : public CTestFoundationServices
{
public:
    CWnd* GetTopDialog() override { return dialog; }
    CWnd* dialog = nullptr;
};
} // namespace

TEST(AppHelpers, CancelButtonOverTheTopDialog)
{
    CButton none;
    EXPECT_FALSE(CreateCancelButton(none)); // no dialog, no map control

    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Busy", WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0));
    DialogServices services;
    services.dialog = &parent;
    SetFoundationServices(&services);
    CButton button;
    ASSERT_TRUE(CreateCancelButton(button));
    SetFoundationServices(&TestFoundationDefaults());
    EXPECT_EQ(button.GetDlgCtrlID(), 49999);
    CString text;
    button.GetWindowText(text);
    EXPECT_EQ(text, CString(L"Cancel"));
    CRect r;
    button.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 220);
    EXPECT_EQ(r.Height(), 50);
    CRect pr;
    parent.GetWindowRect(&pr);
    EXPECT_EQ(r.CenterPoint().x, pr.CenterPoint().x);

    EXPECT_TRUE(PollCancelButton(button, L"", 10));
    button.GetWindowText(text);
    EXPECT_EQ(text, CString(L"Cancel"));
    EXPECT_TRUE(PollCancelButton(button, L"Reading", 42));
    button.GetWindowText(text);
    EXPECT_EQ(text, CString(L"Reading (42%)"));
    // A tap elsewhere on the parent is taken and ignored; a tap on the button cancels.
    PostMessage(parent.GetSafeHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(PollCancelButton(button, L"", 0));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, parent.GetSafeHwnd(), WM_LBUTTONDOWN, WM_LBUTTONUP, PM_NOREMOVE));
    POINT centre = pr.CenterPoint();
    parent.ScreenToClient(&centre);
    PostMessage(parent.GetSafeHwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(centre.x, centre.y));
    EXPECT_FALSE(PollCancelButton(button, L"", 0));
    button.DestroyWindow();
    parent.DestroyWindow();
}

namespace
{
// A window that notes the messages of interest it receives.
class CNotingWnd : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT || message == WM_TIMER || message == WM_APP + 7)
            got.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> got;
};
} // namespace

TEST(AppHelpers, CancelButtonDispatchesOnlyThePaintsWaiting)
{
    // The button comes in the middle of a load: a message or a timer dispatched there could take
    // away what the load works on. The paints waiting are dispatched, the rest stays queued.
    CNotingWnd parent, beneath;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Busy", WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0));
    ASSERT_TRUE(beneath.CreateEx(0, nullptr, L"Beneath", WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    PumpMessages();
    parent.got.clear();
    beneath.got.clear();
    beneath.Invalidate();
    PostMessage(parent.GetSafeHwnd(), WM_APP + 7, 0, 0);
    ASSERT_NE(parent.SetTimer(5, 10, nullptr), 0u);
    Sleep(40); // the timer is due
    DialogServices services;
    services.dialog = &parent;
    SetFoundationServices(&services);
    CButton button;
    ASSERT_TRUE(CreateCancelButton(button));
    SetFoundationServices(&TestFoundationDefaults());
    EXPECT_EQ(beneath.got, std::vector<UINT>{WM_PAINT});
    for (UINT message : parent.got)
        EXPECT_EQ(message, static_cast<UINT>(WM_PAINT)) << "a message other than a paint was dispatched";
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, parent.GetSafeHwnd(), WM_APP + 7, WM_APP + 7, PM_REMOVE));
    EXPECT_TRUE(PeekMessage(&msg, parent.GetSafeHwnd(), WM_TIMER, WM_TIMER, PM_NOREMOVE));
    parent.KillTimer(5);
    button.DestroyWindow();
    beneath.DestroyWindow();
    parent.DestroyWindow();
}

TEST(AppHelpers, ShownCancelButtonCountsATapItReceives)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Busy", WS_VISIBLE, CRect(0, 0, 240, 320), nullptr, 0));
    DialogServices services;
    services.dialog = &parent;
    SetFoundationServices(&services);
    CButton button;
    ASSERT_TRUE(ShowCancelButton(button));
    SetFoundationServices(&TestFoundationDefaults());
    EXPECT_TRUE(UpdateCancelButton(button, L"Loading", 5));
    CString text;
    button.GetWindowText(text);
    EXPECT_EQ(text, CString(L"Loading (5%)"));
    // The test driver's tap reaches the button itself (the deepest window under the point).
    CRect r;
    parent.GetClientRect(&r);
    CTestDriver::Tap(&parent, r.CenterPoint());
    EXPECT_FALSE(UpdateCancelButton(button, L"", 6));
    EXPECT_TRUE(UpdateCancelButton(button, L"", 7)); // a tap counts once
    button.DestroyWindow();
    parent.DestroyWindow();
}

namespace
{
// A 40 x 30 memory surface filled with one colour.
struct Surface
{
    explicit Surface(COLORREF fill)
    {
        dc.CreateCompatibleDC(nullptr);
        CDC screen;
        screen.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(40, 30, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                dc.SetPixel(x, y, fill);
    }
    ~Surface() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};
} // namespace

TEST(DrawHelpers, BlendTintsTheInclusiveRectangle)
{
    Surface s(RGB(200, 100, 0));
    BlendRectWithColor(&s.dc, RECT{2, 3, 5, 6}, RGB(0, 0, 255), 0.5f);
    // Each channel: pixel x 0.5 truncated + colour x 0.5 truncated.
    EXPECT_EQ(s.dc.GetPixel(2, 3), RGB(100, 50, 127));
    EXPECT_EQ(s.dc.GetPixel(5, 6), RGB(100, 50, 127)); // right and bottom edges included
    EXPECT_EQ(s.dc.GetPixel(6, 6), RGB(200, 100, 0));
    EXPECT_EQ(s.dc.GetPixel(1, 3), RGB(200, 100, 0));
    BlendRectWithColor(&s.dc, RECT{10, 10, 10, 10}, RGB(255, 255, 255), 1.0f);
    EXPECT_EQ(s.dc.GetPixel(10, 10), RGB(255, 255, 255));
    BlendRectWithColor(&s.dc, RECT{38, 28, 45, 35}, RGB(0, 0, 0), 1.0f); // partly outside
    EXPECT_EQ(s.dc.GetPixel(39, 29), RGB(0, 0, 0));
}

TEST(DrawHelpers, ArrowsPensTextAndTruncation)
{
    Surface s(RGB(255, 255, 255));
    HPEN pen = nullptr;
    HGDIOBJ before = SelectNewPen(&s.dc, PS_SOLID, 1, RGB(255, 0, 0), &pen);
    ASSERT_NE(pen, nullptr);
    EXPECT_FALSE(DrawDirectionArrow(&s.dc, POINT{10, 10}, POINT{12, 10}, 5.0));
    EXPECT_EQ(s.dc.GetPixel(11, 10), RGB(255, 255, 255));
    // A segment from (0, 15) to (30, 15): the head at (15, 15) points right, p = 6, q = 0; lines
    // from (15, 21) and from (15, 9) to (21, 15).
    EXPECT_TRUE(DrawDirectionArrow(&s.dc, POINT{0, 15}, POINT{30, 15}, 5.0));
    EXPECT_EQ(s.dc.GetPixel(15, 21), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(15, 9), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(18, 12), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(5, 15), RGB(255, 255, 255));
    SelectObject(s.dc.GetSafeHdc(), before);
    DeleteObject(pen);

    CString fits = L"ab";
    TruncateTextToWidth(fits, &s.dc, RECT{0, 0, 200, 20});
    EXPECT_EQ(fits, CString(L"ab"));
    CString longText = L"A rather long label that cannot fit";
    const RECT narrow{0, 0, 60, 20};
    TruncateTextToWidth(longText, &s.dc, narrow);
    ASSERT_EQ(longText.Right(3), CString(L"..."));
    const CString prefix = longText.Left(longText.GetLength() - 3);
    const int ellipsis = s.dc.GetTextExtent(CString(L"...")).cx;
    EXPECT_LE(s.dc.GetTextExtent(prefix).cx, 60 - ellipsis - 2);
    // One more character would not have fitted.
    const CString longer = CString(L"A rather long label that cannot fit").Left(prefix.GetLength() + 1);
    EXPECT_GT(s.dc.GetTextExtent(longer).cx, 60 - ellipsis - 2);

    // Centred text leaves the corners alone and marks the middle row.
    Surface t(RGB(255, 255, 255));
    DrawCenteredText(&t.dc, L"W", RECT{0, 0, 40, 30}, 16, true);
    EXPECT_EQ(t.dc.GetPixel(0, 0), RGB(255, 255, 255));
    bool inked = false;
    for (int x = 10; x < 30; ++x)
        inked = inked || t.dc.GetPixel(x, 15) != RGB(255, 255, 255);
    EXPECT_TRUE(inked);
    EXPECT_TRUE(DrawSymbolNoOp(&t.dc, RECT{0, 0, 1, 1}));
}
