// The fixture of the attribute definition editors' tests: a data folder of their own in the
// device root, message boxes and notices answered and recorded, and helpers that run the Edit
// Attribute dialog and the Add Attribute wizard headless.
#pragma once

#include "DeviceFiles.h"

#include "attributes/CAddAttributeSheet.h"
#include "attributes/CAddMenuItemsDlg.h"
#include "attributes/CEditAttributeDlg.h"
#include "attributes/CMenuAttributePage.h"
#include "foundation/MessageDialogs.h"
#include "project/ProjectApp.h"
#include "res/AttributePagesRes.h"
#include "res/FoundationRes.h"

#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!AfxGetApp())
            new CWinApp(L"Orva Attributes Test");
        CWinApp* app = AfxGetApp();
        if (!app->m_pszRegistryKey)
            app->SetRegistryKey(L"OrvaAttributesTest");
        app->WriteProfileString(L"Persist", L"MnuFname", nullptr);
        app->WriteProfileString(L"Persist", L"MnuField", nullptr);
        RegisterAttributePagesResources();
        CTestDriver::Reset();
        CTestDriver::Arm();
        // Every message box and notice is recorded; a question is answered by the test's policy.
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                const CString text = static_cast<CMessageBoxDlg*>(box)->m_strText;
                messages.push_back(text);
                const bool yes = answer ? answer(text) : true;
                if (yes ? !CTestDriver::PressButton(box, IDC_MSG_YES)
                        : !CTestDriver::PressButton(box, IDC_MSG_NO))
                    CTestDriver::PressButton(box, IDOK);
            },
            0);
        CTestDriver::OnDialog(
            IDD_NOTICE,
            [this](CWnd* notice)
            {
                notices.push_back(static_cast<CNoticeDlg*>(notice)->m_strText);
                Ok(notice);
            },
            0);
        // The framework's exchange prompts (malformed numbers, ranges, lengths) carry the
        // program's name as caption.
        CTestDriver::OnText(
            L"Orva Attributes Test",
            [this](CWnd* box)
            {
                messages.push_back(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT));
                CTestDriver::PressButton(box, IDOK);
            },
            0);
        std::filesystem::remove_all(attrtest::HostPath(kDataFolder));
        std::filesystem::create_directories(attrtest::HostPath(kDataFolder));
        savedFolder = GetProjectApp().m_strDataFolder;
        GetProjectApp().m_strDataFolder = kDataFolder;
    }
    void TearDown() override
    {
        for (const std::wstring& u : CTestDriver::Unanswered())
            ADD_FAILURE() << "unanswered: " << DevicePath::WideToUtf8(u);
        CTestDriver::Reset();
        GetProjectApp().m_strDataFolder = savedFolder;
    }

    static void Ok(CWnd* dlg) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    static void Cancel(CWnd* dlg) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
    static void Press(CWnd* dlg, int id)
    {
        ASSERT_TRUE(CTestDriver::PressButton(dlg, id)) << id;
        CTestDriver::DispatchPending();
    }
    static void Snapshot(CWnd* dlg, const char* name)
    {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "orva_attributes_snapshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(CTestDriver::SaveSnapshot(dlg, (dir / name).string().c_str()));
    }
    // Whether a message shown since the first before contains the text.
    bool Shown(size_t before, const wchar_t* text) const
    {
        for (size_t i = before; i < messages.size(); ++i)
            if (messages[i].Find(text) >= 0)
                return true;
        return false;
    }

    // Runs the Edit Attribute dialog on def; body drives it and must end it.
    int RunEdit(CAttributeDef& def, CFeatureType* feature, std::vector<CString>* units,
                const std::function<void(CEditAttributeDlg*, CAttributePage*)>& body)
    {
        CTestDriver::OnDialog(IDD_EDIT_ATTRIBUTE,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CEditAttributeDlg*>(w);
                                  body(d, d->GetPage());
                              });
        CEditAttributeDlg dlg(&def, feature, units, nullptr);
        return static_cast<int>(dlg.DoModal());
    }

    // Runs the wizard: general sets the first page (then Next is pressed), kind drives the kind
    // page and must press Finish or cancel. The result and the wizard's definition.
    int RunWizard(CFeatureType* feature, std::vector<CString>* units,
                  const std::function<void(CAddAttributeSheet*, CAttributeGeneralPage*)>& general,
                  const std::function<void(CAddAttributeSheet*, CAttributePage*)>& kind,
                  CAttributeDef& result)
    {
        CTestDriver::OnDialog(IDD_ADD_ATTRIBUTE,
                              [&](CWnd* w)
                              {
                                  auto* sheet = static_cast<CAddAttributeSheet*>(w);
                                  auto* first = dynamic_cast<CAttributeGeneralPage*>(sheet->GetCurrentPage());
                                  ASSERT_NE(first, nullptr);
                                  general(sheet, first);
                                  Press(sheet, 1065);
                                  auto* page = dynamic_cast<CAttributePage*>(sheet->GetCurrentPage());
                                  if (!page)
                                  {
                                      Cancel(sheet);
                                      return;
                                  }
                                  kind(sheet, page);
                              });
        CAddAttributeSheet sheet(feature, units, nullptr);
        const int r = static_cast<int>(sheet.DoModal());
        if (r == IDOK)
            result.CopyFrom(sheet.GetDefinition());
        return r;
    }

    // Types a unit into the units combo: the typed text replaces the list's selection.
    static void TypeUnits(CWnd* page, const wchar_t* text)
    {
        page->SendDlgItemMessage(IDC_ATTR_UNITS, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        CTestDriver::SetText(page, IDC_ATTR_UNITS, text);
    }

    // Selects the general page's kind item of that kind and types the name.
    static void Choose(CAttributeGeneralPage* page, const wchar_t* name, unsigned kind)
    {
        for (int i = 0; i < page->m_Kinds.GetCount(); ++i)
            if (page->m_Kinds.GetItemData(i) == kind)
                page->m_Kinds.SetCurSel(i);
        CTestDriver::SetText(page, IDC_ATTR_NAME, name);
    }

    static constexpr const wchar_t* kDataFolder = L"\\fcp";
    std::vector<CString> messages;
    std::vector<CString> notices;
    std::function<bool(const CString&)> answer;
    CString savedFolder;
};
