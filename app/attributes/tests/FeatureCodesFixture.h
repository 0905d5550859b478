// The application as the feature-code editor sees it (a double of the application's library,
// data folder, feature file name, lock, header rewrite and idle switch), a data folder in the
// device root, message boxes recorded and answered, and field-by-field comparison of libraries.
#pragma once

#include "DeviceFiles.h"

#include "attributes/FeatureCodesApp.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "res/FeatureCodesRes.h"
#include "res/FoundationRes.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fctest
{
// Backs a test of the feature-code editor with plain data and checks the result by comparing whole
// libraries. A test fills the library with AddType and AddDef and hands the fixture's app to the
// code under test, which changes it through the references the interface returns. The test then
// reads the same public members back or compares two libraries with ExpectSameLibrary, which
// descends through definitions, menu lists and layouts. Expected message boxes must be queued with
// Answer before the step that opens them, because SetUp arms a process-wide driver and TearDown
// fails the test for what it reports as unanswered.
class FakeFeatureCodesApp : public IFeatureCodesApp
{
public:
    // AddType puts types made with new into this map and keeps no other owner, so they are
    // released through the map.
    ~FakeFeatureCodesApp() override { library.DeleteAll(); }
    CFeatureTypeMap& Library() override { return library; }
    std::vector<CString>& FeatureOrder() override { return order; }
    std::vector<CString>& Units() override { return units; }
    CString DataFolder() const override { return folder; }
    CString FeatureFileName() const override { return file; }
    void SetFeatureFileName(const CString& name) override { file = name; }
    bool AreFeatureCodesLocked() const override { return locked; }
    void UpdateProjectHeader() override { ++headers; }
    void SetIdleAllowed(bool allowed) override { idle.push_back(allowed); }

    CFeatureTypeMap library;
    std::vector<CString> order;
    std::vector<CString> units;
    // Ends in a backslash, so folder followed by file reads \fc\lib.fea. SetUp recreates the
    // matching host directory.
    CString folder = L"\\fc\\";
    CString file = L"lib.fea";
    bool locked = false;
    // Counts the header rewrites requested; nothing is written, so a test checks how often it was
    // asked for.
    int headers = 0;
    // Keeps each call's argument in order, so a test can tell a switch off followed by a switch on
    // from the reverse.
    std::vector<bool> idle;
};

// The type takes the new definition; the returned pointer is for filling in further fields, not
// for deleting.
inline CAttributeDef* AddDef(CFeatureType& type, const wchar_t* name, unsigned kind)
{
    auto* a = new CAttributeDef;
    a->m_strName = name;
    a->m_nKind = kind;
    type.AddAttribute(a);
    return a;
}

// The map key and m_strName get the same text. ExpectSameLibrary looks types up by m_strName, so
// the two must agree.
inline CFeatureType* AddType(CFeatureTypeMap& map, const wchar_t* name, int kind)
{
    auto* t = new CFeatureType;
    t->m_strName = name;
    t->m_nKind = kind;
    map.SetAt(name, t);
    return t;
}

// Every stored field of two menu lists, to any depth.
// Item codes belong to the attribute's list (sub-item lists may name them too).
inline void ExpectSameItems(const CMenuItemTree& a, const CMenuItemTree& b, const std::string& where,
                            bool top = true)
{
    EXPECT_EQ(a.m_nDefault, b.m_nDefault) << where;
    EXPECT_EQ(a.m_strSourceFile, b.m_strSourceFile) << where;
    // A fatal check leaves only this level of the recursion. It protects the indexing of b below,
    // while the calling level goes on with its next item.
    ASSERT_EQ(a.m_Items.size(), b.m_Items.size()) << where;
    for (size_t i = 0; i < a.m_Items.size(); ++i)
    {
        EXPECT_EQ(a.m_Items[i]->m_strName, b.m_Items[i]->m_strName) << where;
        // The label grows with the depth, for example "Pole.Material" becomes
        // "Pole.Material/Wood". Passing false skips the code comparison for sub-item lists.
        ExpectSameItems(a.m_Items[i]->m_SubItems, b.m_Items[i]->m_SubItems,
                        where + "/" + DevicePath::WideToUtf8(a.m_Items[i]->m_strName.Str()), false);
    }
    if (!top)
        return;
    ASSERT_EQ(a.m_Codes.size(), b.m_Codes.size()) << where;
    for (size_t i = 0; i < a.m_Codes.size(); ++i)
    {
        EXPECT_EQ(a.m_Codes[i]->m_strAttribute, b.m_Codes[i]->m_strAttribute) << where;
        EXPECT_EQ(a.m_Codes[i]->m_strItem, b.m_Codes[i]->m_strItem) << where;
        EXPECT_EQ(a.m_Codes[i]->m_strCode, b.m_Codes[i]->m_strCode) << where;
    }
}

inline void ExpectSameLayout(const CFormControlLayout& a, const CFormControlLayout& b,
                             const std::string& where)
{
    EXPECT_EQ(a.m_bPlaced, b.m_bPlaced) << where;
    // Rectangles and words count only for a placed control. If just b is placed, the flag check
    // above is the one failure reported.
    if (!a.m_bPlaced)
        return;
    EXPECT_TRUE(::EqualRect(&a.m_rcLabel, &b.m_rcLabel)) << where;
    EXPECT_TRUE(::EqualRect(&a.m_rcControl, &b.m_rcControl)) << where;
    EXPECT_EQ(a.m_nWord1, b.m_nWord1) << where;
    EXPECT_EQ(a.m_nWord2, b.m_nWord2) << where;
}

// The fields the feature-code file stores, compared type by type and definition by definition.
inline void ExpectSameLibrary(const CFeatureTypeMap& want, const CFeatureTypeMap& got)
{
    // With equal counts, finding each differently named wanted type in got also proves that got
    // holds no extra one.
    ASSERT_EQ(want.GetCount(), got.GetCount());
    for (const auto& [key, w] : want)
    {
        CFeatureType* g = nullptr;
        // Fatal, because g stays null when the name is not found and is dereferenced below; the
        // remaining types are then not compared.
        ASSERT_TRUE(got.Lookup(w->m_strName, g)) << DevicePath::WideToUtf8(w->m_strName.Str());
        const std::string t = DevicePath::WideToUtf8(w->m_strName.Str());
        EXPECT_EQ(w->m_strName, g->m_strName);
        EXPECT_EQ(w->m_nKind, g->m_nKind) << t;
        ASSERT_EQ(w->m_Attributes.size(), g->m_Attributes.size()) << t;
        // Definitions are paired by position, so a changed order fails even when the same names
        // are present.
        for (size_t i = 0; i < w->m_Attributes.size(); ++i)
        {
            const CAttributeDef& a = *w->m_Attributes[i];
            const CAttributeDef& b = *g->m_Attributes[i];
            const std::string where = t + "." + DevicePath::WideToUtf8(a.m_strName.Str());
            EXPECT_EQ(a.m_strName, b.m_strName) << where;
            EXPECT_EQ(a.m_nKind, b.m_nKind) << where;
            // The limits are compared for exact equality, not within a tolerance, so a value that
            // lost its last digits on the way through a file fails.
            EXPECT_EQ(a.m_dMin, b.m_dMin) << where;
            EXPECT_EQ(a.m_dMax, b.m_dMax) << where;
            EXPECT_EQ(a.m_dDefault, b.m_dDefault) << where;
            EXPECT_EQ(a.m_dIncrement, b.m_dIncrement) << where;
            EXPECT_EQ(a.m_nDecimals, b.m_nDecimals) << where;
            EXPECT_EQ(a.m_nUnit, b.m_nUnit) << where;
            EXPECT_EQ(a.m_nMaxLength, b.m_nMaxLength) << where;
            EXPECT_EQ(a.m_strDefault, b.m_strDefault) << where;
            EXPECT_EQ(a.m_bRequired, b.m_bRequired) << where;
            ExpectSameItems(a.m_Items, b.m_Items, where);
            ExpectSameLayout(a.m_Layout1, b.m_Layout1, where + " layout 1");
            ExpectSameLayout(a.m_Layout2, b.m_Layout2, where + " layout 2");
            // The next three members are compared as a whole, so a failure names the attribute but
            // not the differing field.
            EXPECT_TRUE(a.m_DataLink.IsEqual(b.m_DataLink)) << where;
            EXPECT_TRUE(a.m_Hyperlink == b.m_Hyperlink) << where;
            EXPECT_TRUE(a.m_SerialInput.IsEqual(b.m_SerialInput)) << where;
            EXPECT_EQ(a.m_bContinuousSerial, b.m_bContinuousSerial) << where;
            EXPECT_EQ(a.m_strNmeaMnemonic, b.m_strNmeaMnemonic) << where;
            EXPECT_EQ(a.m_nNmeaField, b.m_nNmeaField) << where;
            EXPECT_EQ(a.m_strNmeaDelimiter, b.m_strNmeaDelimiter) << where;
            EXPECT_EQ(a.m_nNmeaHandling, b.m_nNmeaHandling) << where;
            EXPECT_EQ(a.m_nNmeaSeconds, b.m_nNmeaSeconds) << where;
            EXPECT_EQ(a.m_bNmeaEnabled, b.m_bNmeaEnabled) << where;
        }
    }
}

inline std::string SnapshotPath(const char* name)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orva_attributes_snapshots";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class FeatureCodesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object is not kept here: constructing it must make AfxGetApp return it, as the next
        // statement relies on that. It outlives the single test.
        if (!AfxGetApp())
            new CWinApp(L"Orva Attributes Test");
        if (!AfxGetApp()->m_pszRegistryKey)
            AfxGetApp()->SetRegistryKey(L"OrvaAttributesTest");
        RegisterFeatureCodesResources();
        CTestDriver::Reset();
        CTestDriver::Arm();
        // Deleting first removes files left by an earlier test; a directory that does not exist
        // yet is no error.
        std::filesystem::remove_all(attrtest::HostPath(L"\\fc"));
        std::filesystem::create_directories(attrtest::HostPath(L"\\fc"));
        // The hook captures this fixture but lives in the global project application, so TearDown
        // has to clear it. Answering IDYES lets confirmations proceed.
        GetProjectApp().messageBox = [this](const CString& text, UINT)
        {
            projectMessages.push_back(text);
            return IDYES;
        };
    }
    void TearDown() override
    {
        // Read before Reset below. ADD_FAILURE does not return, so the rest of the cleanup still
        // runs.
        for (const std::wstring& u : CTestDriver::Unanswered())
            ADD_FAILURE() << "unanswered: " << DevicePath::WideToUtf8(u);
        CTestDriver::Reset();
        GetProjectApp().messageBox = nullptr;
        // Assigning a default-constructed object drops any dialog hooks the test installed.
        FeatureCodesDialogs() = CFeatureCodesDialogs();
    }
    // Answers the next message box that shows this text with a button, recording the text.
    void Answer(const wchar_t* part, int button)
    {
        // Copied into a CString because the handler runs later, when the box opens.
        const CString expected = part;
        CTestDriver::OnDialog(IDD_MESSAGEBOX,
                              [this, button, expected](CWnd* box)
                              {
                                  const CString t = static_cast<CMessageBoxDlg*>(box)->m_strText;
                                  messages.push_back(t);
                                  // Find gives 0 for a match at the start and a negative value for
                                  // none. The check is not fatal, so the box is still closed after
                                  // a wrong text.
                                  EXPECT_GE(t.Find(expected), 0) << DevicePath::WideToUtf8(t.Str());
                                  // Any button other than IDYES and IDNO, IDOK included, presses
                                  // IDCANCEL.
                                  CTestDriver::PressButton(box, button == IDYES  ? IDC_MSG_YES
                                                                : button == IDNO ? IDC_MSG_NO
                                                                                 : IDCANCEL);
                              });
    }
    static void Press(CWnd* dlg, int id)
    {
        // Sends the command straight to the dialog, so its handler has run before the pending
        // messages are dispatched.
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        CTestDriver::DispatchPending();
    }
    // The fctest qualifier is needed: without it the name would find this method and recurse.
    static std::string SnapshotPath(const char* name) { return fctest::SnapshotPath(name); }

    FakeFeatureCodesApp app;
    // Texts of boxes handled by Answer; those raised through the project application's hook go to
    // projectMessages.
    std::vector<CString> messages;
    std::vector<CString> projectMessages;
};
} // namespace fctest
