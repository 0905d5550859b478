// The feature-code editor through the program: File > Feature Codes on a new project, new feature
// types saved to a file of their own, and what the program offers afterwards (Log a Point's
// Select Feature list, the editor opened again, the project's header read back).
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "attributes/AttributeForm.h"
#include "attributes/CAddAttributeSheet.h"
#include "attributes/CAttributePage.h"
#include "attributes/CEditFeatureCodesDlg.h"
#include "attributes/CEditFeatureDlg.h"
#include "basemapui/CSelectSymbolDlg.h"
#include "core/DevicePath.h"
#include "core/Library.h"
#include "foundation/CWizardSheet.h"
#include "foundation/MessageDialogs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CFeatureDisplayDlg.h"
#include "project/CFeatureFile.h"
#include "project/COrvaFieldDoc.h"
#include "res/AttributePagesRes.h"
#include "res/BasemapUiRes.h"
#include "res/FeatureCodesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "res/ProjectRes.h"
#include "res/ShellRes.h"

#include <set>

namespace
{
// The top-level texts of the editor's tree: the feature types it edits.
std::set<std::wstring> TreeTypes(CEditFeatureCodesDlg& dlg)
{
    std::set<std::wstring> names;
    for (HTREEITEM item = dlg.m_Tree.GetRootItem(); item; item = dlg.m_Tree.GetNextSiblingItem(item))
        names.insert(dlg.m_Tree.GetItemText(item).Str());
    return names;
}

// New...: a feature type of the kind (0 point, 1 line, 2 area) with one text attribute, made
// through the Edit Feature dialog and the Add Attribute wizard.
void AddFeatureType(CWnd* editor, const wchar_t* name, int kind)
{
    CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                          [name, kind](CWnd* d)
                          {
                              auto* ef = static_cast<CEditFeatureDlg*>(d);
                              CTestDriver::SetText(d, IDC_EF_NAME, name);
                              ef->m_Kind.SetCurSel(kind);
                              // The wizard's first kind is Text.
                              CTestDriver::OnDialog(
                                  IDD_ADD_ATTRIBUTE,
                                  [](CWnd* w)
                                  {
                                      auto* sheet = static_cast<CAddAttributeSheet*>(w);
                                      CWnd* first = sheet->GetCurrentPage();
                                      static_cast<CAttributeGeneralPage*>(first)->m_Kinds.SetCurSel(0);
                                      CTestDriver::SetText(first, IDC_ATTR_NAME, L"Note");
                                      for (UINT button : {IDC_WIZARD_NEXT, IDC_WIZARD_FINISH})
                                          CTestDriver::PressButton(sheet, button);
                                  });
                              CTestDriver::PressButton(d, IDC_EF_ADD);
                              ASSERT_EQ(ef->m_List.GetCount(), 1);
                              d->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::PressButton(editor, IDC_FC_NEW);
}

class FeatureCodesRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Message boxes are answered with their default and kept.
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                {
                    m_Messages.push_back(box->m_strText.Str());
                    box->EndDialog(IDOK);
                }
            },
            0);
    }
    std::vector<std::wstring> m_Messages;
};
} // namespace

// A new project without a feature file: Save turns into Save As "Water", and the library written
// there is the program's from then on. Log a Point lists the new types, the editor opens on them
// again, and a later Save there writes them (not the old library) back to Water.fea.
TEST_F(FeatureCodesRoad, SaveAsAppliesTheLibraryItWrote)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"Water.udf"));
    ASSERT_TRUE(GetProjectApp().m_strFeatureFile.IsEmpty()) << "the new project has no feature file";
    const int oldTypes = GetProjectApp().m_Features.GetCount();
    ASSERT_GT(oldTypes, 0);
    CFrameWnd* frame = app->GetMainFrame();

    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [](CWnd* w)
                          {
                              AddFeatureType(w, L"Hydrant", 0);
                              AddFeatureType(w, L"Pipe", 1);
                              AddFeatureType(w, L"Basin", 2);
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [](CWnd* f)
                                                    {
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"Water");
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                    });
                              CTestDriver::PressButton(w, IDC_FC_SAVE);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    frame->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
    EXPECT_TRUE(m_Messages.empty()) << std::string(m_Messages.front().begin(), m_Messages.front().end());
    EXPECT_EQ(GetProjectApp().m_strFeatureFile.CompareNoCase(L"Water.fea"), 0);
    EXPECT_EQ(GetProjectApp().m_Features.GetCount(), oldTypes + 3);

    // Log a Point: Select Feature offers the new types.
    std::set<std::wstring> offered;
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              CFeatureListCtrl& list = dlg->m_AllPage.m_List;
                              for (int row = 0; row < list.GetItemCount(); ++row)
                                  offered.insert(list.GetCellText(row, 0).Str());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    frame->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    for (const wchar_t* name : {L"Hydrant", L"Pipe", L"Basin"})
        EXPECT_EQ(offered.count(name), 1u) << "Select Feature lacks a new type";

    // The editor opens on the library it saved; removing Basin and saving writes Water.fea and
    // applies it again.
    std::set<std::wstring> reopened;
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CEditFeatureCodesDlg*>(w);
                              reopened = TreeTypes(*dlg);
                              for (HTREEITEM item = dlg->m_Tree.GetRootItem(); item;
                                   item = dlg->m_Tree.GetNextSiblingItem(item))
                                  if (dlg->m_Tree.GetItemText(item) == CString(L"Basin"))
                                      dlg->m_Tree.SelectItem(item);
                              CTestDriver::PressButton(w, IDC_FC_DELETE);
                              CTestDriver::PressButton(w, IDC_FC_SAVE);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    frame->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
    for (const wchar_t* name : {L"Hydrant", L"Pipe", L"Basin"})
        EXPECT_EQ(reopened.count(name), 1u) << "the editor reopened on the old library";
    EXPECT_EQ(GetProjectApp().m_Features.GetCount(), oldTypes + 2);
    CFeatureType* basin = nullptr;
    EXPECT_FALSE(GetProjectApp().m_Features.Lookup(L"Basin", basin));

    // The file holds what the program has, and the project's header names it.
    CFeatureFile file;
    ASSERT_TRUE(file.Read(app->m_DataFolder + L"Water.fea", false));
    EXPECT_EQ(file.m_mapFeatures.GetCount(), oldTypes + 2);
    CFeatureType* type = nullptr;
    EXPECT_TRUE(file.m_mapFeatures.Lookup(L"Hydrant", type));
    EXPECT_TRUE(file.m_mapFeatures.Lookup(L"Pipe", type));
    EXPECT_FALSE(file.m_mapFeatures.Lookup(L"Basin", type));

    const CString project = app->GetActiveDoc()->m_UdfFile.m_strPath;
    app->GetActiveDoc()->m_UdfFile.Close();
    GetProjectApp().m_strFeatureFile.Empty();
    const auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = project;
    ASSERT_TRUE(back->ReadProject());
    EXPECT_EQ(GetProjectApp().m_strFeatureFile.CompareNoCase(L"Water.fea"), 0);
}

// From the editor's first feature type: its Form Editor keeps the program's idle work off while it
// is open; its Edit dialog's Display dialog offers the symbol list, and a choice cancelled there
// leaves the symbol as it was.
TEST_F(FeatureCodesRoad, FormEditorAndSymbolChoiceOfAFeatureType)
{
    // The program's symbol library, which Select Symbol lists.
    AfxSetLibraryFolders({ORVA_SYMBOLS_DIR});
    struct Folders
    {
        ~Folders() { AfxSetLibraryFolders({}); }
    } folders;
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"Forms.udf"));
    CFrameWnd* frame = app->GetMainFrame();
    struct
    {
        bool formOpened = false, idleWhileOpen = true, symbolOpened = false;
        int before = -1, after = -2;
    } seen;
    CTestDriver::OnDialog(IDD_FORM_EDITOR,
                          [&](CWnd* w)
                          {
                              seen.formOpened = true;
                              seen.idleWhileOpen = app->m_IdleAllowed;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [&](CWnd* w)
                          {
                              seen.symbolOpened = true;
                              auto& list = static_cast<CSelectSymbolDlg*>(w)->m_List;
                              CRect item;
                              EXPECT_TRUE(list.GetItemRect(4, &item, LVIR_BOUNDS)) << "no symbols listed";
                              CTestDriver::Tap(&list, item.CenterPoint());
                              CTestDriver::DispatchPending();
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_FEATURE_DISPLAY,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CFeatureDisplayDlg*>(w);
                              seen.before = dlg->m_Feature.m_nIconSymbol;
                              CTestDriver::PressButton(w, IDC_FD_ICON_SYMBOL);
                              seen.after = dlg->m_Feature.m_nIconSymbol;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_EDIT_FEATURE,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_EF_DISPLAY);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [](CWnd* w)
                          {
                              auto* dlg = static_cast<CEditFeatureCodesDlg*>(w);
                              ASSERT_NE(dlg->m_Tree.GetRootItem(), nullptr);
                              dlg->m_Tree.SelectItem(dlg->m_Tree.GetRootItem());
                              CTestDriver::PressButton(w, IDC_FC_FORM);
                              CTestDriver::PressButton(w, IDC_FC_EDIT);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    frame->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
    EXPECT_TRUE(seen.formOpened);
    EXPECT_FALSE(seen.idleWhileOpen) << "idle work runs while the Form Editor is open";
    EXPECT_TRUE(app->m_IdleAllowed) << "idle work is allowed again after it";
    EXPECT_TRUE(seen.symbolOpened);
    EXPECT_EQ(seen.after, seen.before) << "the cancelled choice changed the symbol";
    EXPECT_TRUE(m_Messages.empty()) << std::string(m_Messages.front().begin(), m_Messages.front().end());
}

namespace
{
// The attribute form a logging dialog hosts among its children.
CAttributeForm* HostedForm(CWnd* dialog)
{
    for (CWnd* child = dialog->GetTopWindow(); child; child = child->GetWindow(GW_HWNDNEXT))
        if (auto* form = dynamic_cast<CAttributeForm*>(child))
            return form;
    return nullptr;
}
} // namespace

// A Tree logged with "Birch" typed as its note; File > Feature Codes, Save without a change, and
// Log Another offers "Birch" again: the library the editor applied is the one in use, with the
// values last entered, not one read back from the file.
TEST_F(FeatureCodesRoad, LogAnotherKeepsTheLastTextAfterASave)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"Trees.udf"));
    // The library is a new file: one of that name that another road of this process left in
    // the shared device root would turn Save As into an overwrite question.
    std::filesystem::remove(HostPath(app->m_DataFolder + L"Trees.fea"));
    CFrameWnd* frame = app->GetMainFrame();
    auto command = [frame](UINT id) { frame->SendMessage(WM_COMMAND, id, 0); };
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [](CWnd* w)
                          {
                              AddFeatureType(w, L"Tree", 0);
                              CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                                    [](CWnd* f)
                                                    {
                                                        CTestDriver::SetText(f, IDC_FILE_NAME, L"Trees");
                                                        CTestDriver::PressButton(f, IDC_FILE_OK);
                                                    });
                              CTestDriver::PressButton(w, IDC_FC_SAVE);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    command(ID_FEATURE_CODES);
    ASSERT_EQ(GetProjectApp().m_strFeatureFile.CompareNoCase(L"Trees.fea"), 0);

    // Log With Manual, a place tapped on the map with the Manual X,Y stylus; the map shows the
    // place of a point logged before, so that the tap converts.
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    ASSERT_NE(
        app->LogPointToFeature(app->CreateLogFeature(), 0.8, -2.1, 0, 0, L"REF", 0, 1, 4, true, true, 0, 0),
        nullptr);
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    command(ID_ZOOM_LOGGED);
    command(ID_LOG_MANUAL);
    command(32849);
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    CRect client;
    map->GetClientRect(&client);
    CTestDriver::Tap(map, client.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return app->m_ManualPositionValid; }, std::chrono::seconds(20)));

    // Log a Point: the Tree, "Birch" typed into its form, Log Now.
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Tree"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_MANUAL_LOG,
                          [](CWnd* w)
                          {
                              CAttributeForm* form = HostedForm(w);
                              ASSERT_NE(form, nullptr);
                              CWnd* note = form->FindControl(L"Note");
                              ASSERT_NE(note, nullptr);
                              note->SetWindowText(L"Birch");
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                          });
    command(ID_LOG_POINT);
    ASSERT_EQ(doc->m_Features.size(), 2u)
        << (m_Messages.empty() ? std::string("no message") : DevicePath::WideToUtf8(m_Messages.front()));

    // Feature Codes, Save with nothing changed, close.
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_FC_SAVE);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    command(ID_FEATURE_CODES);

    CString offered = L"(no form)";
    CTestDriver::OnDialog(IDD_MANUAL_LOG,
                          [&](CWnd* w)
                          {
                              if (CAttributeForm* form = HostedForm(w))
                                  if (CWnd* note = form->FindControl(L"Note"))
                                      note->GetWindowText(offered);
                              CTestDriver::PressButton(w, IDC_LOG_CANCEL);
                          });
    command(ID_LOG_ANOTHER);
    EXPECT_EQ(offered, CString(L"Birch"));
    EXPECT_TRUE(m_Messages.empty()) << std::string(m_Messages.front().begin(), m_Messages.front().end());
}
