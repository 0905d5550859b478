// The script toolbar: buttons in one row at the bottom of the main window, their taps raising
// "OnUserCommand" or running a command, and the functions that shape menus, mode bar and map.
#include "TestPaths.h"
#include "HostTestUtil.h"

#include "attributes/CIconButton.h"
#include "res/FoundationRes.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

#include <algorithm>

using namespace hosttest;

namespace
{
// The main window: user commands go to the script host as the view passes them, the others are
// kept.
class CMainWindow : public CWnd
{
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const UINT id = LOWORD(wParam);
        if (id >= 32936 && id <= 32956)
            CScriptHost::GetInstance()->FireUserCommandEvent(id);
        else
            m_Commands.push_back(id);
        return CWnd::OnCommand(wParam, lParam) || true;
    }
    std::vector<UINT> m_Commands;
};
} // namespace

TEST_F(HostTest, ScriptButtonsInTheToolbar)
{
    CMainWindow main;
    main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    m_App.m_pMain = &main;
    const std::string script = "event create OnUserCommand h\n"
                               "x = dump(\"neg\", orva_createbutton(-1, " +
                               std::to_string(IDI_MSG_STOP) +
                               "))\n"
                               "x = dump(\"new\", orva_createbutton(0, " +
                               std::to_string(IDI_MSG_STOP) +
                               "))\n"
                               "x = orva_createbutton(5, " +
                               std::to_string(IDI_MSG_QUESTION) +
                               ")\n"
                               "x = orva_createbutton(32827, " +
                               std::to_string(IDI_MSG_INFORMATION) +
                               ", 24)\n"
                               "stayresident\nend\nsub h(v)\nx = dump(\"user\", v)\nendsub\n";
    ASSERT_TRUE(m_pHost->RunScript(WriteScript("buttons.bas", script).c_str()));
    ASSERT_EQ(m_pHost->GetButtons().size(), 3u);

    // One row, 2 pixels apart; the first button (16 + 6) sets the band's height (+ 2).
    const UINT ids[] = {32936, 32941, 32827};
    const int lefts[] = {1, 25, 49};
    const int sides[] = {22, 22, 30};
    for (int i = 0; i < 3; ++i)
    {
        CWnd* b = m_pHost->GetButtons()[static_cast<std::size_t>(i)];
        EXPECT_EQ(b->GetDlgCtrlID(), static_cast<int>(ids[i]));
        RECT r{};
        b->GetWindowRect(&r);
        m_pHost->GetButtonRelay().ScreenToClient(&r);
        EXPECT_EQ(r.left, lefts[i]) << i;
        EXPECT_EQ(r.top, 1) << i;
        EXPECT_EQ(r.right - r.left, sides[i]) << i;
    }
    RECT relay{}, bar{}, client{};
    m_pHost->GetButtonRelay().GetClientRect(&relay);
    EXPECT_EQ(relay.bottom, 24);
    CWnd* toolbar = m_pHost->GetScriptToolbar(99);
    toolbar->GetWindowRect(&bar);
    main.ScreenToClient(&bar);
    main.GetClientRect(&client);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.right - bar.left, client.right);
    EXPECT_EQ(toolbar->GetDlgCtrlID(), 0xE804);

    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(&main, ORVA_SNAPSHOT_DIR "/script_toolbar.png"));

    // Taps: the two user commands reach the script as 0 and 5, the third runs Zoom Everything.
    for (int i = 0; i < 3; ++i)
        CTestDriver::Tap(m_pHost->GetButtons()[static_cast<std::size_t>(i)], POINT{8, 8});
    ASSERT_EQ(Dumps().size(), 4u);
    EXPECT_EQ(Dumps()[0].substr(0, 6), L"neg|n:");
    EXPECT_EQ(std::wcstod(Dumps()[0].c_str() + 6, nullptr), -1.0);
    EXPECT_EQ(std::wcstod(Dumps()[1].c_str() + 6, nullptr), -1.0); // a made button gives -1 too
    EXPECT_EQ(std::wcstod(Dumps()[2].c_str() + 7, nullptr), 0.0);
    EXPECT_EQ(std::wcstod(Dumps()[3].c_str() + 7, nullptr), 5.0);
    EXPECT_EQ(main.m_Commands, (std::vector<UINT>{32827}));

    // An id that its WM_COMMAND cannot carry (65536 + 32827 would arrive as Zoom Everything)
    // makes no button.
    ASSERT_TRUE(m_pHost->RunScript(WriteScript("wrap.bas", "x = dump(\"wrap\", orva_createbutton(98363, " +
                                                               std::to_string(IDI_MSG_STOP) + "))\n")
                                       .c_str()));
    EXPECT_EQ(m_pHost->GetButtons().size(), 3u);
    ASSERT_EQ(Dumps().size(), 5u);
    EXPECT_EQ(std::wcstod(Dumps()[4].c_str() + 7, nullptr), -1.0);
    m_App.m_pMain = nullptr;
    m_pHost.reset(); // the toolbar and buttons go with the host
    main.DestroyWindow();
}

// A button's icon is drawn at the size the script asks for: the 16-pixel picture scaled to the
// size. The icon sits where the button places an icon (a 32-pixel box from a 32-pixel wide face
// up, a 16-pixel box below), so each button shows the 16-pixel button's icon magnified.
TEST_F(HostTest, ScriptButtonIconsTakeTheSizeAsked)
{
    CMainWindow main;
    main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    m_App.m_pMain = &main;
    const std::string icon = std::to_string(IDI_MSG_STOP);
    // The largest first: the first button sets the toolbar's height.
    ASSERT_TRUE(
        m_pHost->RunScript(WriteScript("sizes.bas", "x = orva_createbutton(1, " + icon + ", 48)\n" +
                                                        "x = orva_createbutton(2, " + icon + ", 32)\n" +
                                                        "x = orva_createbutton(3, " + icon + ")\n")
                               .c_str()));
    ASSERT_EQ(m_pHost->GetButtons().size(), 3u);
    CWnd* large = m_pHost->GetButtons()[0];
    CWnd* doubled = m_pHost->GetButtons()[1];
    CWnd* standard = m_pHost->GetButtons()[2];
    auto pixel = [](CWnd* w, int x, int y) { return CTestDriver::GetPixel(w, POINT{x, y}); };
    // The snapshot paints the toolbar and its buttons, whose pixels are read below.
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    EXPECT_TRUE(CTestDriver::SaveSnapshot(&main, ORVA_SNAPSHOT_DIR "/script_toolbar_sizes.png"));

    // The standard button (22 pixels, face 1..20): the 16-pixel icon at (3, 3).
    COLORREF picture[16][16];
    std::vector<COLORREF> colours;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            picture[y][x] = pixel(standard, 3 + x, 3 + y);
            if (std::find(colours.begin(), colours.end(), picture[y][x]) == colours.end())
                colours.push_back(picture[y][x]);
        }
    ASSERT_GE(colours.size(), 3u) << "the picture has colours of its own beside the face";

    // Size 32 (38 pixels, face 1..36): a 32-pixel icon at (3, 3), each picture pixel 2 x 2.
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            wrong += pixel(doubled, 3 + x, 3 + y) != picture[y / 2][x / 2];
    EXPECT_EQ(wrong, 0) << "of 1024 pixels of the doubled icon";

    // Size 48 (54 pixels, face 1..52): the box is 32 pixels, centred at (11, 11); the 48-pixel icon
    // starts there in its own size, each picture pixel 3 x 3, and is cut by the face's edge.
    wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            wrong += pixel(large, 11 + x, 11 + y) != picture[y / 3][x / 3];
    EXPECT_EQ(wrong, 0) << "of 1600 pixels of the tripled icon";

    m_App.m_pMain = nullptr;
    m_pHost.reset();
    main.DestroyWindow();
}

TEST_F(HostTest, MenusModeBarAndMapBoxes)
{
    CMenu menu;
    menu.CreateMenu();
    menu.AppendMenu(MF_STRING, 1, L"File");
    menu.AppendMenu(MF_STRING, 2, L"Edit");
    menu.AppendMenu(MF_STRING, 3, L"View");
    m_App.m_pMenu = &menu;
    const std::wstring path = WriteScript(
        "ui.bas",
        "x = dump(\"count\", orva_getnummenuitems(0, 0))\nx = dump(\"few\", orva_getnummenuitems(0))\n"
        "x = dump(\"rm\", orva_removemenu(0, 1))\nx = dump(\"count\", orva_getnummenuitems(1, 1))\n"
        "x = dump(\"bar\", orva_toolbarshow(0))\nx = dump(\"bar\", orva_toolbarshow(1, 0, 1))\n"
        "x = dump(\"mode\", orva_setmodebox(\"GPS\"))\nx = dump(\"zoom\", orva_showzoommenu(1))\n"
        "x = dump(\"msg\", orva_messagebox(\"Hello\"))\nx = dump(\"top\", orva_windowtotop(\"x\"))\n");
    EXPECT_TRUE(m_pHost->RunScript(path.c_str()));
    std::vector<double> got;
    for (const std::wstring& d : Dumps())
        got.push_back(std::wcstod(d.c_str() + d.find(L":") + 1, nullptr));
    EXPECT_EQ(got, (std::vector<double>{3, -1, 1, 2, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(menu.GetMenuItemCount(), 2u);
    EXPECT_EQ(std::wstring(m_App.m_strModeBox), L"GPS");
    EXPECT_TRUE(m_App.m_bMenuBox);
    EXPECT_EQ(m_App.m_Log, (std::vector<std::wstring>{L"menu states", L"bar 1 off", L"option 1 off",
                                                      L"bar 1 on", L"option 1 on", L"bar 2 off",
                                                      L"option 2 off", L"bar 0 on", L"message Hello"}));
    // Without a map view the "Menu" box function gives -1.
    m_App.m_bMap = false;
    Dumps().clear();
    WriteScript("nomap.bas", "x = dump(\"zoom\", orva_showzoommenu(1))\n");
    m_pHost->RunScript(L"\\nomap.bas");
    ASSERT_EQ(Dumps().size(), 1u);
    EXPECT_EQ(std::wcstod(Dumps()[0].c_str() + 7, nullptr), -1.0);
    m_App.m_pMenu = nullptr;
}
