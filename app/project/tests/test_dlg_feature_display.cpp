// The Feature Display dialog driven as a user would: modes and the controls they enable, the
// thematic attribute list, symbol sizes, the theme-changed note, cancelling, and a snapshot at
// the default screen size.
#include "project/CAttributeDef.h"
#include "project/CFeatureDisplayDlg.h"
#include "res/ProjectRes.h"

#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// Creates the application object and the hidden-from-tests parent window on first use and hands
// back the same window afterwards, so each test can call it freely, even several times.
CWnd& MainWindow()
{
    // MFC allows one CWinApp per process, so an existing one is reused before a new one is made.
    // The static initialiser runs once, and the object is not deleted here.
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    static CWnd main;
    // The static window outlives single tests; it is created again only when its handle is gone.
    if (!main.m_hWnd)
        main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    app->m_pMainWnd = &main;
    return main;
}

// The directory named by ORVA_SNAPSHOT_DIR wins; otherwise a "snapshots" folder beside the
// executable is used, or the current directory if the executable's path can't be read.
std::filesystem::path SnapshotPath(const char* name)
{
    std::filesystem::path dir;
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        dir = env;
    else
    {
        char buf[4096];
        // readlink adds no terminating null and returns -1 on failure, so the string is built from
        // the returned length and only when that is positive.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        dir = n > 0 ? std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path() /
                          "snapshots"
                    : std::filesystem::current_path();
    }
    // An existing directory is fine here; a failure to create one throws and fails the test.
    std::filesystem::create_directories(dir);
    return dir / name;
}

// A non-null m_pTheme is all that marks an attribute as themed, and so decides whether the dialog
// offers it in the theme list.
CAttributeDef* Attribute(const wchar_t* name, bool themed)
{
    auto* a = new CAttributeDef();
    a->m_strName = name;
    if (themed)
        a->m_pTheme = new CThemeSettings();
    return a;
}

// A definition with attributes "Height" (plain), "Species" and "Condition" (themed).
std::unique_ptr<CFeatureType> TreeDefinition()
{
    auto f = std::make_unique<CFeatureType>();
    f->m_strName = L"Tree";
    f->AddAttribute(Attribute(L"Height", false));
    f->AddAttribute(Attribute(L"Species", true));
    f->AddAttribute(Attribute(L"Condition", true));
    // Mode 1 is feature specific, 0 the global defaults and 2 thematic.
    f->m_nDisplayMode = 1;
    f->m_nSymbolSize = 3;
    f->m_nLineWidth = 2;
    f->m_crColor = 0x0000FF;
    f->m_nSymbolStyle = 35;
    // Deliberately the second themed attribute: a dialog that ignored the stored name and took the
    // first would show "Species" and be noticed.
    f->m_strThemeAttribute = L"Condition";
    f->m_strLabelAttribute = L"Species";
    return f;
}

class FeatureDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    void TearDown() override
    {
        // Checked before Reset, so it sees the state the test body left behind.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    static CComboBox* Combo(CWnd* dlg, int id) { return static_cast<CComboBox*>(dlg->GetDlgItem(id)); }
    // The control is dereferenced unchecked, so the id must exist in the dialog.
    static bool Enabled(CWnd* dlg, int id) { return dlg->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Pending messages are dispatched after the press, so the enabled states are up to date when
    // the caller checks them.
    static void Press(CWnd* dlg, int id)
    {
        CTestDriver::PressButton(dlg, id);
        CTestDriver::DispatchPending();
    }
    // OK is a command on the dialog's command bar, so it is looked up by command index. The cast
    // is unchecked: the window must really be a CStackDialog.
    static void ClickOk(CWnd* dlg)
    {
        auto* d = static_cast<CStackDialog*>(dlg);
        d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
    }
};

TEST_F(FeatureDisplayTest, OpensFromTheDefinitionAndSavesTheChoices)
{
    auto tree = TreeDefinition();
    CFeatureDisplayDlg dlg(tree.get(), &MainWindow());
    // The handler has to be registered before DoModal, which blocks until the dialog closes; the
    // checks and clicks run inside that call.
    CTestDriver::OnDialog(
        IDD_FEATURE_DISPLAY,
        [&](CWnd* w)
        {
            EXPECT_EQ(w->IsDlgButtonChecked(IDC_FD_SPECIFIC), 1u);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_FD_SYMBOL_SIZE), CString(L"3"));
            EXPECT_EQ(CTestDriver::GetText(w, IDC_FD_LINE_WIDTH), CString(L"2"));
            // Only "Species" and "Condition" carry a theme, while the label list below also takes
            // the plain "Height" and so has three entries.
            EXPECT_EQ(Combo(w, IDC_FD_THEME_ATTRIBUTE)->GetCount(), 2);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_FD_THEME_ATTRIBUTE), CString(L"Condition"));
            EXPECT_EQ(Combo(w, IDC_FD_LABEL_ATTRIBUTE)->GetCount(), 3);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_FD_LABEL_ATTRIBUTE), CString(L"Species"));
            // Feature specific: the own settings are enabled, the theme list is not.
            for (int id : {IDC_FD_COLOR, IDC_FD_STYLE, IDC_FD_LINE_WIDTH, IDC_FD_SYMBOL_SIZE})
                EXPECT_TRUE(Enabled(w, id)) << id;
            EXPECT_FALSE(Enabled(w, IDC_FD_THEME_ATTRIBUTE));
            EXPECT_FALSE(Enabled(w, IDC_FD_LABEL_ATTRIBUTE));
            // No symbol icons in this program: no icon button.
            EXPECT_FALSE(w->GetDlgItem(IDC_FD_ICON_SYMBOL)->IsWindowVisible());
            CTestDriver::SaveSnapshot(w, SnapshotPath("feature_display.png").c_str());

            // Sizes start at 1, so index 29 means size 30. SetCurSel sends no selection-change
            // notification, so the dialog has to pick the value up from the list itself.
            Combo(w, IDC_FD_SYMBOL_SIZE)->SetCurSel(29);
            // Back to the global defaults: the own settings are disabled but kept.
            Press(w, IDC_FD_DEFAULT);
            for (int id : {IDC_FD_COLOR, IDC_FD_STYLE, IDC_FD_LINE_WIDTH, IDC_FD_SYMBOL_SIZE})
                EXPECT_FALSE(Enabled(w, id)) << id;
            Press(w, IDC_FD_LABEL);
            EXPECT_TRUE(Enabled(w, IDC_FD_LABEL_ATTRIBUTE));
            ClickOk(w);
        });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Feature.m_nDisplayMode, 0);
    // The size chosen before switching to the defaults is saved although its control was disabled
    // when OK was clicked.
    EXPECT_EQ(dlg.m_Feature.m_nSymbolSize, 30);
    EXPECT_EQ(dlg.m_Feature.m_nLineWidth, 2);
    EXPECT_EQ(dlg.m_Feature.m_crColor, 0x0000FFu);
    EXPECT_EQ(dlg.m_Feature.m_nSymbolStyle, 36); // a stored 35 is shown as the triangle and saved as 36
    EXPECT_EQ(dlg.m_Feature.m_bLabel, 1);
    EXPECT_EQ(dlg.m_Feature.m_strLabelAttribute, CString(L"Species"));
    // Leaving mode 1 for mode 0 with the same theme attribute does not count as a theme change.
    EXPECT_EQ(dlg.m_bThemeChanged, 0);
    // The caller's definition is untouched until it copies the result.
    EXPECT_EQ(tree->m_nSymbolSize, 3);
}

TEST_F(FeatureDisplayTest, ThemeChoicesAndTheirChangeNote)
{
    // A change is reported when the saved attribute name differs from the stored one, compared
    // case-sensitively, or when the mode becomes thematic.
    struct Case
    {
        const wchar_t* stored; // thematic attribute in the definition
        int storedMode;
        bool pickThematic; // press "Thematic"
        // Themed attributes are listed in the order they were added: 0 is "Species", 1 is
        // "Condition".
        int select;        // entry of the theme list to choose, -1 none
        const wchar_t* saved;
        int changed;
    } cases[] = {
        {L"", 0, false, -1, L"Species", 1}, // empty name: the first themed attribute is read back
        {L"Condition", 2, false, -1, L"Condition", 0},
        {L"condition", 2, false, -1, L"Condition", 1}, // only the case differs: a change
        {L"Condition", 2, false, 0, L"Species", 1},
        {L"Condition", 1, true, -1, L"Condition", 1}, // mode now thematic
    };
    for (const Case& c : cases)
    {
        // A fresh definition and dialog per row keep one case's choices out of the next.
        auto tree = TreeDefinition();
        tree->m_strThemeAttribute = c.stored;
        tree->m_nDisplayMode = c.storedMode;
        CFeatureDisplayDlg dlg(tree.get(), &MainWindow());
        CTestDriver::OnDialog(IDD_FEATURE_DISPLAY,
                              [&](CWnd* w)
                              {
                                  EXPECT_TRUE(Enabled(w, IDC_FD_THEMATIC));
                                  if (c.pickThematic)
                                      Press(w, IDC_FD_THEMATIC);
                                  // The list is usable exactly when the mode is thematic, whether
                                  // stored that way or just picked.
                                  EXPECT_EQ(Enabled(w, IDC_FD_THEME_ATTRIBUTE),
                                            c.pickThematic || c.storedMode == 2);
                                  if (c.select >= 0)
                                      Combo(w, IDC_FD_THEME_ATTRIBUTE)->SetCurSel(c.select);
                                  ClickOk(w);
                              });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_Feature.m_strThemeAttribute, CString(c.saved)) << CString(c.stored).GetString();
        EXPECT_EQ(dlg.m_bThemeChanged, c.changed) << CString(c.stored).GetString();
    }
}

TEST_F(FeatureDisplayTest, WithoutThemedAttributesThematicIsOffAndModeTwoBecomesZero)
{
    // Both dialogs below get this object's address, so it must outlive them.
    CFeatureType plain;
    plain.m_strName = L"Gate";
    plain.AddAttribute(Attribute(L"Width", false));
    plain.m_nDisplayMode = 2;
    CFeatureDisplayDlg dlg(&plain, &MainWindow());
    CTestDriver::OnDialog(IDD_FEATURE_DISPLAY,
                          [&](CWnd* w)
                          {
                              EXPECT_FALSE(Enabled(w, IDC_FD_THEMATIC));
                              EXPECT_EQ(w->IsDlgButtonChecked(IDC_FD_DEFAULT), 1u);
                              ClickOk(w);
                          });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Feature.m_nDisplayMode, 0);

    // Cancel leaves the working copy's result unused and reports no change.
    CFeatureDisplayDlg cancelled(&plain, &MainWindow());
    CTestDriver::OnDialog(IDD_FEATURE_DISPLAY, [](CWnd* w) { CTestDriver::Key(VK_ESCAPE, w); });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_bThemeChanged, 0);
    // Still 2 after both dialogs: the accepted one put its 0 in its own m_Feature only.
    EXPECT_EQ(plain.m_nDisplayMode, 2);
}
// The symbol button shows the feature type's icon and, below it, the caption "Symbol".
TEST_F(FeatureDisplayTest, TheSymbolButtonShowsTheIconWithItsCaption)
{
    // COLORREF keeps red in the low byte, so blue is 0xFF0000 here but 0x0000FF in the 32-bit
    // bitmap data below.
    const COLORREF blue = RGB(0, 0, 255);
    std::vector<DWORD> pixels(16 * 16, 0x0000FF); // 0x00RRGGBB
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, pixels.data());
    // One bit per pixel in 16 rows of 2 bytes gives 32 bytes; a zero mask bit makes the icon pixel
    // opaque.
    const unsigned char opaque[32] = {};
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, opaque);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they can be deleted even though the icon lives
    // on.
    DeleteObject(mask);
    DeleteObject(colour);
    ASSERT_NE(icon, nullptr);
    const std::vector<HICON> icons{nullptr, icon};
    // The icon list is a static shared by every dialog, and it will point to a local vector. The
    // old value is put back after the dialog closes, as another test expects the button hidden.
    const std::vector<HICON>* previous = CFeatureDisplayDlg::s_pSymbolIcons;
    CFeatureDisplayDlg::s_pSymbolIcons = &icons;

    std::unique_ptr<CFeatureType> tree = TreeDefinition();
    // Index into the icon list: 1 selects the blue icon, 0 the null entry.
    tree->m_nIconSymbol = 1;
    CFeatureDisplayDlg dlg(tree.get(), &MainWindow());
    int iconPixels = 0, textPixels = 0;
    CString caption;
    CTestDriver::OnDialog(
        IDD_FEATURE_DISPLAY,
        [&](CWnd* w)
        {
            CWnd* button = w->GetDlgItem(IDC_FD_ICON_SYMBOL);
            ASSERT_TRUE(button && button->IsWindowVisible());
            button->GetWindowText(caption);
            // Forces any outstanding paint now, so the pixels read below are the finished button.
            button->UpdateWindow();
            CRect r;
            button->GetClientRect(&r);
            // The icon's colour anywhere on the button; the caption's ink inside
            // its edge, which has dark lines of its own.
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                {
                    const COLORREF c = CTestDriver::GetPixel(button, {x, y});
                    iconPixels += c == blue;
                    // Skips a 3-pixel border: with a client height of 40, rows 3 to 36 count.
                    const bool inside =
                        y >= r.top + 3 && y < r.bottom - 3 && x >= r.left + 3 && x < r.right - 3;
                    textPixels += inside && c == GetSysColor(COLOR_BTNTEXT);
                }
            CTestDriver::SaveSnapshot(w, SnapshotPath("feature_display_symbol.png").string().c_str());
            ClickOk(w);
        });
    // EXPECT rather than ASSERT, so a failure still reaches the restore and DestroyIcon below.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CFeatureDisplayDlg::s_pSymbolIcons = previous;
    DestroyIcon(icon);
    EXPECT_EQ(caption, L"Symbol");
    // All 256 icon pixels are blue and opaque, so the icon must be drawn whole and not scaled
    // down.
    EXPECT_GE(iconPixels, 16 * 16);
    // A loose lower bound, since the exact number of ink pixels depends on the font.
    EXPECT_GT(textPixels, 10);
}
} // namespace
