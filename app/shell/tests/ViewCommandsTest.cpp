// The view's Tool, Edit and View commands driven as the menu sends them: deleting and reversing
// the highlighted feature, line offsets of a redlining polyline, copying redlining objects into
// the project with the point-count confirmation, the buffer refusal without area codes, the
// scripts' user commands, and the menu positions the menu updaters rely on.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "coordsys/GeodeticTransform.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/FoundationRes.h"
#include "res/FeatureCodesRes.h"
#include "ui/TreeCtrl.h"
#include "res/NavigationRes.h"
#include "logging/CPointSelectDlg.h"
#include "scripthost/CScriptHost.h"
#include "shell/CModeBar.h"
#include "maptools/AreaToolDialogs.h"
#include "project/CFeatureType.h"
#include "res/MapToolsRes.h"
#include "res/BasemapUiRes.h"
#include "res/LoggingRes.h"
#include "basemap/MifExportRes.h"

#include "core/Collections.h"
#include "core/DevicePath.h"
#include "geometry/CPolyline.h"
#include "geometry/CTextFile.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"

namespace
{
// Answers every message box from now on (replacing the answer given before).
void Answer(int result, int* count = nullptr, CString* text = nullptr, bool tick = false)
{
    // Reset drops the handlers registered so far, so a test that also expects another dialog must
    // register that one after calling Answer, as the line offset and buffer tests do.
    CTestDriver::Reset();
    // The lambda copies the pointers, not what they point to: it runs long after Answer has
    // returned, so the caller's counter and text must still exist when a box comes up. The -1 at
    // the end keeps the handler in place for box after box.
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [=](CWnd* w)
                          {
                              // The count is added to, not set, so a test that passes the same
                              // counter to several Answer calls sees a running total: 1 after the
                              // first box, 2 after the second.
                              if (count)
                                  ++*count;
                              auto* box = dynamic_cast<CMessageBoxDlg*>(w);
                              if (box && text)
                                  *text = box->m_strText;
                              if (box && tick)
                                  box->m_nCheck = 1;
                              // The box is ended directly with the wanted result, so IDYES, IDNO
                              // or IDOK can be given without looking for a matching button. The
                              // text is read and the tick set before this, while the box is still
                              // open.
                              if (auto* d = dynamic_cast<CDialog*>(w))
                                  d->EndDialog(result);
                          },
                          -1);
}

// Starts the whole program with a new, empty project and gives the tests two ways to put something
// on the map: a logged line in the project (LogLine) or a selected object on the redlining layer
// (SelectRedliningLine). A test then sends a menu command to the view and checks the project, the
// layer or the dialogs that came up.
class ViewCommands : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Each test process works in a device root of its own: the cases run side by side.
        UsePrivateRoot();
        // The private root has to be chosen before this call and before the project is made, so
        // that their files go into it and not into a root that another test process is using.
        ShellFixture::SetUp();
        StartFrame();
        // A failed ASSERT in SetUp makes googletest skip the test body, so the tests can use doc
        // and map without checking them again. TearDown still runs.
        ASSERT_TRUE(NewProject(L"commands.udf"));
        doc = app->GetActiveDoc();
        // With both questions off, logging points opens no attribute or name dialog, for which the
        // tests here register no answer.
        app->m_AskForAttributes = false;
        app->m_AskForPointName = false;
        app->SetStylusMode(4);
        View()->LayoutPanel(1);
        map = View()->GetMap();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override
    {
        // The registered handlers refer to local variables of the test body, which are gone by
        // now. They are removed before the base fixture takes the program down, so a dialog raised
        // on the way out cannot run one of them.
        CTestDriver::Reset();
        ShellFixture::TearDown();
    }
    // SendMessage returns only when the command has been handled, including any modal dialog it
    // opened, so a test can check the result on the next line. Handlers for those dialogs must
    // therefore be registered before the call.
    void Command(UINT id) { View()->SendMessage(WM_COMMAND, id, 0); }
    // A line feature through geographic points (x longitude, y latitude, radians), of a type with
    // one attribute value.
    CUdfFeatureRecord* LogLine(std::initializer_list<CPoint2D> points, const wchar_t* type = L"Fence",
                               const wchar_t* attribute = L"Name", const wchar_t* value = L"Fence")
    {
        CPolyline line;
        for (const CPoint2D& p : points)
            line.AddPoint(p);
        // The two arrays run in parallel: the value at an index belongs to the name at the same
        // index.
        CStringArray names, values;
        names.Add(attribute);
        values.Add(value);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(app->CopyToUdfFeature(type, line, 0, names, values));
        // The new feature is taken to be the last one in the order of the project's feature map;
        // the result is null if the map is empty. The record stays the project's, so callers must
        // not delete it or use it after the feature is deleted.
        CUdfFeatureRecord* last = nullptr;
        for (auto& entry : doc->m_Features)
            last = entry.second;
        // The map takes the new feature in at its next paint, before anything is tapped.
        CTestDriver::DispatchPending();
        map->UpdateWindow();
        return last;
    }
    // A redlining polyline of n points 10 m apart (grid), selected.
    void SelectRedliningLine(int n)
    {
        double x0 = 0, y0 = 0, h = 0;
        // Turns latitude 0.8 and longitude 0.09 (radians) into grid coordinates, since redlining
        // objects are built in grid metres while LogLine takes radians.
        ASSERT_TRUE(LatLonToGrid(0.8, 0.09, 0, x0, y0, h, false));
        CPolyline line;
        // The line zigzags: x grows by 10 m a point while y alternates between y0 and y0 + 10, so
        // each segment is about 14.1 m long (10 times the root of 2). The line offset cases depend
        // on this, 4 being shorter than a segment and 20 longer.
        for (int i = 0; i < n; ++i)
            line.AddPoint(x0 + 10.0 * i, y0 + (i % 2) * 10.0);
        // Emptying the layer first leaves the new line as its only object, so the selection by
        // position below cannot pick a line from an earlier call.
        app->m_RedlineLayer.Clear();
        const int id = app->m_RedlineLayer.AppendObject(line, 255, 2);
        ASSERT_GE(id, 0);
        // The attribute is there for the copy test, which looks for Owner = City on the feature
        // made from this line.
        app->m_RedlineLayer.GetElement(static_cast<uint16_t>(id))->SetAttribute(L"Owner", L"City");
        // The line is picked at its first vertex, which lies exactly at x0, y0.
        ASSERT_TRUE(app->SelectCadObjectAt(x0, y0, 1.0));
        // Kind 4 is what the view reports for a selected redlining object; a highlighted logged
        // feature gives 1, as the delete test checks.
        ASSERT_EQ(View()->GetSelectionKind(), 4);
    }
    COrvaFieldDoc* doc = nullptr;
    CMapControl* map = nullptr;
};
} // namespace

TEST_F(ViewCommands, DeleteAsksAndRemovesTheHighlightedFeature)
{
    CUdfFeatureRecord* f = LogLine({{0.16, 0.8}, {0.1601, 0.8}, {0.1602, 0.8001}});
    ASSERT_NE(f, nullptr);
    // The id is kept because the record itself is gone after the delete; from then on the feature
    // may only be looked up by id, not through f.
    const std::uint32_t id = f->GetId().Value();
    ASSERT_TRUE(map->HighlightFeature(f));
    ASSERT_EQ(View()->GetSelectionKind(), 1);
    int asked = 0;
    CString text;
    Answer(IDNO, &asked, &text);
    Command(ID_DELETE);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text, CString(L"Are you sure you want to\n delete this object?"));
    // After No the feature must still be found, which shows that the question comes before the
    // removal.
    EXPECT_NE(doc->FindFeature(CFeatureId(id)), nullptr);
    Answer(IDYES, &asked);
    Command(ID_DELETE);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(doc->FindFeature(CFeatureId(id)), nullptr);
}

TEST_F(ViewCommands, ReverseLineTurnsTheHighlightedLineAround)
{
    CUdfFeatureRecord* f = LogLine({{0.16, 0.8}, {0.1601, 0.8}, {0.1602, 0.8001}});
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(map->HighlightFeature(f));
    Command(ID_REVERSE_LINE);
    ASSERT_EQ(f->m_Points.GetCount(), 3);
    // The ends have changed places: the line was logged from longitude 0.16 to 0.1602 and now
    // starts at 0.1602. The count above shows that no point was lost or added.
    EXPECT_DOUBLE_EQ(f->m_Points.GetHead()->m_dLongitude, 0.1602);
    EXPECT_DOUBLE_EQ(f->m_Points.GetTail()->m_dLongitude, 0.16);
}

TEST_F(ViewCommands, LineOffsetDrawsEachSideAsANewRedliningObject)
{
    ASSERT_EQ(FoundationServices().GetDisplaySettings().nDistanceUnit, 0) << "distances typed in metres";
    // Each case gives what is typed and pressed, then the number of new objects and of questions
    // expected. With segments of about 14.1 m, -3 on both sides gives two objects unasked, while
    // 20 brings the question: No gives none, Yes gives one.
    struct Case
    {
        const wchar_t* distance;
        int sideButton;
        int answer;
        int expectedNew;
        int expectedAsks;
    } cases[] = {
        {L"0.0005", IDC_LINE_OFFSET_BOTH, IDYES, 0, 0}, // below a millimetre: nothing
        {L"-3", IDC_LINE_OFFSET_BOTH, IDYES, 2, 0},     // the distance counts by its size, both sides
        {L"4", IDC_LINE_OFFSET_RIGHT, IDYES, 1, 0},     // the right side alone
        {L"20", IDC_LINE_OFFSET_LEFT, IDNO, 0, 1},      // longer than a segment: asked, declined
        {L"20", IDC_LINE_OFFSET_LEFT, IDYES, 1, 1},     // asked, accepted
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "distance " << DevicePath::WideToUtf8(c.distance) << " side " << c.sideButton);
        SelectRedliningLine(4);
        // Read after the line is set up, because setting it up uses an id as well. The growth from
        // here on then counts just the objects the command draws.
        const int before = app->m_RedlineLayer.GetNextID();
        int asked = 0;
        // This must come before the dialog handler below, since Answer clears the handlers. For
        // the same reason the dialog handler is registered again for each case.
        Answer(c.answer, &asked);
        // The Line Offset dialog, filled in as a person would: a side, a distance, OK.
        int offered = 0;
        CTestDriver::OnDialog(IDD_LINE_OFFSET,
                              [&](CWnd* w)
                              {
                                  ++offered;
                                  CTestDriver::PressButton(w, c.sideButton);
                                  CTestDriver::SetText(w, IDC_LINE_OFFSET_DISTANCE, c.distance);
                                  CTestDriver::PressButton(w, IDOK);
                              });
        Command(ID_LINE_OFFSET);
        // The dialog opens in every case, even for 0.0005, so a distance that is too small is
        // turned down only after OK.
        EXPECT_EQ(offered, 1);
        EXPECT_EQ(asked, c.expectedAsks);
        EXPECT_EQ(app->m_RedlineLayer.GetNextID() - before, c.expectedNew);
    }
    // Cancelled, the dialog draws nothing.
    SelectRedliningLine(4);
    const int before = app->m_RedlineLayer.GetNextID();
    CTestDriver::OnDialog(IDD_LINE_OFFSET, [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); });
    Command(ID_LINE_OFFSET);
    EXPECT_EQ(app->m_RedlineLayer.GetNextID(), before);
    // No dialog or box may have come up without a handler to answer it.
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ViewCommands, CopyToUdfConfirmsLongObjectsUntilToldNotTo)
{
    int asked = 0;
    // Ten points: copied without a question.
    SelectRedliningLine(10);
    CString text;
    Answer(IDYES, &asked, &text);
    // The later counts are all measured from here: one more after the ten-point copy, still one
    // more after No, then two and three more after the two copies that go through.
    const size_t before = doc->m_Features.size();
    Command(ID_COPY_TO_UDF);
    EXPECT_EQ(asked, 0) << text.GetString();
    ASSERT_EQ(doc->m_Features.size(), before + 1);
    // The last entry of the map is the newest feature, the same order LogLine relies on.
    const CUdfFeatureRecord* copied = doc->m_Features.rbegin()->second;
    EXPECT_EQ(copied->m_strName, CString(L"FromCosmetic"));
    EXPECT_EQ(copied->m_Points.GetCount(), 10);
    EXPECT_EQ(copied->m_nKind, UDF_KIND_LINE);
    ASSERT_NE(copied->FindAttribute(L"Owner"), nullptr);
    EXPECT_EQ(copied->FindAttribute(L"Owner")->m_strValue, CString(L"City"));

    // Eleven: asked; "No" copies nothing; the ticked box stops the question for the session.
    SelectRedliningLine(11);
    Answer(IDNO, &asked, &text);
    Command(ID_COPY_TO_UDF);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(text.Find(L"You are about to copy 11 data points to UDF format."), -1);
    EXPECT_EQ(doc->m_Features.size(), before + 1);
    // The same counter goes on from 1, and the box is now ticked as well as answered Yes, so this
    // copy is still asked about.
    Answer(IDYES, &asked, nullptr, true);
    Command(ID_COPY_TO_UDF);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(doc->m_Features.size(), before + 2);
    // The same line is still selected, so the command can be sent again at once. The tick from the
    // copy before keeps the count at 2, yet a feature is added.
    Command(ID_COPY_TO_UDF);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(doc->m_Features.size(), before + 3);
}

TEST_F(ViewCommands, BufferWithoutAreaCodesOpensTheFeatureCodes)
{
    // With the library emptied there is no area type left, which is the condition for the refusal.
    GetProjectApp().m_Features.DeleteAll();
    CString text;
    Answer(IDOK, nullptr, &text);
    int codes = 0;
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [&](CWnd* w)
                          {
                              ++codes;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_BUFFER);
    EXPECT_EQ(text, CString(L"Cannot create buffer. Reason: No AREA feature codes have been defined."));
    EXPECT_EQ(codes, 1);
    // The Create Buffer dialog has no handler here, so it would be listed as unanswered if the
    // command opened it after the refusal.
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ViewCommands, BufferOpensCreateBufferOnTheHighlightedFeature)
{
    auto* zone = new CFeatureType;
    zone->m_strName = L"Zone";
    // A single type of kind 3 is enough for the command to go past the refusal tested above.
    zone->m_nKind = 3;
    GetProjectApp().m_Features.SetAt(L"ZONE", zone);
    CUdfFeatureRecord* f = LogLine({{0.16, 0.8}, {0.1601, 0.8}, {0.1602, 0.8001}});
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(map->HighlightFeature(f));
    const CUdfFeatureRecord* source = nullptr;
    CTestDriver::OnDialog(IDD_MT_BUFFER,
                          [&](CWnd* w)
                          {
                              source = static_cast<CBufferDlg*>(w)->m_pSourceFeature;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_BUFFER);
    // Comparing pointers shows that the dialog was given the highlighted record itself, not a copy
    // of it.
    EXPECT_EQ(source, f);
}

TEST_F(ViewCommands, MapLayersShowsTheApplicationsBasemapAndMifExportOpens)
{
    int layers = 0, exports = 0;
    CTestDriver::OnDialog(IDD_MAP_LAYERS,
                          [&](CWnd* w)
                          {
                              ++layers;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_MAP_LAYERS);
    EXPECT_EQ(layers, 1);
    // MIF export needs logged points.
    LogLine({{0.16, 0.8}, {0.1601, 0.8}});
    CTestDriver::OnDialog(IDD_MIF_EXPORT,
                          [&](CWnd* w)
                          {
                              ++exports;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_EXPORT_MIF);
    EXPECT_EQ(exports, 1);
}

TEST_F(ViewCommands, LoggedDataCommandsOpenTheirDialogs)
{
    LogLine({{0.16, 0.8}, {0.1601, 0.8}});
    std::vector<UINT> opened;
    for (UINT id : {IDD_LOGGED_ITEMS, IDD_LENGTH_AREA, IDD_FIND})
        CTestDriver::OnDialog(id,
                              [&opened, id](CWnd* w)
                              {
                                  opened.push_back(id);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
    Command(ID_LOGGED_FEATURES);
    Command(ID_LENGTH_AREA);
    Command(ID_FIND_FEATURE);
    // Comparing the whole list checks three things at once: each command opened its own dialog,
    // opened it once, and did so in the order sent.
    EXPECT_EQ(opened, (std::vector<UINT>{IDD_LOGGED_ITEMS, IDD_LENGTH_AREA, IDD_FIND}));
}

// The script buttons' commands reach a resident script as "OnUserCommand" with the button's
// number (the command less 32936): the handler stores it as the last manual X.
TEST_F(ViewCommands, UserCommandsOfScriptsReachTheScripts)
{
    const CString path = app->m_DataFolder + L"buttons.bas";
    {
        CTextFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        // The top part runs at once and sets both values to -1, then registers h and stays
        // resident so that h can be called later. Only h writes 7, so a Y of 7 shows that the
        // handler ran.
        f.WriteString(L"x = orva_setlastmanualpos(-1, -1)\n"
                      L"event create OnUserCommand h\n"
                      L"stayresident\n"
                      L"end\n"
                      L"sub h(v)\n"
                      L"x = orva_setlastmanualpos(v, 7)\n"
                      L"endsub\n");
        // The file is closed before the script runs, so that its whole text is on disk when the
        // host reads it.
        f.Close();
    }
    ASSERT_TRUE(app->m_pScriptHost && app->m_pScriptHost->RunScript(path));
    // Starting from -1 makes button 0 a real test: an X of 0 can then only come from the handler,
    // not from an untouched value.
    ASSERT_DOUBLE_EQ(app->m_LastManualX, -1.0);
    // For example, 32956 less 32936 is button 20. Neighbouring cases have different numbers, so a
    // command that did nothing would leave the previous X and fail.
    for (const auto& [command, button] :
         {std::pair{32936u, 0.0}, std::pair{32956u, 20.0}, std::pair{32940u, 4.0}})
    {
        Command(command);
        EXPECT_DOUBLE_EQ(app->m_LastManualX, button) << command;
        EXPECT_DOUBLE_EQ(app->m_LastManualY, 7.0) << command;
    }
}

TEST_F(ViewCommands, MenuPositionsTheUpdatersRelyOn)
{
    HMENU menu = app->GetModeBar()->GetMenu();
    ASSERT_NE(menu, nullptr);
    auto text = [](HMENU m, int pos)
    {
        // The buffer starts zeroed, so an item that cannot be read gives an empty text and fails
        // the comparison.
        wchar_t buffer[128] = {};
        ::GetMenuString(m, static_cast<UINT>(pos), buffer, 128, MF_BYPOSITION);
        return CString(buffer);
    };
    // Positions count from 0 and separators count too, so {1, 7} is the eighth entry of the second
    // top menu. Adding or removing an entry above one of these shifts it, and both this table and
    // the code that uses the position must follow.
    const struct
    {
        int top, second;
        const wchar_t* name;
    } positions[] = {
        {0, 5, L"&More"},         {1, 0, L"&Stylus Use"},  {1, 7, L"&Line Editing"},
        {1, 9, L"Lo&gged Data"},  {2, 4, L"More &Zoom Selections"}, {3, 3, L"Log by Interval"},
        {3, 7, L"Log With"},      {4, 4, L"&Measure Tool"}, {4, 5, L"M&easurements"},
    };
    for (const auto& p : positions)
    {
        HMENU top = ::GetSubMenu(menu, p.top);
        ASSERT_NE(top, nullptr) << p.top;
        EXPECT_EQ(text(top, p.second), CString(p.name)) << p.top << "/" << p.second;
        // The entry must also be a popup, for GetSubMenu returns null for a plain command.
        EXPECT_NE(::GetSubMenu(top, p.second), nullptr) << p.top << "/" << p.second;
    }
}

TEST_F(ViewCommands, NavigateOpensTheNavigateDialogUntilCancelled)
{
    int opened = 0;
    // Starts at -1 so that the 0 expected below must have been read inside the dialog.
    int logWithInside = -1;
    CTestDriver::OnDialog(IDD_NAVIGATE,
                          [&](CWnd* w)
                          {
                              ++opened;
                              logWithInside = app->GetLogWith();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    // A value other than 0 is needed here, or neither the switch to 0 during the dialog nor the
    // return to 2 would show.
    app->SetLogWith(2);
    Command(32785);
    EXPECT_EQ(opened, 1);
    // The dialogs run with manual positions; the source is given back afterwards.
    EXPECT_EQ(logWithInside, 0);
    EXPECT_EQ(app->GetLogWith(), 2);
}

TEST_F(ViewCommands, FeatureCodesEditsTheApplicationsLibrary)
{
    auto* oak = new CFeatureType;
    oak->m_strName = L"Oak";
    oak->m_nKind = 1;
    GetProjectApp().m_Features.SetAt(oak->m_strName, oak);
    int opened = 0;
    UINT items = 0;
    CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                          [&](CWnd* w)
                          {
                              ++opened;
                              // If the tree is not found, items stays 0 and the check after the
                              // command fails. The check asks for at least one item, since the
                              // library may hold other types besides Oak.
                              if (auto* tree = dynamic_cast<CTreeCtrl*>(w->GetDlgItem(1003)))
                                  items = tree->GetCount();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(ID_FEATURE_CODES);
    EXPECT_EQ(opened, 1);
    EXPECT_GE(items, 1u);
    // Cancelled: the application's library is the one it had.
    CFeatureType* found = nullptr;
    EXPECT_TRUE(GetProjectApp().m_Features.Lookup(L"Oak", found));
    // The same pointer, not just an equal type: after Cancel the library must still hold the
    // object put in above, neither replaced nor deleted.
    EXPECT_EQ(found, oak);
}

TEST_F(ViewCommands, ZoomToPointChoosesThePointInPointSelect)
{
    // The command is offered once the project has logged points.
    ASSERT_NE(LogLine({CPoint2D(-2.1351, 0.8307), CPoint2D(-2.1350, 0.8308)}), nullptr);
    int opened = 0, tabs = 0;
    CString title;
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              ++opened;
                              w->GetWindowText(title);
                              // The title and the tab count are copied out while the dialog is
                              // open; they are checked after it has closed.
                              tabs = static_cast<CPointSelectDlg*>(w)->m_Tabs.GetItemCount();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    Command(32796);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(title, CString(L"Zoom to Point"));
    EXPECT_EQ(tabs, 3) << "the Point, WayPoint and Location pages only";
}

TEST_F(ViewCommands, LoggedDataInfoOpensOnATappedFeature)
{
    CUdfFeatureRecord* line = LogLine({CPoint2D(-2.1351, 0.8307), CPoint2D(-2.1350, 0.8308)});
    ASSERT_NE(line, nullptr);
    int opened = 0;
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              ++opened;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          },
                          -1);
    // The map reaches the dialog through this callback, so the test makes sure that it is set
    // before calling it.
    ASSERT_TRUE(GetMapApp().showLoggedDataInfo);
    EXPECT_EQ(GetMapApp().showLoggedDataInfo(line, nullptr, true), 0);
    // The first call names only the feature, this one a vertex of it as well; both must open the
    // dialog.
    EXPECT_EQ(GetMapApp().showLoggedDataInfo(line, line->m_Points.GetHead(), true), 0);
    EXPECT_EQ(opened, 2);
}

TEST_F(ViewCommands, ClearingTheMarksAsksFirst)
{
    SelectRedliningLine(3);
    ASSERT_GT(app->m_RedlineLayer.GetCount(), 0);
    int asked = 0;
    Answer(IDNO, &asked);
    Command(32971);
    EXPECT_EQ(asked, 1);
    // No leaves the layer as it was; only the Yes below empties it.
    EXPECT_GT(app->m_RedlineLayer.GetCount(), 0);
    Answer(IDYES, &asked);
    Command(32971);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(app->m_RedlineLayer.GetCount(), 0);
}

// A logged feature whose type links its photo with "Open link when UDF feature selected on map"
// and the internal viewer: with links on in the view options, tapping the highlighted feature
// again shows the photo in the Image Preview; with links off it opens Logged Data Info.
TEST_F(ViewCommands, TappingAHighlightedFeatureAgainOpensItsPhotoWhenLinksAreOn)
{
    std::filesystem::path data;
    // The data folder is a device path; std::filesystem needs the matching path on the host.
    ASSERT_TRUE(DevicePath::ToHost(app->m_DataFolder, data));
    std::filesystem::create_directories(data / "Photos");
    // The name on disk has to match what the link puts together: folder Photos, attribute value
    // tree and file type JPG give Photos/tree.JPG. The case of the letters matters on a host whose
    // file system tells them apart.
    std::filesystem::copy_file(std::filesystem::path(ORVA_APP_SOURCE_DIR) / "logging/tests/data/nav_tile.jpg",
                               data / "Photos" / "tree.JPG",
                               std::filesystem::copy_options::overwrite_existing);
    auto* type = new CFeatureType;
    type->m_strName = L"Photo";
    type->m_nKind = UDF_KIND_LINE;
    auto* file = new CAttributeDef;
    // The name must be the one passed to LogLine below, because it ties the logged value to this
    // definition and its link.
    file->m_strName = L"File:";
    CHyperlinkSettings& link = file->m_Hyperlink;
    link.SetLinkState(CHyperlinkSettings::StateOn);
    link.SetViewer(CHyperlinkSettings::ViewerInternal);
    link.SetOpenWhenSelected(1);
    link.SetFolder(L"Photos");
    link.SetFileType(L"JPG");
    type->AddAttribute(file);
    CFeatureTypeMap& library = GetProjectApp().m_Features;
    // The library holds plain pointers, so a type already stored under this name is deleted before
    // its place is taken; deleting null does nothing.
    delete library[type->m_strName];
    library[type->m_strName] = type;

    CUdfFeatureRecord* photo =
        LogLine({CPoint2D(-2.1351, 0.8307), CPoint2D(-2.1350, 0.8308)}, L"Photo", L"File:", L"tree");
    ASSERT_NE(photo, nullptr);

    std::vector<std::wstring> previews;
    int infos = 0;
    CTestDriver::OnDialog(
        IDD_IMAGE_PREVIEW_LINK,
        [&](CWnd* w)
        {
            CString title;
            w->GetWindowText(title);
            previews.emplace_back(title.Str());
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        -1);
    // Both dialogs are answered in both passes, so the one that should not open is counted if it
    // does.
    CTestDriver::OnDialog(
        IDD_LOGGED_DATA_INFO,
        [&](CWnd* w)
        {
            ++infos;
            static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
        },
        -1);
    for (const bool links : {true, false})
    {
        SCOPED_TRACE(links ? "links on" : "links off");
        previews.clear();
        infos = 0;
        app->m_ShowHyperlinks = links;
        // Highlighted anew in each pass, because the command below stands for a tap on a feature
        // that is already highlighted.
        ASSERT_TRUE(map->HighlightFeature(photo));
        // The second tap on the highlighted feature.
        map->SendMessage(WM_COMMAND, 32985, 0);
        CTestDriver::DispatchPending();
        // ASSERT, because previews[0] is read next and must exist.
        ASSERT_EQ(previews.size(), links ? 1u : 0u);
        if (links)
        {
            EXPECT_EQ(previews[0], L"tree.JPG") << "the photo of the link folder, by its name";
        }
        EXPECT_EQ(infos, links ? 0 : 1);
    }
}

// Copy to UDF offers a redlining line to Edit Object first: a line that wavers 10 cm about a
// straight course, generalised with the slider's first step (a tolerance of about a metre over
// its 90 m), is copied as its two end points; cancelled, it is copied whole.
TEST_F(ViewCommands, CopyToUdfCopiesTheLineAsEditObjectGeneralisedIt)
{
    double x0 = 0, y0 = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(0.8, 0.09, 0, x0, y0, h, false));
    CPolyline line;
    for (int i = 0; i < 10; ++i)
        line.AddPoint(x0 + 10.0 * i, y0 + (i % 2) * 0.1);
    for (const bool generalise : {true, false})
    {
        SCOPED_TRACE(generalise ? "generalised" : "cancelled");
        app->m_RedlineLayer.Clear();
        const int id = app->m_RedlineLayer.AppendObject(line, 255, 2);
        ASSERT_GE(id, 0);
        app->m_RedlineLayer.GetElement(static_cast<uint16_t>(id))->SetAttribute(L"Owner", L"City");
        ASSERT_TRUE(app->SelectCadObjectAt(x0, y0, 1.0));
        int shown = 0;
        // Clears the handler of the previous pass. No message box is answered here, as a line of
        // ten points is not above the limit for the question.
        CTestDriver::Reset();
        CTestDriver::OnDialog(IDD_MT_EDIT_OBJECT,
                              [&](CWnd* w)
                              {
                                  ++shown;
                                  if (!generalise)
                                  {
                                      CTestDriver::PressButton(w, IDCANCEL);
                                      return;
                                  }
                                  auto* slider = dynamic_cast<CSliderCtrl*>(w->GetDlgItem(IDC_EO_SLIDER));
                                  ASSERT_NE(slider, nullptr);
                                  // Setting the position from code does not notify the slider's
                                  // parent, so the scroll message a drag would cause is sent by
                                  // hand, with the slider's handle to say which control moved.
                                  slider->SetPos(1);
                                  w->SendMessage(WM_HSCROLL, 0,
                                                 reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
                                  CTestDriver::PressButton(w, IDOK);
                              });
        const size_t before = doc->m_Features.size();
        Command(ID_COPY_TO_UDF);
        EXPECT_EQ(shown, 1);
        // One feature is added in both passes: Cancel in Edit Object drops the generalising, not
        // the copy.
        ASSERT_EQ(doc->m_Features.size(), before + 1);
        const CUdfFeatureRecord* copied = doc->m_Features.rbegin()->second;
        // The ends lie at y0 and y0 + 0.1, so no point between them is more than about 9 cm off
        // the straight line joining them. That is well inside a tolerance of about a metre, and
        // all eight inner points go.
        EXPECT_EQ(copied->m_Points.GetCount(), generalise ? 2 : 10);
    }
}
