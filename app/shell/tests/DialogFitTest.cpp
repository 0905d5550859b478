// Every dialog template of the program on the handheld's 240 x 320 screen: each is opened with
// the program's dialog classes around it (the stack dialog with its command bar for top-level
// dialogs, the plain dialog for the few that have none, a page inside a full-screen stack dialog
// for child templates), and each control must lie on the screen, below the command bar of its
// dialog, with its text inside its rectangle as the control draws it (the text extent of the
// control's own font, wrapped as the control wraps it). A picture of each dialog is saved.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "basemap/BasemapServices.h"
#include "basemap/MifExportRes.h"
#include "basemapui/BasemapUiServices.h"
#include "export/ExportShell.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CStackDialog.h"
#include "foundation/CStyleButton.h"
#include "foundation/MessageDialogs.h"
#include "ui/MessageBox.h"
#include "res/FoundationRes.h"
#include "res/AttributesRes.h"
#include "res/BasemapUiRes.h"
#include "res/DevicesRes.h"
#include "res/MapToolsRes.h"
#include "res/OrvaResources.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/Display.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

void RegisterFeatureCodesResources();
void RegisterDevicesResources();
void RegisterMapControlDialogs();
void RegisterMapToolsResources();
void RegisterAttributesResources();
void RegisterAttributePagesResources();

namespace
{
// Top-level dialogs whose classes are plain dialogs without a command bar.
const std::set<UINT> kPlainDialogs = {IDD_MT_HEX_SELECTOR,   IDD_MT_PATTERN_GENERATOR, IDD_MT_POINT_LAYOUT,
                                      IDD_MT_LABELING_ORDER, IDD_MT_SNAP_SETTINGS,     IDD_MT_EDIT_OBJECT,
                                      IDD_WAIT_LASER_SHOT,   IDD_LAYER_HELP,           IDD_LEGEND_HELP,
                                      IDD_SPLASH};

// Dialogs whose classes lay out or fill their controls themselves are opened through them.
const std::map<UINT, std::function<void(CWnd*)>>& RealOpeners()
{
    static const std::map<UINT, std::function<void(CWnd*)>> openers = {
        {IDD_MESSAGEBOX,
         [](CWnd*)
         {
             ShowMessageDontAsk(true,
                                L"The feature file could not be read. Do you want to choose another one now?",
                                MB_YESNOCANCEL);
         }},
        {IDD_NOTICE,
         [](CWnd* parent)
         {
             CNoticeDlg dlg(L"A notice of several lines\r\nwith a second line.", L"Notice", parent);
             dlg.DoModal();
         }},
        {IDD_FILE_DIALOG,
         [](CWnd*)
         {
             CFileDialogCE2 dlg(true, L"FEA", nullptr, 0x1004,
                                L"Feature file (*.fea)|*.fea|All Files (*.*)|*.*||");
             dlg.m_strInitialDir = GetOrvaApp()->m_DataFolder; // a folder two levels deep
             dlg.DoModal();
         }},
        {IDD_STYLE_PALETTE,
         [](CWnd*)
         {
             CStylePaletteDlg dlg(nullptr);
             dlg.DoModal();
         }},
    };
    return openers;
}

// Templates the program never shows as they stand: the colour palette's class opens the colour
// chooser instead; the attributes dialog and its form place their frame and their fields below
// the command bar themselves, from the feature's attributes.
const std::set<UINT> kNeverShown = {IDD_COLOR_PALETTE, IDD_ATTRIBUTES, IDD_ATTRIBUTE_FORM};

std::string Narrow(const std::wstring& w)
{
    std::string s;
    for (wchar_t c : w)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

std::wstring ClassOf(HWND h)
{
    wchar_t name[64] = L"";
    ::GetClassName(h, name, 64);
    return name;
}

std::wstring TextOf(HWND h)
{
    wchar_t text[512] = L"";
    ::GetWindowText(h, text, 512);
    return text;
}

// The rectangle the text needs when drawn with the control's font in the given width (DT_CALCRECT).
SIZE Needed(HWND ctl, const std::wstring& text, UINT format, int width)
{
    HDC dc = ::CreateCompatibleDC(nullptr);
    HFONT font = reinterpret_cast<HFONT>(::SendMessage(ctl, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    RECT rc{0, 0, width, 0};
    ::DrawText(dc, text.c_str(), -1, &rc, format | DT_CALCRECT);
    if (old)
        ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// What is wrong with one control's text: empty when it fits.
std::string TextProblem(HWND ctl)
{
    const std::wstring cls = ClassOf(ctl), text = TextOf(ctl);
    if (text.empty())
        return {};
    RECT rc;
    ::GetClientRect(ctl, &rc);
    const int w = rc.right, h = rc.bottom;
    const DWORD style = static_cast<DWORD>(::GetWindowLong(ctl, GWL_STYLE));
    int room = w;
    UINT format = 0;
    if (cls == WC_STATIC)
    {
        const DWORD type = style & SS_TYPEMASK;
        if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP)
            return {};
        format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
        format |= (type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE)) ? DT_SINGLELINE : DT_WORDBREAK;
    }
    else if (cls == WC_BUTTON)
    {
        const DWORD type = style & BS_TYPEMASK;
        format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
            room = w - 2; // inside the raised edge
        else if (type == BS_GROUPBOX)
            room = w - 10, format = DT_SINGLELINE;
        else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                 type == BS_3STATE || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON)
            room = w - 17; // right of the 13-pixel box and its gap
        else
            return {};
    }
    else
        return {};
    const SIZE need = Needed(ctl, text, format, std::max(1, room));
    std::ostringstream why;
    if (need.cx > room)
        why << "text needs " << need.cx << " px of width, has " << room;
    else if (need.cy > h)
        why << "text needs " << need.cy << " px of height, has " << h;
    return why.str();
}

// The problems of every control of a dialog on the screen; barBottom is the command bar's lower
// edge (0 without a bar).
void CheckControls(CWnd* dialog, int barBottom, HWND bar, std::vector<std::string>& problems,
                   const std::string& name)
{
    // A control shows only where it lies on the screen and inside its dialog's client area (a
    // dialog's border, or its own bottom edge at the screen's, cuts off what lies beyond).
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT client{};
    dialog->GetClientRect(&client);
    dialog->ClientToScreen(&client);
    ::IntersectRect(&area, &area, &client);
    for (HWND c = ::GetWindow(dialog->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        // Controls that are not shown are laid out by their dialogs when they are shown.
        if (c == bar || !(::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r;
        ::GetWindowRect(c, &r);
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        const std::string what = name + " control " + std::to_string(::GetDlgCtrlID(c)) + " \"" +
                                 Narrow(TextOf(c)).substr(0, 40) + "\" (" + std::to_string(r.left) + "," +
                                 std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                                 std::to_string(r.bottom) + ")";
        if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom)
            problems.push_back(what + ": outside the screen");
        else if (r.top < barBottom)
            problems.push_back(what + ": under the command bar");
        if (std::string t = TextProblem(c); !t.empty())
            problems.push_back(what + ": " + t);
        // A child dialog (a page) inside: its controls too.
        if (ClassOf(c) == WC_DIALOG)
            if (CWnd* page = CWnd::FromHandle(c))
                CheckControls(page, barBottom, bar, problems, name);
    }
    // A control drawn over the frame of a group box it stands in hides a piece of that frame.
    auto isGroup = [](HWND w)
    {
        return ClassOf(w) == WC_BUTTON &&
               (static_cast<DWORD>(::GetWindowLong(w, GWL_STYLE)) & BS_TYPEMASK) == BS_GROUPBOX;
    };
    for (HWND g = ::GetWindow(dialog->m_hWnd, GW_CHILD); g; g = ::GetWindow(g, GW_HWNDNEXT))
    {
        if (!isGroup(g) || !(::GetWindowLong(g, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT f;
        ::GetWindowRect(g, &f);
        for (HWND c = ::GetWindow(dialog->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        {
            if (c == g || c == bar || isGroup(c) || ClassOf(c) == WC_DIALOG ||
                !(::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE))
                continue;
            RECT r;
            ::GetWindowRect(c, &r);
            // Only controls that begin inside the frame (below its top line, right of its left line).
            if (r.top <= f.top || r.left <= f.left || r.top >= f.bottom || r.left >= f.right)
                continue;
            if (r.bottom >= f.bottom || r.right >= f.right)
                problems.push_back(name + " control " + std::to_string(::GetDlgCtrlID(c)) + " \"" +
                                   Narrow(TextOf(c)).substr(0, 40) + "\" covers the frame of group box \"" +
                                   Narrow(TextOf(g)).substr(0, 40) + "\"");
        }
    }
}

class DialogFitTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        StartFrame();
        // Every subsystem's templates, also those registered when their first dialog opens.
        RegisterProgramResources();
        RegisterShellStrings();
        RegisterShellDialogs();
        RegisterFeatureCodesResources();
        RegisterDevicesResources();
        RegisterMapControlDialogs();
        RegisterMapToolsResources();
        RegisterAttributesResources();
        RegisterAttributePagesResources();
        EnsureBasemapResources();
        EnsureBasemapUiResources();
        EnsureExportResources();
        EnsureMifExportResources();
    }
};

// A child template shown as a page of a full-screen stack dialog, below its command bar.
class CPageHost : public CStackDialog
{
public:
    CPageHost(UINT pageId, CWnd* parent) : CStackDialog(0, parent), m_pageId(pageId) {}
    BOOL OnInitDialog() override
    {
        CStackDialog::OnInitDialog();
        RECT bar{0, 0, 0, 0};
        if (m_CommandBar.m_hWnd && (m_CommandBar.GetStyle() & WS_VISIBLE))
            m_CommandBar.GetWindowRect(&bar);
        if (m_page.Create(m_pageId, this))
            m_page.SetWindowPos(nullptr, 0, bar.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_page.ShowWindow(SW_SHOW);
        return TRUE;
    }
    CDialog m_page;

private:
    UINT m_pageId;
};
} // namespace

TEST_F(DialogFitTest, EveryDialogTemplateFitsTheScreenWithItsText)
{
    const std::filesystem::path dir = std::filesystem::path(ORVA_SNAPSHOT_DIR) / "dialogs";
    std::filesystem::create_directories(dir);
    DialogTemplate hostTemplate;
    hostTemplate.caption = L"Page";
    hostTemplate.cx = 160;
    hostTemplate.cy = 196;
    hostTemplate.style = WS_POPUP | WS_CAPTION;
    std::vector<std::string> problems;
    int checked = 0;
    std::vector<UINT> unopened;
    for (UINT id = 1; id < 0x10000; ++id)
    {
        const DialogTemplate* t = FindDialogTemplate(id);
        if (!t || id == 0xFFFF)
            continue;
        const bool child = (t->style & WS_CHILD) != 0;
        const std::string name = "dialog " + std::to_string(id) + " \"" + Narrow(t->caption) + "\"";
        const int before = checked;
        auto inspect = [&](CWnd* w, HWND bar)
        {
            // A dialog's own command bar, where the class made one.
            for (HWND c = bar ? nullptr : ::GetWindow(w->m_hWnd, GW_CHILD); c;
                 c = ::GetWindow(c, GW_HWNDNEXT))
                if (ClassOf(c) == AFX_COMMANDBAR_CLASS)
                    bar = c;
            int barBottom = 0;
            if (bar && ::IsWindowVisible(bar))
            {
                RECT br;
                ::GetWindowRect(bar, &br);
                barBottom = br.bottom;
            }
            CheckControls(w, barBottom, bar, problems, name);
            CSurface screen;
            AfxComposeScreen(screen);
            screen.SavePng((dir / ("dialog_" + std::to_string(id) + ".png")).string().c_str());
            ++checked;
        };
        if (kNeverShown.count(id))
            continue;
        if (id == IDD_VIEW_PANEL)
        {
            // The main view's panel, laid out by the view on the program's screen.
            HWND panel = nullptr;
            for (HWND c = ::GetWindow(View()->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
                if (ClassOf(c) == WC_DIALOG)
                    panel = c;
            ASSERT_NE(panel, nullptr);
            inspect(CWnd::FromHandle(panel), nullptr);
            continue;
        }
        if (auto real = RealOpeners().find(id); real != RealOpeners().end())
        {
            CTestDriver::OnDialog(id,
                                  [&](CWnd* w)
                                  {
                                      inspect(w, nullptr);
                                      static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                                  });
            real->second(app->GetMainFrame());
        }
        else if (child)
        {
            RegisterDialogTemplate(0xFFFF, hostTemplate);
            CPageHost host(id, app->GetMainFrame());
            host.m_nIDTemplate = 0xFFFF;
            CTestDriver::OnDialog(0xFFFF,
                                  [&](CWnd* w)
                                  {
                                      inspect(w, host.m_CommandBar.m_hWnd);
                                      static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                                  });
            host.DoModal();
        }
        else
        {
            std::unique_ptr<CDialog> dlg;
            CStackDialog* stack = nullptr;
            if (kPlainDialogs.count(id))
                dlg = std::make_unique<CDialog>(id, app->GetMainFrame());
            else
                dlg.reset(stack = new CStackDialog(id, app->GetMainFrame()));
            CTestDriver::OnDialog(id,
                                  [&](CWnd* w)
                                  {
                                      inspect(w, stack ? stack->m_CommandBar.m_hWnd : nullptr);
                                      static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                                  });
            dlg->DoModal();
        }
        if (checked == before)
            unopened.push_back(id);
    }
    UnregisterDialogTemplate(0xFFFF);
    std::string missing;
    for (UINT id : unopened)
        missing += " " + std::to_string(id);
    EXPECT_TRUE(unopened.empty()) << "templates that could not be opened:" << missing;
    std::string all;
    for (const std::string& p : problems)
        all += p + "\n";
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
}

// The zoom bar with every one of its buttons shown: the last one ends inside the screen.
TEST_F(DialogFitTest, ZoomBarButtonsAllLieOnTheScreen)
{
    CDialogCommandBar* zoom = app->GetMainFrame()->m_ModeBar.GetBar(1);
    ASSERT_NE(zoom, nullptr);
    ASSERT_GT(zoom->GetButtonCount(), 0);
    for (int i = 0; i < zoom->GetButtonCount(); ++i)
    {
        TBBUTTON b{};
        zoom->GetButton(i, &b);
        zoom->HideButton(static_cast<UINT>(b.idCommand), FALSE);
    }
    RECT last{};
    ASSERT_TRUE(zoom->GetItemRect(zoom->GetButtonCount() - 1, &last));
    EXPECT_LE(last.right, ::GetSystemMetrics(SM_CXSCREEN));
}
