// The Form Editor driven headless: a control dragged in layout mode is stored on the definition of
// its own name, also while a point is being added to an open feature and with a definition that
// has no row on the form; OK without changes, Cancel's question, Reset; a snapshot.
#include "FormFixture.h"

#include "attributes/CFormEditorDlg.h"
#include "project/CUdfFeatureRecord.h"
#include "res/FeatureCodesRes.h"

#include "FeatureCodesFixture.h"

using attrtest::FormFixture;

namespace
{
RECT RectIn(CWnd* parent, CWnd* child)
{
    RECT r;
    child->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}

// Drags a control of the form by (dx, dy) with the stylus.
void Drag(CWnd* control, int dx, int dy)
{
    RECT r;
    control->GetClientRect(&r);
    const POINT mid{r.right / 2, r.bottom / 2};
    CTestDriver::StylusDown(control, mid);
    CTestDriver::StylusMove(control, POINT{mid.x + dx / 2, mid.y + dy / 2});
    CTestDriver::StylusMove(control, POINT{mid.x + dx, mid.y + dy});
    CTestDriver::StylusUp(control, POINT{mid.x + dx, mid.y + dy});
    CTestDriver::DispatchPending();
}

void Press(CWnd* dlg, int id)
{
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    CTestDriver::DispatchPending();
}

class FormEditorTest : public FormFixture
{
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        RegisterFeatureCodesResources();
        // A definition of a kind that has no row on the form stands first, so that every row's
        // record sits one place before its definition.
        arranged.m_strName = L"Pole";
        auto* code = new CAttributeDef;
        code->m_strName = L"Code";
        code->m_nKind = ATTR_KIND_ITEM_CODE;
        arranged.AddAttribute(code);
        for (const CAttributeDef* def : type->m_Attributes)
        {
            auto* copy = new CAttributeDef;
            *copy = def;
            arranged.AddAttribute(copy);
        }
    }
    const CAttributeDef* Def(const wchar_t* name) const { return arranged.FindAttribute(name); }

    CFeatureType arranged;
    fctest::FakeFeatureCodesApp host;
};
} // namespace

TEST_F(FormEditorTest, DraggedLayoutStoredByNameWhileAddingToAnOpenFeature)
{
    // Logging goes on: a point is being added to an open feature (log target mode 2).
    CUdfFeatureRecord open;
    doc->m_LogTarget.m_pFeature = &open;
    doc->m_LogTarget.m_nMode = 2;
    RECT heightStart{}, ownerStart{};
    CTestDriver::OnDialog(
        IDD_FORM_EDITOR,
        [&](CWnd* d)
        {
            auto* dlg = static_cast<CFormEditorDlg*>(d);
            CAttributeForm& f = dlg->m_Form;
            ASSERT_TRUE(f.IsLayoutMode());
            heightStart = RectIn(&f, f.FindControl(L"Height"));
            ownerStart = RectIn(&f, f.FindControl(L"Owner"));
            Drag(f.FindControl(L"Height"), 30, 20);
            EXPECT_TRUE(f.IsModified());
            EXPECT_TRUE(CTestDriver::SaveSnapshot(d, fctest::SnapshotPath("form_editor.png").c_str()));
            Press(d, IDOK);
        });
    CFormEditorDlg editor(nullptr, &host);
    editor.SetFeatureType(&arranged);
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(host.idle, (std::vector<bool>{false, true})) << "idle processing off while open";

    EXPECT_FALSE(Def(L"Code")->m_Layout1.m_bPlaced) << "no row: its layout stays";
    for (const wchar_t* name : {L"Owner", L"Height", L"Material", L"Installed", L"Elevation", L"Tag"})
        EXPECT_TRUE(Def(name)->m_Layout1.m_bPlaced)
            << DevicePath::WideToUtf8(name) << ": every row is placed";
    EXPECT_TRUE(Def(L"Material")->m_Layout2.m_bPlaced) << "the Submenu: row";
    // The moved control is stored on Height: 30 right and 20 down of where it stood beside Owner's.
    const RECT& h = Def(L"Height")->m_Layout1.m_rcControl;
    const RECT& o = Def(L"Owner")->m_Layout1.m_rcControl;
    EXPECT_EQ(h.left - o.left, heightStart.left - ownerStart.left + 30);
    EXPECT_EQ(h.top - o.top, heightStart.top - ownerStart.top + 20);
    EXPECT_EQ(h.right - h.left, heightStart.right - heightStart.left);
    // Owner was not moved; its layout is its own, not Height's.
    EXPECT_EQ(o.right - o.left, ownerStart.right - ownerStart.left);
    EXPECT_NE(o.top, h.top);
}

TEST_F(FormEditorTest, OkUntouchedCancelAsksResetPlacesEveryRow)
{
    // OK without touching anything: 1, and the feature type is unchanged.
    CTestDriver::OnDialog(IDD_FORM_EDITOR, [](CWnd* d) { Press(d, IDOK); });
    {
        CFormEditorDlg editor(nullptr, &host);
        editor.SetFeatureType(&arranged);
        EXPECT_EQ(editor.DoModal(), IDOK);
    }
    for (const CAttributeDef* def : arranged.m_Attributes)
        EXPECT_FALSE(def->m_Layout1.m_bPlaced);

    // Cancel after a move asks; No keeps the dialog open with the moved control, Yes drops it.
    CTestDriver::OnDialog(IDD_FORM_EDITOR,
                          [this](CWnd* d)
                          {
                              CAttributeForm& f = static_cast<CFormEditorDlg*>(d)->m_Form;
                              CWnd* owner = f.FindControl(L"Owner");
                              Drag(owner, 10, 10);
                              const RECT moved = RectIn(&f, owner);
                              Answer(L"Are you sure you want to close without applying your changes?", IDNO);
                              Press(d, IDCANCEL);
                              ASSERT_TRUE(::IsWindow(d->GetSafeHwnd()));
                              const RECT still = RectIn(&f, owner);
                              EXPECT_TRUE(::EqualRect(&moved, &still));
                              Answer(L"Are you sure you want to close without applying your changes?", IDYES);
                              Press(d, IDCANCEL);
                          });
    {
        CFormEditorDlg editor(nullptr, &host);
        editor.SetFeatureType(&arranged);
        EXPECT_EQ(editor.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_FALSE(Def(L"Owner")->m_Layout1.m_bPlaced);

    // Reset and OK: every row placed where the form computes it; the Submenu: row's stored layout
    // keeps its placed flag through Reset.
    const_cast<CAttributeDef*>(Def(L"Material"))->m_Layout2.m_bPlaced = TRUE;
    const_cast<CAttributeDef*>(Def(L"Owner"))->m_Layout1.m_bPlaced = TRUE;
    const_cast<CAttributeDef*>(Def(L"Owner"))->m_Layout1.m_rcControl = RECT{100, 300, 150, 320};
    CTestDriver::OnDialog(IDD_FORM_EDITOR,
                          [](CWnd* d)
                          {
                              Press(d, IDC_FE_RESET);
                              EXPECT_TRUE(static_cast<CFormEditorDlg*>(d)->m_Form.IsModified());
                              Press(d, IDOK);
                          });
    CFormEditorDlg editor(nullptr, &host);
    editor.SetFeatureType(&arranged);
    EXPECT_EQ(editor.DoModal(), IDOK);
    for (const wchar_t* name : {L"Owner", L"Height", L"Material", L"Installed", L"Elevation", L"Tag"})
        EXPECT_TRUE(Def(name)->m_Layout1.m_bPlaced) << DevicePath::WideToUtf8(name);
    EXPECT_NE(Def(L"Owner")->m_Layout1.m_rcControl.top, 300) << "back at the computed place";
    EXPECT_LT(Def(L"Owner")->m_Layout1.m_rcControl.top, Def(L"Height")->m_Layout1.m_rcControl.top);
    EXPECT_TRUE(Def(L"Material")->m_Layout2.m_bPlaced);
}
