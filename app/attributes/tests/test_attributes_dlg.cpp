// The Attributes dialog on a stored feature: the values it shows, the questions before changing
// or losing values, the values rewritten in the project file, a rewrite that fails reported, and
// the logging state restored whatever the worker did.
#include "FormFixture.h"

#include "core/FileFaults.h"

#include <utility>

using attrtest::FormFixture;

namespace
{
// Runs the Attributes dialog on a logged Pole and compares three places afterwards: the record in
// memory, the bytes of the project file, and the document's logging state. A test first registers
// what to do when a dialog opens, then calls EditFeatureAttributes, which runs those handlers
// before it returns. Checks on memory and logging state come before Stored(), because that call
// replaces the document and the feature pointer. The last test leaves the dialog out and drives
// the catalogue straight onto the project file.
class AttributesDlgTest : public FormFixture
{
protected:
    // The base SetUp has to run first, since doc, type and options are used here without being
    // created. The Pole is logged through the document, so the file holds its values before a test
    // opens the dialog.
    void SetUp() override
    {
        FormFixture::SetUp();
        // A logged Pole with stored values.
        CLogFeature logged(MakeUdfRecord<CUdfFeatureRecord>());
        feature = logged.Get();
        feature->m_strName = L"Pole";
        feature->m_nKind = 1;
        // The kind decides which of the two values counts: kinds 1 and 3 carry text, kinds 2 and 4
        // carry a number, and the unused one is passed as empty or 0. The decimals show up in the
        // text, so 9.5 with 1 decimal reads 9.5 and 101.25 with 3 reads 101.250.
        auto add = [this](const wchar_t* name, int kind, const wchar_t* text, double value, int decimals = 1)
        {
            auto* r = new CUdfAttributeRecord;
            r->m_strName = name;
            r->m_nValueKind = kind;
            r->m_strValue = text;
            r->m_dValue = value;
            r->m_nDecimals = static_cast<WORD>(decimals);
            feature->m_Attributes.AddTail(r);
        };
        add(L"Owner", 1, L"Town", 0);
        add(L"Height", 2, L"", 9.5);
        add(L"Material", 3, L"ST", 0);
        add(L"Installed", 4, L"", 45429.5);
        add(L"Elevation", 2, L"", 101.25, 3);
        add(L"Tag", 1, L"T-1", 0);
        // Mode 0 is needed just for logging the Pole. It is set to 1 further down, so a worker
        // that leaves 0 or its own mode behind is noticed.
        doc->m_LogTarget.m_nMode = 0;
        CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
        point->m_strName = L"P";
        ASSERT_TRUE(doc->LogPosition(logged, std::move(point), true));
        // The logging state before the dialog.
        doc->m_LogTarget.m_nMode = 1;
        // The two true values and one false one differ on purpose from a uniform setting: a worker
        // that switches the questions off, or all on, and does not put them back fails
        // ExpectStateRestored.
        options.askPointName = true;
        options.askDepthOffset = true;
        options.askFeatureInfo = false;
    }
    // Must be called before Stored(), which puts a new document, with a logging state of its own,
    // in place of the one the dialog worked on.
    void ExpectStateRestored()
    {
        EXPECT_EQ(doc->m_LogTarget.m_nMode, 1);
        EXPECT_EQ(doc->m_LogTarget.m_pFeatureType, type);
        EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
        EXPECT_TRUE(options.askPointName);
        EXPECT_TRUE(options.askDepthOffset);
        EXPECT_FALSE(options.askFeatureInfo);
    }
    // The stored values of the feature as the project reads them when it is opened again (the
    // feature record then belongs to the new document).
    std::map<std::wstring, std::wstring> Stored()
    {
        // The id is copied out first because the record goes away with the old document.
        const std::uint32_t id = feature->GetId().Value();
        delete doc;
        doc = new COrvaFieldDoc;
        // Cleared so that a failed open leaves null here and not a pointer into the deleted
        // document.
        feature = nullptr;
        std::map<std::wstring, std::wstring> values;
        if (!doc->OnOpenDocument(L"\\data\\formtest.udf"))
            return values;
        feature = doc->FindFeature(CFeatureId(id));
        const CUdfFeatureRecord* f = feature;
        if (!f)
            return values;
        POSITION pos = f->m_Attributes.GetHeadPosition();
        while (pos)
        {
            const CUdfAttributeRecord* r = f->m_Attributes.GetNext(pos);
            // A name that occurs twice would keep its last value.
            values[r->m_strName.Str()] = r->GetValueText(true).Str();
        }
        return values;
    }
    // Borrowed from the document, never deleted here. Stored() points it at the record of the
    // reopened project.
    CUdfFeatureRecord* feature = nullptr;
};
} // namespace

TEST_F(AttributesDlgTest, ShowsTheStoredValuesAndOkWithoutChangesWritesNothing)
{
    const auto before = attrtest::ReadBytes(attrtest::HostPath(L"\\data\\formtest.udf"));
    CString owner, height, elevation;
    int material = -1;
    bool ownerEnabled = false;
    size_t rows = 0;
    // The form exists just while the dialog is open, so the handler copies what it sees into
    // locals and the checks follow after the call. The starting values, such as -1 for material,
    // cannot pass those checks if the handler never runs.
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* dlg)
                          {
                              CAttributeForm& f = static_cast<CAttributesDlg*>(dlg)->m_Form;
                              rows = f.Entries().size();
                              owner = Text(f.FindControl(L"Owner"));
                              ownerEnabled = f.FindControl(L"Owner")->IsWindowEnabled();
                              height = Text(f.FindControl(L"Height"));
                              elevation = Text(f.FindControl(L"Elevation"));
                              material = static_cast<CComboBox*>(f.FindControl(L"Material"))->GetCurSel();
                              dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    EXPECT_TRUE(EditFeatureAttributes(feature));
    // Six attributes plus the sub row make 7 rows, and with two form entries for each row that is
    // 14. The point name and depth offset questions are on in the options, so this also shows that
    // the dialog suppresses them.
    EXPECT_EQ(rows, 2u * 7u)
        << "exactly the attribute rows (and Material's sub row): no Point Name, no Depth Offset";
    EXPECT_EQ(owner, CString(L"Town"));
    EXPECT_TRUE(ownerEnabled);
    EXPECT_EQ(height, CString(L"9.5"));
    EXPECT_EQ(elevation, CString(L"101.250")) << "an automatic value shows its value";
    EXPECT_EQ(material, 1) << "the hidden value ST shows its item Steel";
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(attrtest::ReadBytes(attrtest::HostPath(L"\\data\\formtest.udf")), before);
    ExpectStateRestored();
}

TEST_F(AttributesDlgTest, ChangedValuesAreAskedForAndRewrittenInPlace)
{
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* dlg)
                          {
                              CAttributeForm& f = static_cast<CAttributesDlg*>(dlg)->m_Form;
                              f.FindControl(L"Owner")->SetWindowText(L"Utility");
                              f.FindControl(L"Elevation")->SetWindowText(L"200");
                              // The answer is registered before OK is sent, because SendMessage
                              // does not return until the question has been put and answered.
                              Answer(L"Are you certain that you want to change the attribute values?", IDNO);
                              dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                              // Lets posted messages run, so that a dialog on its way to closing
                              // would be gone before the visibility check.
                              CTestDriver::DispatchPending();
                              EXPECT_TRUE(dlg->IsWindowVisible()) << "No keeps the dialog open";
                              Answer(L"Are you certain that you want to change the attribute values?", IDYES);
                              dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    EXPECT_TRUE(EditFeatureAttributes(feature));
    ExpectStateRestored();
    // The memory checks come first: after Stored() the feature pointer leads to the reopened
    // record, where Elevation is 101.250 again and not 200.
    EXPECT_EQ(feature->FindAttribute(L"Owner")->m_strValue, CString(L"Utility"));
    EXPECT_EQ(feature->FindAttribute(L"Elevation")->m_dValue, 200.0) << "changed in memory";
    const auto stored = Stored();
    EXPECT_EQ(stored.count(L"Owner") ? stored.at(L"Owner") : L"", L"Utility");
    EXPECT_EQ(stored.count(L"Tag") ? stored.at(L"Tag") : L"", L"T-1");
    EXPECT_EQ(stored.count(L"Elevation") ? stored.at(L"Elevation") : L"", L"101.250")
        << "automatic values are never rewritten";
}

TEST_F(AttributesDlgTest, CancelAsksAndRestoresTheStoredValues)
{
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* dlg)
                          {
                              CAttributeForm& f = static_cast<CAttributesDlg*>(dlg)->m_Form;
                              f.FindControl(L"Owner")->SetWindowText(L"Nobody");
                              // Part of the question's text is enough to match it. The first
                              // answer is No, so the dialog must still be there for the second
                              // OnCancel.
                              Answer(L"loose any changes", IDNO);
                              static_cast<CAttributesDlg*>(dlg)->OnCancel();
                              CTestDriver::DispatchPending();
                              Answer(L"loose any changes", IDYES);
                              static_cast<CAttributesDlg*>(dlg)->OnCancel();
                          });
    // False tells the caller that the edit was given up, while OK returns true even when nothing
    // was changed.
    EXPECT_FALSE(EditFeatureAttributes(feature));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(feature->FindAttribute(L"Owner")->m_strValue, CString(L"Town"));
    ExpectStateRestored();
    const auto stored = Stored();
    EXPECT_EQ(stored.count(L"Owner") ? stored.at(L"Owner") : L"", L"Town");
}

TEST_F(AttributesDlgTest, AFailedRewriteIsReported)
{
    // A value whose stored copy cannot be found cannot be rewritten.
    feature->FindAttribute(L"Tag")->m_strName = L"Missing";
    // Both sides get the new name, since a feature that does not fit its type is refused before
    // the dialog opens. The file still says Tag, so a search for Missing finds nothing there.
    tag->m_strName = L"Missing";
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* dlg)
                          {
                              CAttributeForm& f = static_cast<CAttributesDlg*>(dlg)->m_Form;
                              f.FindControl(L"Missing")->SetWindowText(L"T-2");
                              Answer(L"change the attribute values", IDYES);
                              Answer(L"could not be written to the project file", IDOK);
                              dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    // The result is true although the file was not updated: it reports that the user confirmed the
    // edit, and the failure is told by the message alone.
    EXPECT_TRUE(EditFeatureAttributes(feature));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(feature->FindAttribute(L"Missing")->m_strValue, CString(L"T-2")) << "kept in memory";
    ExpectStateRestored();
}

// The changed values are rewritten as one group of the project file: with each of the edit's file
// operations failing in turn (a card full or pulled part way), the project file is byte for byte
// as it was, and the failure is said once, under the dialog's own message with the file's reason.
// The run in which no operation is left to fail writes both values.
TEST_F(AttributesDlgTest, AFailedWritePartWayLeavesEveryStoredValueAsBefore)
{
    const std::string path = attrtest::HostPath(L"\\data\\formtest.udf");
    const std::string original = attrtest::ReadBytes(path);
    // Every box is kept; the question is answered Yes, the failure's note OK.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [this](CWnd* box)
        {
            auto* b = static_cast<CMessageBoxDlg*>(box);
            messages.push_back(b->m_strText);
            // The low four bits of the flags hold the button set. A question flagged MB_YESNO with
            // an icon, 0x24, masks to 4 and is answered Yes; a plain note is closed through
            // IDCANCEL.
            CTestDriver::PressButton(box, (b->m_nFlags & 0x0F) == MB_YESNO ? IDC_MSG_YES : IDCANCEL);
        },
        0);
    // Declared outside the loop because its final value is checked afterwards. Round n makes the
    // n-th file operation fail.
    unsigned n = 1;
    for (;; ++n)
    {
        SCOPED_TRACE(n);
        // Ends the test if rounds keep failing, which would otherwise loop forever.
        ASSERT_LT(n, 50u) << "the edit never ended without a failure";
        // The values as the file holds them, typed over: Owner and Tag.
        feature->FindAttribute(L"Owner")->m_strValue = L"Town";
        feature->FindAttribute(L"Tag")->m_strValue = L"T-1";
        messages.clear();
        unsigned failed = 0;
        CTestDriver::OnDialog(IDD_ATTRIBUTES,
                              [](CWnd* dlg)
                              {
                                  CAttributeForm& f = static_cast<CAttributesDlg*>(dlg)->m_Form;
                                  f.FindControl(L"Owner")->SetWindowText(L"Utility");
                                  f.FindControl(L"Tag")->SetWindowText(L"T-9");
                                  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                              });
        {
            // The faults are armed for the edit alone, so the comparisons and the reopening below
            // read the file undisturbed. The count is taken before the scope ends.
            FileFaults::Scope armed(path);
            FileFaults::FailNth(FileFaults::Op::Any, n);
            EXPECT_TRUE(EditFeatureAttributes(feature));
            failed = FileFaults::Counted().failed;
        }
        ASSERT_FALSE(messages.empty());
        EXPECT_GE(messages[0].Find(L"change the attribute values"), 0);
        // Zero failures means that the edit needed fewer than n operations and therefore ran to
        // its end.
        if (failed == 0)
        {
            EXPECT_EQ(messages.size(), 1u) << "a written edit says nothing more";
            break;
        }
        ASSERT_EQ(messages.size(), 2u) << "the question, then the failure once";
        EXPECT_GE(messages[1].Find(L"could not be written to the project file"), 0);
        EXPECT_GE(messages[1].Find(L"Error:"), 0) << "the file's reason under the dialog's message";
        EXPECT_EQ(feature->FindAttribute(L"Owner")->m_strValue, CString(L"Utility")) << "kept in memory";
        // Compared as a plain truth value, so a mismatch does not print the whole project file.
        EXPECT_TRUE(attrtest::ReadBytes(path) == original) << "the file is not as it was";
    }
    // The loop stops one past the number of operations: with three operations rounds 1 to 3 fail
    // and n ends at 4.
    EXPECT_GT(n, 2u) << "two values and the flush at the end";
    const auto stored = Stored();
    EXPECT_EQ(stored.at(L"Owner"), L"Utility");
    EXPECT_EQ(stored.at(L"Tag"), L"T-9");
}

TEST_F(AttributesDlgTest, AFeatureThatNoLongerFitsItsTypeIsNotEdited)
{
    Answer(L"does not match the description", IDOK);
    // The type gains an attribute after the Pole was logged, so the two no longer match. No
    // handler for the Attributes dialog is registered, as the edit has to return before opening
    // it.
    attrtest::AddAttribute(*type, L"Extra", ATTR_KIND_TEXT);
    EXPECT_FALSE(EditFeatureAttributes(feature));
    CUdfFeatureRecord unknown;
    unknown.m_strName = L"Hydrant";
    Answer(L"Feature code for this feature not found", IDOK);
    EXPECT_FALSE(EditFeatureAttributes(&unknown));
    EXPECT_EQ(messages.size(), 2u);
}

namespace
{
// Gives the catalogue the document's file to rewrite values in; the other sources keep the
// interface's defaults. The document is not owned, so the catalogue must not be used once the
// document is deleted.
class ProjectFileSources : public IAutoAttributeSources
{
public:
    explicit ProjectFileSources(COrvaFieldDoc* doc) : m_doc(doc) {}
    CUdfFile* GetProjectFile() override { return &m_doc->m_UdfFile; }
    COrvaFieldDoc* m_doc;
};
} // namespace

TEST_F(FormFixture, GeometryValuesAreRewrittenInTheProjectFile)
{
    // The project's grid here is the identity (x = longitude, y = latitude, radians).
    CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
    line->m_strName = L"Pole";
    line->m_nKind = 2;
    for (const wchar_t* n : {L"FeatLngth", L"FeatMethod"})
    {
        auto* r = new CUdfAttributeRecord;
        r->m_strName = n;
        r->m_nValueKind = CAutoAttributeCatalog::GetValueType(n);
        r->m_nDecimals = 3;
        line->m_Attributes.AddTail(r);
    }
    // Set before logging, so this text is what the file receives and what the reopened project is
    // expected to show.
    line->FindAttribute(L"FeatMethod")->m_strValue = L"RTK Fixed";
    auto point = [](double lat, double lon, int quality)
    {
        CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
        p->m_dLatitude = lat;
        p->m_dLongitude = lon;
        p->m_nQuality = quality;
        return p;
    };
    doc->m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(doc->LogPosition(line, point(0.0, 0.0, 6), true));
    // Mode 2 with the feature set adds the next position to the line already logged, where mode 0
    // started it.
    doc->m_LogTarget.m_nMode = 2;
    doc->m_LogTarget.m_pFeature = line.Get();
    CUdfOwner<CUdfPointRecord> secondOwned = point(0.0003, 0.0004, 1);
    CUdfPointRecord* second = secondOwned.get(); // the feature holds it once logged
    ASSERT_TRUE(doc->LogPosition(line, std::move(secondOwned), true));
    ProjectFileSources sources(doc);
    CAutoAttributeCatalog catalog(&sources);
    // Called after the point is logged, because the length is measured over the points the feature
    // holds. Steps of 0.0003 and 0.0004 on the identity grid give 0.0005 by the 3-4-5 triangle.
    catalog.UpdateFeatureValues(line.Get(), second);
    EXPECT_NEAR(line->FindAttribute(L"FeatLngth")->m_dValue, 0.0005, 1e-12);
    EXPECT_EQ(line->FindAttribute(L"FeatMethod")->m_strValue, CString(L"GPS"));
    const std::uint32_t id = line->GetId().Value();
    // The logging target still points at the line, so it is cleared before the document that holds
    // the line is deleted.
    doc->m_LogTarget.Reset();
    delete doc;
    doc = new COrvaFieldDoc;
    ASSERT_TRUE(doc->OnOpenDocument(L"\\data\\formtest.udf"));
    const CUdfFeatureRecord* stored = doc->FindFeature(CFeatureId(id));
    ASSERT_NE(stored, nullptr);
    EXPECT_NEAR(stored->FindAttribute(L"FeatLngth")->m_dValue, 0.0005, 1e-12) << "rewritten in place";
    EXPECT_EQ(stored->FindAttribute(L"FeatMethod")->m_strValue, CString(L"RTK Fixed"))
        << "the method changes in memory only";
}
