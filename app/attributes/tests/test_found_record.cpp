// "Record Info" for found entries: logged features and a basemap element paged with Next and
// Previous, their rows and captions, the follow-GPS flag saved and restored, and the entry shown
// last returned.
#include "attributes/FoundRecordDlg.h"
#include "attributes/RecordDialogs.h"
#include "res/FoundationRes.h"

#include "DeviceFiles.h"

#include "mapcontrol/MapApp.h"
#include "project/CUdfFeatureRecord.h"
#include "res/AttributesRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

namespace
{
// The test needs just the address of an element to see which one was selected, so this one reports
// no extents: the box is invalidated and false returned.
class StubElement : public IMapElement
{
public:
    bool GetExtents(CBoundingBox& box) const override
    {
        box.Invalidate();
        return false;
    }
};

// Joins the two columns to name=value, so that a whole page compares in one expectation. It reads
// the live list control and has to be called while the dialog is open.
std::vector<std::wstring> Rows(CFoundRecordDlg& dlg)
{
    std::vector<std::wstring> rows;
    for (int i = 0; i < dlg.m_List.GetItemCount(); ++i)
        rows.push_back((dlg.m_List.GetItemText(i, 0) + L"=" + dlg.m_List.GetItemText(i, 1)).Str());
    return rows;
}
} // namespace

// The environment's callbacks replace the map application and write to locals. The dialog opens on
// the feature, Next moves to the basemap element, and OK closes it there. What the script sees is
// copied to locals and compared after DoModal, when the controls are gone.
TEST(FoundRecordDlg, PagesThroughFeaturesAndElements)
{
    CTestDriver::Reset();
    CTestDriver::Arm();
    bool follow = true, forceLabels = false;
    const void* selected = nullptr;
    CFoundRecordEnvironment& env = FoundRecordEnvironment();
    env.getFollowGps = [&] { return follow; };
    env.setFollowGps = [&](bool on) { follow = on; };
    env.setForceFeatureLabels = [&](bool on) { forceLabels = on; };
    StubElement element;
    int layer = 0; // stands for the layer object
    // Answers for this layer and record 7 and nothing else, so the element's rows appear only if
    // the dialog passes the entry's object and number on unchanged.
    env.loadRecord = [&](void* l, uint32_t n, std::vector<std::pair<CString, CString>>& pairs)
    {
        if (l != &layer || n != 7)
            return false;
        pairs = {{L"ID", L"7"}, {L"KIND", L"Well"}};
        return true;
    };
    env.layerName = [](void*) { return CString(L"Wells"); };
    env.getElement = [&](void*, uint32_t n) -> const IMapElement* { return n == 7 ? &element : nullptr; };
    env.setSelection = [&](const IMapElement* e, void*) { selected = e; };

    CUdfFeatureRecord pole;
    pole.m_strName = L"Pole";
    pole.m_nKind = 1;
    pole.SetId(CFeatureId(3));
    auto* owner = new CUdfAttributeRecord;
    owner->m_strName = L"Owner";
    owner->m_strValue = L"Town";
    pole.m_Attributes.AddTail(owner);
    // The first number tells how the pointer is to be read: 1 goes with a logged feature, 2 with a
    // layer whose record number is the second value.
    CFoundEntry first{1, 0, &pole};
    CFoundEntry well{2, 7, &layer};
    std::vector<CFoundEntry*> entries{&first, &well};

    std::vector<std::wstring> firstRows, wellRows;
    CString firstCaption, wellCaption;
    // Each flag starts at the opposite of the value expected below, so a script that never ran
    // cannot pass.
    bool previousAtStart = true, nextAtStart = false, nextAtEnd = true, labelsWhileOpen = false,
         followWhileOpen = true;
    CTestDriver::OnDialog(IDD_FOUND_RECORD,
                          [&](CWnd* d)
                          {
                              auto* dlg = static_cast<CFoundRecordDlg*>(d);
                              followWhileOpen = follow;
                              firstRows = Rows(*dlg);
                              d->GetWindowText(firstCaption);
                              previousAtStart = dlg->m_Previous.IsWindowEnabled();
                              nextAtStart = dlg->m_Next.IsWindowEnabled();
                              CTestDriver::PressButton(d, IDC_RECORD_NEXT);
                              CTestDriver::DispatchPending();
                              wellRows = Rows(*dlg);
                              d->GetWindowText(wellCaption);
                              nextAtEnd = dlg->m_Next.IsWindowEnabled();
                              labelsWhileOpen = forceLabels;
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    CFoundRecordDlg dlg(nullptr);
    dlg.SetRecords(&entries, &first);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(followWhileOpen) << "the map does not follow the GPS while the dialog is open";
    // A feature's page starts with its name and type, followed by its attribute with the name in
    // capitals; kind 1 reads Point. The caption joins name and id, here Pole and 3.
    EXPECT_EQ(firstRows, (std::vector<std::wstring>{L"NAME=Pole", L"Type=Point", L"OWNER=Town"}));
    EXPECT_EQ(firstCaption, CString(L"Pole - 3"));
    EXPECT_FALSE(previousAtStart);
    EXPECT_TRUE(nextAtStart);
    // An element's rows are the pairs from loadRecord as they came, and the caption joins layer
    // name and record number.
    EXPECT_EQ(wellRows, (std::vector<std::wstring>{L"ID=7", L"KIND=Well"}));
    EXPECT_EQ(wellCaption, CString(L"Wells - 7"));
    EXPECT_FALSE(nextAtEnd);
    EXPECT_TRUE(labelsWhileOpen);
    EXPECT_EQ(selected, &element);
    EXPECT_EQ(dlg.GetResultEntry(), &well) << "the entry shown last";
    EXPECT_TRUE(follow) << "restored";
    EXPECT_FALSE(forceLabels);

    // A single entry: both buttons disabled.
    std::vector<CFoundEntry*> one{&first};
    bool prev = true, next = true;
    CTestDriver::OnDialog(IDD_FOUND_RECORD,
                          [&](CWnd* d)
                          {
                              prev = static_cast<CFoundRecordDlg*>(d)->m_Previous.IsWindowEnabled();
                              next = static_cast<CFoundRecordDlg*>(d)->m_Next.IsWindowEnabled();
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                          });
    CFoundRecordDlg single(nullptr);
    single.SetRecords(&one, &first);
    single.DoModal();
    EXPECT_FALSE(prev);
    EXPECT_FALSE(next);
    for (const std::wstring& u : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << DevicePath::WideToUtf8(u);
    CTestDriver::Reset();
    // The callbacks refer to this test's locals, so a fresh environment takes their place before
    // those end.
    FoundRecordEnvironment() = CFoundRecordEnvironment();
}

// The script reads the preselected fields, sets longitude to the latitude field and presses OK,
// which is refused with one message while the dialog stays open. It then chooses the longitude
// field again, and the second OK closes the dialog.
TEST(AssignDbFieldsDlg, PreselectsLatitudeAndLongitudeAndRefusesTheSameField)
{
    CTestDriver::Reset();
    CTestDriver::Arm();
    CString latitude, longitude;
    int messages = 0;
    CTestDriver::OnDialog(IDD_ASSIGN_DB_FIELDS,
                          [&](CWnd* d)
                          {
                              latitude = CTestDriver::GetText(d, IDC_ASSIGN_LATITUDE);
                              longitude = CTestDriver::GetText(d, IDC_ASSIGN_LONGITUDE);
                              auto* lon = static_cast<CComboBox*>(d->GetDlgItem(IDC_ASSIGN_LONGITUDE));
                              lon->SelectString(-1, L"LATITUDE_B");
                              // The handler for the message box is registered before OK is sent,
                              // because the box opens inside that SendMessage and has to be closed
                              // before the call can return.
                              CTestDriver::OnDialog(IDD_MESSAGEBOX,
                                                    [&](CWnd* box)
                                                    {
                                                        ++messages;
                                                        CTestDriver::PressButton(box, IDCANCEL);
                                                    });
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                              CTestDriver::DispatchPending();
                              lon->SelectString(-1, L"Longitude (deg)");
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    CAssignDbFieldsDlg dlg(nullptr);
    // Sorted: "Latitude_A" first; the later "LATITUDE_B" is chosen (the search starts after the
    // first entry and comes to it last).
    for (const wchar_t* n : {L"NAME", L"Latitude_A", L"LATITUDE_B", L"Longitude (deg)", L"X"})
        dlg.m_FieldNames.Add(n);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(latitude, CString(L"LATITUDE_B"));
    EXPECT_EQ(longitude, CString(L"Longitude (deg)"));
    // One message for two presses of OK shows that the second was accepted.
    EXPECT_EQ(messages, 1);
    // The members carry the accepted choice out of the dialog; LATITUDE_B, picked for longitude in
    // between, has left no trace.
    EXPECT_EQ(dlg.m_strLatitude, CString(L"LATITUDE_B"));
    EXPECT_EQ(dlg.m_strLongitude, CString(L"Longitude (deg)"));
    CTestDriver::Reset();
}
