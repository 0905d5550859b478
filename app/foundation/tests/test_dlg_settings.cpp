// The short Settings dialog: both pages validated on OK with the failing one brought forward,
// both saved and the document told on success, the modal-UI flag kept as found.
#include "DlgTestUtil.h"

#include "foundation/CSettingsDlg.h"
#include "res/FoundationRes.h"

#include "ui/DDX.h"
#include "ui/DialogTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Both pages use this id for their edit box. They do not clash, because each box is a child of its
// own page.
constexpr int IDC_PAGE_NUMBER = 1040;
// Collects one "name=value" entry for each SaveSettings call, so a test can see which pages were
// saved and in what order.
std::vector<std::string> g_saved;

// A settings page with one number from 0 to m_max. The limit differs from page to page, so the
// range message tells which page refused.
class CNumberSettingsPage : public CSettingsContainerPage
{
public:
    CNumberSettingsPage(UINT id, CWnd* parent, const char* name, int max)
        : CSettingsContainerPage(id, parent), m_name(name), m_max(max)
    {
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CSettingsContainerPage::DoDataExchange(pDX);
        // The value is read before the check, since DDV_MinMaxInt tests m_value and must follow
        // the exchange of its control.
        DDX_Text(pDX, IDC_PAGE_NUMBER, m_value);
        DDV_MinMaxInt(pDX, m_value, 0, m_max);
    }
    void SaveSettings() override { g_saved.push_back(m_name + "=" + std::to_string(m_value)); }
    // The value 7 alone asks for an update, so a test chooses by the number it types what the
    // document will be told.
    bool IsUpdateNeeded() const override { return m_value == 7; }
    std::string m_name;
    int m_max;
    // 1 lies within both ranges, so a page left alone passes the check.
    int m_value = 1;
};

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        DialogTemplate p;
        p.cx = 100;
        p.cy = 30;
        p.style = WS_CHILD;
        p.items = {{IDC_PAGE_NUMBER, WC_EDIT, L"", 4, 4, 40, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0}};
        RegisterDialogTemplate(IDD_SETTINGS_GENERAL_PAGE, p);
        RegisterDialogTemplate(IDD_SETTINGS_ZONE_PAGE, p);
        g_saved.clear();
        m_hints.clear();
        CSettingsPageFactory f;
        f.createGeneralPage = [](CWnd* parent)
        { return std::make_unique<CNumberSettingsPage>(IDD_SETTINGS_GENERAL_PAGE, parent, "general", 5); };
        f.createZonePage = [](CWnd* parent)
        { return std::make_unique<CNumberSettingsPage>(IDD_SETTINGS_ZONE_PAGE, parent, "zone", 10); };
        // Records the flag handed to the document. The lambda holds the fixture's address, so it
        // must not outlive the test.
        f.notifyDocument = [this](bool update)
        {
            m_hints.push_back(update);
            return true;
        };
        SetSettingsPageFactory(f);
    }
    void TearDown() override
    {
        // The factory is global and refers to this fixture, which is destroyed after the test; it
        // has to be emptied here.
        SetSettingsPageFactory({});
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    static void Ok(CWnd* w)
    {
        auto* d = static_cast<CStackDialog*>(w);
        d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
        CTestDriver::DispatchPending();
    }
    std::vector<bool> m_hints;
};

TEST_F(SettingsTest, BadZoneValueBringsTheZonePageForwardAndSavesNothing)
{
    SetModalUIFlag(true);
    CSettingsDlg dlg(&TestMainWindow());
    bool flagWhileOpen = false;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSettingsDlg*>(w);
                              flagWhileOpen = GetModalUIFlag();
                              EXPECT_EQ(d->m_Tab.GetItemCount(), 2);
                              EXPECT_EQ(d->m_Tab.GetCurSel(), 0);
                              // Only the OK icon on the command bar.
                              EXPECT_EQ(d->m_CommandBar.CommandToIndex(IDCANCEL), -1);
                              // The zone page is not the one in front, but its window already
                              // exists and takes the text. 11 is just above its limit of 10.
                              CTestDriver::SetText(d->m_ZonePage.get(), IDC_PAGE_NUMBER, L"11");
                              CTestDriver::OnText(L"Please enter an integer between 0 and 10.",
                                                  [](CWnd* box) { CTestDriver::PressButton(box, IDOK); });
                              Ok(w);
                              // OK was refused: the modal loop goes on, and the same handler can
                              // correct the value and try again.
                              EXPECT_TRUE(d->ContinueModal());
                              EXPECT_EQ(d->m_Tab.GetCurSel(), 1);
                              // The general page was valid and still was not saved, so all pages
                              // are checked before the first one is saved.
                              EXPECT_TRUE(g_saved.empty());
                              CTestDriver::SetText(d->m_ZonePage.get(), IDC_PAGE_NUMBER, L"7");
                              Ok(w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_TRUE(GetModalUIFlag()); // found set, left set
    SetModalUIFlag(false);
    EXPECT_EQ(g_saved, (std::vector<std::string>{"general=1", "zone=7"}));
    // Two pages were saved but the document was told once, with true because the zone value is 7.
    EXPECT_EQ(m_hints, (std::vector<bool>{true}));
}

TEST_F(SettingsTest, ModalUIFlagIsRestoredWhenFoundClear)
{
    SetModalUIFlag(false);
    CSettingsDlg dlg(&TestMainWindow());
    bool flagWhileOpen = false;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              flagWhileOpen = GetModalUIFlag();
                              Ok(w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(flagWhileOpen);
    EXPECT_FALSE(GetModalUIFlag());
    // Both pages still hold 1, so no update is needed; the document is told all the same, with
    // false.
    EXPECT_EQ(m_hints, (std::vector<bool>{false}));
}
} // namespace
