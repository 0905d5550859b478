// The view's panel through the program: its large logging buttons show their pictures, the View
// Options' Map page shows the pictures of its two settings buttons, and laying the panel out lets
// the messages that wait run, so the screen shows the new layout before a long operation starts.
#include "ShellTestUtil.h"

#include "shell/CViewOptionsSheet.h"

#include "foundation/CIconButton.h"
#include "res/OrvaResources.h"
#include "res/ShellRes.h"

#include "ui/TestDriver.h"

#include <string>

namespace
{
class ViewPanelRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"panel.udf"));
    }

    // The pixels of a colour on a control as it is drawn on the screen.
    static int Count(CWnd* control, COLORREF colour)
    {
        control->Invalidate();
        control->UpdateWindow();
        CRect r;
        control->GetClientRect(&r);
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += CTestDriver::GetPixel(control, CPoint(x, y)) == colour;
        return n;
    }
    // What a button of a window shows: an owner-drawn icon button with the icon, drawn in it.
    static std::string IconShown(CWnd* parent, int id, UINT icon, COLORREF ink)
    {
        CWnd* w = parent->GetDlgItem(id);
        auto* button = dynamic_cast<CIconButton*>(w);
        if (!button)
            return "a plain button";
        if ((button->GetStyle() & 0xF) != BS_OWNERDRAW)
            return "not owner-drawn";
        if (!button->GetIconHandle() || button->GetIconHandle() != ShellIcon(icon))
            return "another icon";
        if (Count(button, ink) < 4)
            return "the icon is not drawn";
        return "";
    }
};

const COLORREF kFlagRed = RGB(200, 0, 0);
const COLORREF kSheetLines = RGB(64, 64, 64);
} // namespace

TEST_F(ViewPanelRoad, LargeButtonsAndSettingsButtonsShowTheirIcons)
{
    app->m_LargeButtons = true;
    View()->LayoutPanel(1);
    CViewPanel& panel = View()->m_Panel;
    struct
    {
        int id;
        UINT icon;
    } const buttons[] = {{IDC_PANEL_LOG_POINT, IDI_PANEL_LOG_POINT},
                         {IDC_PANEL_LOG_ANOTHER, IDI_PANEL_LOG_ANOTHER},
                         {IDC_PANEL_NAVIGATE, IDI_PANEL_NAVIGATE}};
    for (const auto& b : buttons)
        EXPECT_EQ(IconShown(&panel, b.id, b.icon, kFlagRed), "") << "panel button " << b.id;

    std::string track = "not opened", cursor = "not opened";
    CTestDriver::OnDialog(IDD_VIEW_OPTIONS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CViewOptionsSheet*>(w);
                              d->m_Tab.SelectPage(0);
                              CTestDriver::DispatchPending();
                              track = IconShown(&d->m_MapPage, 1669, IDI_SETTINGS_SHEET, kSheetLines);
                              cursor = IconShown(&d->m_MapPage, 1670, IDI_SETTINGS_SHEET, kSheetLines);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    View()->SendMessage(WM_COMMAND, ID_DISPLAY_OPTIONS, 0);
    EXPECT_EQ(track, "");
    EXPECT_EQ(cursor, "");
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ViewPanelRoad, LayoutLetsWaitingMessagesRun)
{
    const UINT kWaiting = WM_APP + 55;
    COrvaFieldView* view = View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(::PostMessage(view->m_hWnd, kWaiting, 0, 0));
    view->LayoutPanel(1);
    MSG msg;
    EXPECT_FALSE(::PeekMessage(&msg, view->m_hWnd, kWaiting, kWaiting, PM_NOREMOVE))
        << "the message posted before the layout still waits";
}
