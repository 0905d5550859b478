// Menus shown on the screen and answered by taps (headless, through the test driver), and the
// command bar's image buttons.
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/MenuWindow.h"
#include "ui/TestDriver.h"

#include "GdiTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

class CMenuHost : public CWnd
{
public:
    std::vector<UINT> m_commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back(LOWORD(wParam));
        return CWnd::OnCommand(wParam, lParam);
    }
};

class MenuScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, L"Host", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
        m_menu = CreatePopupMenu();
        AppendMenu(m_menu, MF_STRING, 101, L"&Open...\tCtrl+O");
        m_recent = CreatePopupMenu();
        AppendMenu(m_recent, MF_STRING, 201, L"survey.udf");
        AppendMenu(m_recent, MF_STRING, 202, L"roads.udf");
        AppendMenu(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_recent), L"Recent");
        AppendMenu(m_menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m_menu, MF_STRING | MF_CHECKED, 102, L"Show Grid");
        AppendMenu(m_menu, MF_STRING | MF_GRAYED, 103, L"Exit");
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        DestroyMenu(m_menu);
        if (m_host.m_hWnd)
            m_host.DestroyWindow();
    }
    CMenuHost m_host;
    HMENU m_menu = nullptr;
    HMENU m_recent = nullptr;
};

TEST_F(MenuScreenTest, PopupMenuIsDrawnAndAnsweredByTaps)
{
    bool checked = false;
    CTestDriver::OnText(
        L"Show Grid",
        [&](CWnd* menu)
        {
            checked = true;
            CSurface screen;
            ASSERT_TRUE(AfxComposeScreen(screen));
            screen.SavePng(SnapshotFile("menu_popup.png").c_str());
            // Worked out by hand: the menu's top-left corner is at the tap point (30, 40) with a
            // one-pixel black border; items are 18 pixels high below it, the separator 7.
            RECT wr;
            menu->GetWindowRect(&wr);
            EXPECT_EQ(wr.left, 30);
            EXPECT_EQ(wr.top, 40);
            EXPECT_EQ(wr.bottom - wr.top, 2 + 18 * 4 + 7);
            EXPECT_EQ(screen.GetPixel(30, 40), RGB(0, 0, 0));
            EXPECT_EQ(screen.GetPixel(wr.right - 1, wr.bottom - 1), RGB(0, 0, 0));
            EXPECT_EQ(screen.GetPixel(wr.left + 2, wr.top + 2), GetSysColor(COLOR_MENU));
            // The separator's shadow line is at the middle of its 7 pixels (item 3 starts at 1 + 36).
            EXPECT_EQ(screen.GetPixel(wr.left + 10, wr.top + 1 + 36 + 2), GetSysColor(COLOR_BTNSHADOW));
            // The text of the greyed item is drawn in the grey-text colour, the others not.
            int grey = 0, black = 0;
            for (int y = 1 + 18 * 3 + 7; y < 1 + 18 * 4 + 7; ++y)
                for (int x = 17; x < wr.right - wr.left - 17; ++x)
                    grey += screen.GetPixel(wr.left + x, wr.top + y) == GetSysColor(COLOR_GRAYTEXT);
            for (int y = 1; y < 19; ++y)
                for (int x = 17; x < wr.right - wr.left - 17; ++x)
                    black += screen.GetPixel(wr.left + x, wr.top + y) == GetSysColor(COLOR_MENUTEXT);
            EXPECT_GT(grey, 10);
            EXPECT_GT(black, 10);
            // The greyed item cannot be chosen; a tap on it leaves the menu open.
            EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Exit"));
            EXPECT_TRUE(::IsWindow(menu->m_hWnd));
            EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Show Grid"));
        });
    const UINT cmd = TrackPopupMenu(m_menu, TPM_RETURNCMD, 30, 40, 0, m_host.m_hWnd, nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(cmd, 102u);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    // Through a submenu: its own window opens beside its item.
    CTestDriver::OnText(L"Show Grid", [](CWnd* menu) { CTestDriver::TapMenuItem(menu, L"Recent"); });
    CTestDriver::OnText(L"roads.udf",
                        [&](CWnd* sub)
                        {
                            RECT wr;
                            sub->GetWindowRect(&wr);
                            EXPECT_EQ(wr.top, 40 + 18); // its first item level with the "Recent" item
                            CSurface screen;
                            AfxComposeScreen(screen);
                            screen.SavePng(SnapshotFile("menu_submenu.png").c_str());
                            CTestDriver::TapMenuItem(sub, L"roads.udf");
                        });
    EXPECT_TRUE(TrackPopupMenu(m_menu, 0, 30, 40, 0, m_host.m_hWnd, nullptr));
    CTestDriver::DispatchPending();
    EXPECT_EQ(m_host.m_commands, std::vector<UINT>{202});

    // A tap outside dismisses it without a command; a menu near the edge stays on the screen.
    CTestDriver::OnText(L"Show Grid",
                        [](CWnd* menu)
                        {
                            RECT wr;
                            menu->GetWindowRect(&wr);
                            EXPECT_EQ(wr.right, 240);
                            EXPECT_EQ(wr.bottom, 320);
                            CTestDriver::Tap(menu, POINT{-20, -20});
                        });
    EXPECT_EQ(TrackPopupMenu(m_menu, TPM_RETURNCMD, 235, 315, 0, m_host.m_hWnd, nullptr), 0);
    // The keys: the down arrow steps through the items that can be chosen (the separator is
    // passed over), Return chooses; Escape closes the menu without a command.
    CTestDriver::OnText(L"Show Grid",
                        [](CWnd*)
                        {
                            CTestDriver::Key(0x28); // VK_DOWN: "Open..."
                            CTestDriver::Key(0x28); // "Recent"
                            CTestDriver::Key(0x28); // the separator is passed over: "Show Grid"
                            CTestDriver::Key(0x0D); // VK_RETURN
                        });
    EXPECT_EQ(TrackPopupMenu(m_menu, TPM_RETURNCMD, 30, 40, 0, m_host.m_hWnd, nullptr), 102);
    CTestDriver::OnText(L"Show Grid", [](CWnd*) { CTestDriver::Key(0x1B); });
    EXPECT_EQ(TrackPopupMenu(m_menu, TPM_RETURNCMD, 30, 40, 0, m_host.m_hWnd, nullptr), 0);
    // Unanswered, the driver closes it: no command, no hang.
    EXPECT_EQ(TrackPopupMenu(m_menu, TPM_RETURNCMD, 30, 40, 0, m_host.m_hWnd, nullptr), 0);
    EXPECT_EQ(CTestDriver::Unanswered().size(), 1u);
}

// With a submenu open, a tap on an item of the menu it came from chooses that item (the
// submenu closes first); a submenu with no room right of its parent opens on the left of it
// rather than over it.
TEST_F(MenuScreenTest, TapOnTheParentMenuWhileASubmenuIsOpenChoosesTheParentsItem)
{
    CWnd* outer = nullptr;
    RECT outerRect{}, subRect{};
    CTestDriver::OnText(L"Show Grid",
                        [&](CWnd* menu)
                        {
                            outer = menu;
                            menu->GetWindowRect(&outerRect);
                            CTestDriver::TapMenuItem(menu, L"Recent");
                        });
    CTestDriver::OnText(
        L"roads.udf",
        [&](CWnd* sub)
        {
            sub->GetWindowRect(&subRect);
            RECT item;
            ASSERT_TRUE(AfxGetMenuItemRect(outer, L"Open...", &item));
            // The tap lands on the outer menu; the submenu holds the stylus.
            CTestDriver::Tap(outer, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        });
    EXPECT_EQ(TrackPopupMenu(m_menu, TPM_RETURNCMD, 140, 40, 0, m_host.m_hWnd, nullptr), 101);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    // The menu at x 140 leaves 240 - (right - 2) pixels to its right, too few for the submenu:
    // it opens with its right edge 2 pixels into the parent's left edge.
    ASSERT_GT(subRect.right - subRect.left, 240 - (outerRect.right - 2));
    EXPECT_EQ(subRect.right, outerRect.left + 2);
}

// A submenu of eleven items is an item like any other (its item count must not read as the
// separator flag): it shows its text, 18 pixels high, and opens when tapped.
TEST_F(MenuScreenTest, SubmenuWithManyItemsIsNotASeparator)
{
    HMENU zooms = CreatePopupMenu();
    for (UINT k = 0; k < 11; ++k)
        AppendMenu(zooms, MF_STRING, 300 + k, (std::wstring(L"Zoom ") + std::to_wstring(k)).c_str());
    HMENU view = CreatePopupMenu();
    AppendMenu(view, MF_STRING, 401, L"Zoom Everything");
    AppendMenu(view, MF_SEPARATOR, 0, nullptr);
    AppendMenu(view, MF_POPUP, reinterpret_cast<UINT_PTR>(zooms), L"More Zoom Selections");
    AppendMenu(view, MF_STRING, 402, L"Map Layers...");
    RECT item{};
    CTestDriver::OnText(L"Map Layers...",
                        [&](CWnd* menu)
                        {
                            ASSERT_TRUE(AfxGetMenuItemRect(menu, L"More Zoom Selections", &item));
                            CTestDriver::TapMenuItem(menu, L"More Zoom Selections");
                        });
    CTestDriver::OnText(L"Zoom 10", [](CWnd* sub) { CTestDriver::TapMenuItem(sub, L"Zoom 10"); });
    EXPECT_EQ(TrackPopupMenu(view, TPM_RETURNCMD, 10, 10, 0, m_host.m_hWnd, nullptr), 310);
    EXPECT_EQ(item.bottom - item.top, 18);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    DestroyMenu(view);
}

TEST_F(MenuScreenTest, MenuBarDropDownOpensUnderItsButton)
{
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 301, L"New");
    AppendMenu(file, MF_STRING, 302, L"Close");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"File");
    CCeCommandBar cb;
    ASSERT_TRUE(cb.Create(&m_host));
    ASSERT_TRUE(cb.InsertMenuBar(bar));
    cb.UpdateWindow();
    RECT button;
    ASSERT_TRUE(cb.GetItemRect(0, &button));
    CTestDriver::OnText(L"Close",
                        [&](CWnd* menu)
                        {
                            RECT wr;
                            menu->GetWindowRect(&wr);
                            RECT screenButton = button;
                            cb.ClientToScreen(&screenButton);
                            EXPECT_EQ(wr.left, screenButton.left);
                            EXPECT_EQ(wr.top, screenButton.bottom);
                            CSurface screen;
                            AfxComposeScreen(screen);
                            screen.SavePng(SnapshotFile("menu_bar_dropdown.png").c_str());
                            // The bar's button shows pressed (shaded top edge) while its menu is open.
                            EXPECT_EQ(screen.GetPixel(screenButton.left + 5, screenButton.top),
                                      GetSysColor(COLOR_BTNSHADOW));
                            CTestDriver::TapMenuItem(menu, L"Close");
                        });
    CTestDriver::Tap(&cb, POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
    CTestDriver::DispatchPending();
    EXPECT_EQ(m_host.m_commands, std::vector<UINT>{302});
    EXPECT_EQ(CTestDriver::AnsweredCount(), 1);
    cb.DestroyWindow();
    DestroyMenu(bar);
}

// A 16 x 15 image: a blue frame around yellow, so that its place in the button can be checked.
HBITMAP TestImage(UINT id)
{
    if (id != 4711)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 32, 15);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, 32, 15}, inner{1, 1, 15, 14}, second{16, 0, 32, 15};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), yellow = CreateSolidBrush(RGB(255, 255, 0)),
           green = CreateSolidBrush(RGB(0, 128, 0));
    FillRect(dc, &all, blue);
    FillRect(dc, &inner, yellow);
    FillRect(dc, &second, green);
    DeleteObject(blue);
    DeleteObject(yellow);
    DeleteObject(green);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}

TEST_F(MenuScreenTest, CommandBarDrawsTheImagesOfItsButtons)
{
    AfxSetBitmapLoader(&TestImage);
    CCeCommandBar cb;
    ASSERT_TRUE(cb.Create(&m_host));
    const int first = static_cast<int>(cb.SendMessage(TB_ADDBITMAP, 2, 4711));
    EXPECT_EQ(first, 0);
    TBBUTTON ok{};
    ok.iBitmap = first;
    ok.idCommand = IDOK;
    ok.fsState = TBSTATE_ENABLED;
    ok.fsStyle = TBSTYLE_BUTTON;
    ok.iString = -1;
    TBBUTTON other = ok;
    other.iBitmap = first + 1;
    other.idCommand = 77;
    other.fsState = 0; // disabled
    cb.InsertButton(0, &ok);
    cb.InsertButton(1, &other);
    cb.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(24, 24));
    // An image from a handle: the bar keeps its own copy.
    HBITMAP handle = TestImage(4711);
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(handle)};
    EXPECT_EQ(cb.SendMessage(TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&add)), 2);
    DeleteObject(handle);
    TBBUTTON third = ok;
    third.iBitmap = 3;
    third.idCommand = 78;
    cb.InsertButton(2, &third);
    cb.UpdateWindow();
    SaveWindowAsPng(cb.m_hWnd, SnapshotFile("commandbar_images.png").c_str());
    RECT rc;
    ASSERT_TRUE(cb.GetItemRect(0, &rc));
    // The 16 x 15 image is centred in the 24 x 24 button: its corner at (left + 4, top + 4).
    const int x = rc.left + 4, y = rc.top + 4;
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(x, y)), RGB(0, 0, 255));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(x + 1, y + 1)), RGB(255, 255, 0));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(x + 14, y + 13)), RGB(255, 255, 0));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(x + 15, y + 14)), RGB(0, 0, 255));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(x - 1, y)), GetSysColor(COLOR_BTNFACE));
    // The disabled second image is faded: every other pixel is the button face.
    ASSERT_TRUE(cb.GetItemRect(1, &rc));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 4, rc.top + 4)), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 5, rc.top + 4)), RGB(0, 128, 0));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 4, rc.top + 5)), RGB(0, 128, 0));
    // The fourth image (second of the copied bitmap) is green.
    ASSERT_TRUE(cb.GetItemRect(2, &rc));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 8, rc.top + 8)), RGB(0, 128, 0));
    // A press shows the button sunk while the stylus stays on it; lifted elsewhere it is no click.
    ASSERT_TRUE(cb.GetItemRect(0, &rc));
    const CPoint centre((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    CTestDriver::StylusDown(&cb, centre);
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 2, rc.top)), GetSysColor(COLOR_BTNSHADOW));
    CTestDriver::StylusMove(&cb, CPoint(centre.x + 100, centre.y));
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 2, rc.top)), GetSysColor(COLOR_BTNHIGHLIGHT));
    CTestDriver::StylusUp(&cb, CPoint(centre.x + 100, centre.y));
    EXPECT_TRUE(m_host.m_commands.empty());
    CTestDriver::Tap(&cb, centre);
    EXPECT_EQ(m_host.m_commands, std::vector<UINT>{IDOK});
    EXPECT_EQ(CTestDriver::GetPixel(&cb, CPoint(rc.left + 2, rc.top)), GetSysColor(COLOR_BTNHIGHLIGHT));
    cb.DestroyWindow();
    AfxSetBitmapLoader(nullptr);
}

// A dialog with the handheld's command bar: OK as an image button (as the program's dialogs put
// it there), answered by a tap on it.
class CBarDialog : public CDialog
{
public:
    explicit CBarDialog(UINT id) : CDialog(id) {}
    CCeCommandBar m_bar;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_bar.Create(this);
        const int image = static_cast<int>(m_bar.SendMessage(TB_ADDBITMAP, 1, 4711));
        TBBUTTON ok{};
        ok.iBitmap = image;
        ok.idCommand = IDOK;
        ok.fsState = TBSTATE_ENABLED;
        ok.fsStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
        ok.iString = -1;
        m_bar.InsertButton(0, &ok);
        m_bar.SendMessage(TB_SETBUTTONSIZE, 0, MAKELONG(24, 24));
        return TRUE;
    }
};

TEST_F(MenuScreenTest, DialogCommandBarShowsItsOkImageAndAnswersATap)
{
    AfxSetBitmapLoader(&TestImage);
    DialogTemplate t;
    t.caption = L"Options";
    t.pixelUnits = true;
    t.cx = 240;
    t.cy = 320;
    t.style = WS_POPUP;
    t.items = {{1000, WC_EDIT, L"", 10, 40, 100, 20, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0}};
    RegisterDialogTemplate(9311, t);
    CBarDialog dlg(9311);
    bool seen = false;
    CTestDriver::OnDialog(9311,
                          [&](CWnd* w)
                          {
                              seen = true;
                              auto* d = static_cast<CBarDialog*>(w);
                              d->m_bar.UpdateWindow();
                              CSurface screen;
                              AfxComposeScreen(screen);
                              screen.SavePng(SnapshotFile("dialog_commandbar_ok.png").c_str());
                              RECT rc;
                              ASSERT_TRUE(d->m_bar.GetItemRect(0, &rc));
                              d->m_bar.ClientToScreen(&rc);
                              // The image (16 x 15, blue frame around yellow) is centred in the 24 x 24
                              // button.
                              EXPECT_EQ(screen.GetPixel(rc.left + 4, rc.top + 4), RGB(0, 0, 255));
                              EXPECT_EQ(screen.GetPixel(rc.left + 10, rc.top + 10), RGB(255, 255, 0));
                              RECT client = rc;
                              d->m_bar.ScreenToClient(&client);
                              CTestDriver::Tap(&d->m_bar, CPoint((client.left + client.right) / 2,
                                                                 (client.top + client.bottom) / 2));
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(seen);
    UnregisterDialogTemplate(9311);
    AfxSetBitmapLoader(nullptr);
}

} // namespace
