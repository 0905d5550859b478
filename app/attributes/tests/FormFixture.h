// A project for the form tests: a device root with a data folder, a new project file, a feature
// library with one attribute of every kind, the form's context bound to the document, and
// message boxes answered in order.
#pragma once

#include "attributes/AttributeForm.h"
#include "attributes/AttributesDlg.h"

#include "DeviceFiles.h"

#include "foundation/MessageDialogs.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace attrtest
{
// Prepares a real document and a feature type named Pole, then connects the attribute form to them
// through the global form context. SetUp builds in a fixed order: folder and hooks, document,
// context, feature type, log target. A test then opens the form with FormHost and reads its rows
// through LabelText and Text, after queuing expected boxes with Answer. The document and the
// feature library refer to each other's data, so TearDown takes them apart in order too.
inline CAttributeDef* AddAttribute(CFeatureType& type, const wchar_t* name, unsigned kind)
{
    auto* a = new CAttributeDef;
    a->m_strName = name;
    a->m_nKind = kind;
    type.AddAttribute(a);
    return a;
}

class FormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        CProjectApp& app = GetProjectApp();
        std::filesystem::create_directories(HostPath(L"\\data"));
        app.m_strDataFolder = L"\\data";
        app.m_strBackupFolder = L"\\data";
        app.m_Features.DeleteAll();
        // Replaces the file prompt: the chosen path is fixed, and returning true means the user
        // accepted.
        app.chooseNewProjectFile = [](const CString&, const CString&, CString& chosen)
        {
            chosen = L"\\data\\formtest.udf";
            return true;
        };
        app.messageBox = [](const CString&, UINT) { return IDOK; };
        // Removes the file of an earlier test before OnNewDocument is asked for a project at the
        // same path.
        std::filesystem::remove(HostPath(L"\\data\\formtest.udf"));
        doc = new COrvaFieldDoc;
        // A failure here ends SetUp and skips the test body, but TearDown still runs and deletes
        // doc.
        ASSERT_TRUE(doc->OnNewDocument());
        app.m_Units = {L"m", L"cm"};
        CAttributeFormContext& c = AttributeFormContext();
        // The lambdas read doc and options at the time of the call through this, so the context
        // must not outlive the fixture.
        c.document = [this] { return doc; };
        c.getOptions = [this] { return options; };
        c.setOptions = [this](const CLoggingOptions& o) { options = o; };

        type = new CFeatureType;
        type->m_strName = L"Pole";
        type->m_nKind = 1;
        owner = AddAttribute(*type, L"Owner", ATTR_KIND_TEXT);
        owner->m_strDefault = L"City";
        height = AddAttribute(*type, L"Height", ATTR_KIND_NUMBER);
        height->m_dMin = 0;
        height->m_dMax = 50;
        height->m_nDecimals = 1;
        // Index into the units set above, so heights are in m.
        height->m_nUnit = 0;
        height->m_dDefault = 7.5;
        material = AddAttribute(*type, L"Material", ATTR_KIND_MENU);
        auto* wood = new CMenuItemNode(L"Wood");
        wood->m_SubItems.m_Items = {new CMenuItemNode(L"Pine"), new CMenuItemNode(L"Oak")};
        // Index 1 is Oak. Together with the top-level default 0 the preset choice is Wood, then
        // Oak.
        wood->m_SubItems.m_nDefault = 1;
        material->m_Items.m_Items = {wood, new CMenuItemNode(L"Steel")};
        // The code ST belongs to Steel, which is not the default item.
        material->m_Items.m_Codes = {new CMenuItemCode(L"Material", L"Steel", L"ST")};
        material->m_Items.m_nDefault = 0;
        installed = AddAttribute(*type, L"Installed", ATTR_KIND_DATE);
        // Unlike Height, this number allows negative values and is given neither a default nor a
        // unit.
        elevation = AddAttribute(*type, L"Elevation", ATTR_KIND_NUMBER);
        elevation->m_dMin = -100;
        elevation->m_dMax = 9000;
        elevation->m_nDecimals = 3;
        tag = AddAttribute(*type, L"Tag", ATTR_KIND_TEXT);
        // Required and with a default at once, whereas Owner has only the default.
        tag->m_bRequired = 1;
        tag->m_strDefault = L"never shown";
        // From here the library holds the type; TearDown releases it through the map, not through
        // the pointer.
        app.m_Features.SetAt(type->m_strName, type);
        doc->m_LogTarget.m_pFeatureType = type;
        // Only a type is targeted, with no existing feature behind it.
        doc->m_LogTarget.m_pFeature = nullptr;
        doc->m_LogTarget.m_nMode = 0;
    }
    void TearDown() override
    {
        for (const std::wstring& u : CTestDriver::Unanswered())
            ADD_FAILURE() << "unanswered: " << DevicePath::WideToUtf8(u);
        CTestDriver::Reset();
        // The context goes first because its lambdas return doc. The document goes before the
        // features because its log target points at the type.
        AttributeFormContext() = CAttributeFormContext();
        delete doc;
        CProjectApp& app = GetProjectApp();
        app.m_Features.DeleteAll();
        app.chooseNewProjectFile = nullptr;
        app.messageBox = nullptr;
        app.m_Units.clear();
    }
    // Answers the next message box: checks its text, presses Yes, No or OK, records the text.
    void Answer(const wchar_t* part, int button)
    {
        CString expected = part;
        // The handler runs when the box opens, so this must be called before the step that opens
        // it.
        CTestDriver::OnDialog(IDD_MESSAGEBOX,
                              [this, button, expected](CWnd* box)
                              {
                                  const CString t = static_cast<CMessageBoxDlg*>(box)->m_strText;
                                  messages.push_back(t);
                                  EXPECT_GE(t.Find(expected), 0)
                                      << "[" << DevicePath::WideToUtf8(t.Str()) << "] wanted ["
                                      << DevicePath::WideToUtf8(expected.Str()) << "]";
                                  // IDOK falls into the last branch and presses IDCANCEL.
                                  CTestDriver::PressButton(box, button == IDYES  ? IDC_MSG_YES
                                                                : button == IDNO ? IDC_MSG_NO
                                                                                 : IDCANCEL);
                              });
    }
    // The label text of a definition's row.
    static CString LabelText(const CAttributeForm& form, const CString& name)
    {
        // Entries without an attribute name or a label are passed over. The result is empty both
        // for a row that is not found and for a blank label.
        for (const CAttrFormEntry* e : form.Entries())
            if (!e->attribute.IsEmpty() && e->attribute == name && e->label)
                return Text(e->label);
        return CString();
    }
    static CString Text(CWnd* w)
    {
        CString t;
        if (w)
            w->GetWindowText(t);
        return t;
    }

    COrvaFieldDoc* doc = nullptr;
    CLoggingOptions options;
    // This and the definitions below point into the feature library and are not valid after
    // TearDown empties it.
    CFeatureType* type = nullptr;
    CAttributeDef *owner = nullptr, *height = nullptr, *material = nullptr, *installed = nullptr,
                  *elevation = nullptr, *tag = nullptr;
    std::vector<CString> messages;
};

// A host dialog with the form in its frame, open without a modal loop.
class FormHost
{
public:
    // The resources must be registered before Create looks up the dialog template, and the host
    // must exist before the form is placed in it.
    FormHost()
    {
        RegisterAttributesResources();
        host.Create(IDD_ATTRIBUTES, nullptr);
        PlaceAttributeForm(host, frame, form);
    }
    ~FormHost()
    {
        // The form is destroyed before the host that contains it; the handle checks allow for a
        // test that has already closed either window.
        if (form.GetSafeHwnd())
            form.DestroyWindow();
        if (host.GetSafeHwnd())
            host.DestroyWindow();
    }
    CDialog host;
    CStatic frame;
    CAttributeForm form;
};
} // namespace attrtest
