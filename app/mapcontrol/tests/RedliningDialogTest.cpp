// The redlining dialogs through the test driver: the Note dialog's quick-pick list, CAD Object
// Info (changes only on OK), Redlining Options, and the map's Drop a Note and element editing.
#include "MapTestUtil.h"

#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADText.h"
#include "mapcontrol/CRedliningDialogs.h"
#include "res/MapControlRes.h"
#include "ui/Controls.h"
#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

using namespace maptest;

namespace
{
void DoubleClickEntry(CWnd* dlg, int index)
{
    CWnd* list = dlg->GetDlgItem(IDC_NOTE_LIST);
    list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NOTE_LIST, LBN_DBLCLK), reinterpret_cast<LPARAM>(list->m_hWnd));
}

int ListCount(CWnd* dlg)
{
    return static_cast<int>(dlg->GetDlgItem(IDC_NOTE_LIST)->SendMessage(LB_GETCOUNT, 0, 0));
}

class RedliningDialogTest : public ::testing::Test
{
protected:
    ~RedliningDialogTest() override { CNoteDlg::s_lastPicked.Empty(); }
    MapFixture fx;
};
} // namespace

// An empty list leaves Clear All and Remove disabled; a text with which an entry begins is refused;
// double-clicked entries join the note on separate lines; OK hands back the list.
TEST_F(RedliningDialogTest, NoteQuickPickList)
{
    CString text;
    BYTE flag = 0;
    CStringArray notes;
    CTestDriver::OnDialog(IDD_NOTE,
                          [](CWnd* dlg)
                          {
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_NOTE_CLEAR)->IsWindowEnabled());
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_NOTE_REMOVE)->IsWindowEnabled());
                              CTestDriver::SetText(dlg, IDC_NOTE_TEXT, L"Tree stump");
                              CTestDriver::PressButton(dlg, IDC_NOTE_ADD);
                              EXPECT_EQ(ListCount(dlg), 1);
                              EXPECT_TRUE(dlg->GetDlgItem(IDC_NOTE_CLEAR)->IsWindowEnabled());
                              CTestDriver::SetText(dlg, IDC_NOTE_TEXT, L"Tree");
                              CTestDriver::PressButton(dlg, IDC_NOTE_ADD);
                              EXPECT_EQ(ListCount(dlg), 1) << "Tree stump begins with Tree";
                              CTestDriver::SetText(dlg, IDC_NOTE_TEXT, L"Fence post");
                              CTestDriver::PressButton(dlg, IDC_NOTE_ADD);
                              EXPECT_EQ(ListCount(dlg), 2);
                              CTestDriver::SetText(dlg, IDC_NOTE_TEXT, L"");
                              DoubleClickEntry(dlg, 0);
                              DoubleClickEntry(dlg, 1);
                              EXPECT_EQ(CTestDriver::GetText(dlg, IDC_NOTE_TEXT), CString(L"Tree stump\r\nFence post"));
                              CTestDriver::PressButton(dlg, IDC_NOTE_ICONIFY);
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("note_dialog.png").c_str());
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    ASSERT_TRUE(EditNoteInDialog(text, flag, notes));
    EXPECT_EQ(text, CString(L"Tree stump\r\nFence post"));
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(notes.GetSize(), 2);
    EXPECT_EQ(notes[1], CString(L"Fence post"));

    // Opened again, the last picked text is selected; Clear All asks first.
    GetMapApp().showMessage = [](const CString&, UINT) { return IDYES; };
    CTestDriver::OnDialog(IDD_NOTE,
                          [](CWnd* dlg)
                          {
                              EXPECT_EQ(dlg->GetDlgItem(IDC_NOTE_LIST)->SendMessage(LB_GETCURSEL, 0, 0), 1);
                              CTestDriver::PressButton(dlg, IDC_NOTE_CLEAR);
                              EXPECT_EQ(ListCount(dlg), 0);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    EXPECT_FALSE(EditNoteInDialog(text, flag, notes));
    EXPECT_EQ(notes.GetSize(), 2) << "Cancel keeps the caller's list";
}

// The date-and-time stamp is an icon button showing the clock (its face white, its hour hand red);
// tapping it puts the time and the date, joined by " , ", into the note.
TEST_F(RedliningDialogTest, StampButtonShowsTheClockAndStampsTheNote)
{
    CString text;
    BYTE flag = 0;
    CStringArray notes;
    int red = 0, white = 0;
    CString stamped;
    CTestDriver::OnDialog(IDD_NOTE,
                          [&](CWnd* dlg)
                          {
                              CWnd* stamp = dlg->GetDlgItem(IDC_NOTE_STAMP);
                              ASSERT_NE(stamp, nullptr);
                              EXPECT_TRUE(CTestDriver::GetText(dlg, IDC_NOTE_STAMP).IsEmpty())
                                  << "an icon, no text";
                              stamp->UpdateWindow();
                              CRect rc;
                              stamp->GetClientRect(&rc);
                              for (int y = 0; y < rc.Height(); ++y)
                                  for (int x = 0; x < rc.Width(); ++x)
                                  {
                                      const COLORREF c = CTestDriver::GetPixel(stamp, CPoint(x, y));
                                      red += c == RGB(200, 0, 0);
                                      white += c == RGB(255, 255, 255);
                                  }
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("note_stamp.png").c_str());
                              CTestDriver::PressButton(dlg, IDC_NOTE_STAMP);
                              stamped = CTestDriver::GetText(dlg, IDC_NOTE_TEXT);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    EditNoteInDialog(text, flag, notes);
    EXPECT_EQ(red, 7) << "the clock's hour hand";
    EXPECT_GT(white, 60) << "the clock's face";
    EXPECT_NE(stamped.Find(L" , "), -1) << stamped.Str().c_str();
}

// Cancel leaves the element as it was; OK writes the colours, transparency, width (0 becomes 1)
// and the attribute rows with a name.
TEST_F(RedliningDialogTest, CadObjectInfoAppliesOnlyOnOk)
{
    CCADRect rect(0, 0, 10, 10);
    rect.SetFgColor(RGB(255, 0, 0));
    rect.SetLineWidth(3);
    rect.SetAttribute(L"Owner", L"Smith");
    auto edit = [&rect](CWnd* dlg)
    {
        EXPECT_STREQ(CTestDriver::GetText(dlg, IDC_CAD_TYPE), rect.GetName());
        EXPECT_EQ(CTestDriver::GetText(dlg, IDC_CAD_WIDTH), CString(L"3"));
        EXPECT_FALSE(dlg->GetDlgItem(IDC_CAD_EDIT)->IsWindowEnabled());
        CTestDriver::SetText(dlg, IDC_CAD_WIDTH, L"0");
        CTestDriver::PressButton(dlg, IDC_CAD_TRANSPARENT);
        auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_CAD_ATTRIBUTES));
        EXPECT_EQ(list->GetItemCount(), 1);
        list->SetItemText(0, 1, L"Jones");
        list->InsertItem(1, L"");
        list->SetItemText(1, 1, L"dropped");
    };
    CTestDriver::OnDialog(IDD_CAD_OBJECT_INFO,
                          [&](CWnd* dlg)
                          {
                              edit(dlg);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    EXPECT_FALSE(EditCadObjectInDialog([&rect] { return &rect; }));
    EXPECT_DOUBLE_EQ(rect.GetLineWidth(), 3.0);
    EXPECT_TRUE(rect.IsTransparent());
    EXPECT_EQ(rect.GetAttribute(L"Owner"), CString(L"Smith"));

    CTestDriver::OnDialog(IDD_CAD_OBJECT_INFO,
                          [&](CWnd* dlg)
                          {
                              edit(dlg);
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("cad_object_info.png").c_str());
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    EXPECT_TRUE(EditCadObjectInDialog([&rect] { return &rect; }));
    EXPECT_DOUBLE_EQ(rect.GetLineWidth(), 1.0);
    EXPECT_FALSE(rect.IsTransparent());
    EXPECT_EQ(rect.GetAttribute(L"Owner"), CString(L"Jones"));
    EXPECT_EQ(rect.GetAttributeCount(), 1);
    EXPECT_EQ(rect.GetFgColor(), static_cast<COLORREF>(RGB(255, 0, 0)));
}

// Redlining Options opens on the current width and stores the chosen one.
TEST_F(RedliningDialogTest, RedliningOptions)
{
    CMapApp& app = GetMapApp();
    app.Settings().m_RedliningWidth = 3;
    CTestDriver::OnDialog(IDD_REDLINE_OPTIONS,
                          [](CWnd* dlg)
                          {
                              auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_REDLINE_WIDTH));
                              EXPECT_EQ(combo->GetCurSel(), 2);
                              combo->SetCurSel(4);
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CRedlineOptionsDlg dialog(nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(app.Settings().m_RedliningWidth, 5);

    // A width outside 1 to 5 (a script wrote 0 or 9) opens on the nearest entry and OK keeps a
    // width the pens can draw with.
    for (const auto& [stored, shown] : {std::pair{0, 0}, std::pair{9, 4}})
    {
        app.Settings().m_RedliningWidth = stored;
        int seen = -2;
        CTestDriver::OnDialog(
            IDD_REDLINE_OPTIONS,
            [&seen](CWnd* dlg)
            {
                seen = static_cast<CComboBox*>(dlg->GetDlgItem(IDC_REDLINE_WIDTH))->GetCurSel();
                dlg->SendMessage(WM_COMMAND, IDOK, 0);
            });
        CRedlineOptionsDlg again(nullptr);
        EXPECT_EQ(again.DoModal(), IDOK);
        EXPECT_EQ(seen, shown) << stored;
        EXPECT_EQ(app.Settings().m_RedliningWidth, shown + 1) << stored;
    }
    app.Settings().m_RedliningWidth = 2;
}

// Drop a Note twice: consecutive ids at the stylus point; Delete Last removes only the second;
// Clear All answered No keeps every mark. Tapping the selected note again edits it.
TEST_F(RedliningDialogTest, DropNoteDeleteLastAndEditSelected)
{
    CCADLayer layer;
    CMapApp& app = GetMapApp();
    app.m_pRedlineLayer = &layer;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    int n = 0;
    app.editNote = [&](CString& text, BYTE& flag, CStringArray& notes)
    {
        text.Format(L"Note %d", ++n);
        flag = 0;
        notes.Add(text);
        return true;
    };
    map->m_ptStylus = CPoint(51, 269); // map (50, 50)
    map->SendMessage(WM_COMMAND, 32972, 0);
    map->SendMessage(WM_COMMAND, 32972, 0);
    ASSERT_EQ(layer.GetCount(), 2);
    EXPECT_EQ(layer.GetElement(1)->GetText(), CString(L"Note 2"));
    EXPECT_EQ(layer.m_NoteTexts.GetSize(), 2);
    CRect2D box;
    ASSERT_TRUE(layer.GetElement(0)->GetExtents(box));
    EXPECT_NEAR(box.GetMinX(), 50, 1.0);
    map->SendMessage(WM_COMMAND, 32969, 0);
    EXPECT_EQ(layer.GetCount(), 1);
    EXPECT_NE(layer.GetElement(0), nullptr);
    app.showMessage = [](const CString&, UINT) { return IDNO; };
    map->SendMessage(WM_COMMAND, 32971, 0);
    EXPECT_EQ(layer.GetCount(), 1);

    // The note selected and tapped again: the Note dialog edits it.
    layer.SetSelection(0);
    map->m_nSelectionIndex = 0;
    map->SendMessage(WM_COMMAND, 32982, 0);
    EXPECT_EQ(layer.GetElement(0)->GetText(), CString(L"Note 3"));
    app.editNote = nullptr;
}

// A mark deleted while its Note dialog or its object dialog is up (a script's timer clears the
// marks and draws another under the same id): OK says that the mark is gone and writes nothing,
// neither to the deleted mark nor to the new one.
TEST_F(RedliningDialogTest, AMarkDeletedWhileItsDialogIsUpIsSaidToBeGoneAndNothingIsWritten)
{
    CCADLayer layer;
    layer.SetRetireDeleted(true);
    CMapApp& app = GetMapApp();
    app.m_pRedlineLayer = &layer;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    std::vector<CString> said;
    app.showMessage = [&](const CString& text, UINT)
    {
        said.push_back(text);
        return IDOK;
    };
    auto replaceAll = [&layer]
    {
        layer.Clear();
        layer.Add(0, new CCADText(L"Script's", CPoint2D(50, 50), 8.0, true));
        layer.Add(1, new CCADRect(20, 20, 30, 30));
    };
    layer.Add(0, new CCADText(L"Gate", CPoint2D(50, 50), 8.0, true));
    app.editNote = [&](CString& text, BYTE&, CStringArray&)
    {
        text = L"Changed";
        replaceAll();
        return true;
    };
    layer.SetSelection(0);
    map->m_nSelectionIndex = 0;
    map->SendMessage(WM_COMMAND, 32982, 0);
    EXPECT_EQ(said, std::vector<CString>{CString(L"The redlining mark has been deleted.")});
    EXPECT_EQ(layer.GetElement(0)->GetText(), CString(L"Script's"));
    app.editNote = nullptr;

    said.clear();
    layer.SetSelection(1);
    map->m_nSelectionIndex = 1;
    CTestDriver::OnDialog(IDD_CAD_OBJECT_INFO,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_CAD_WIDTH, L"9");
                              replaceAll();
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    map->SendMessage(WM_COMMAND, 32982, 0);
    EXPECT_EQ(said, std::vector<CString>{CString(L"The redlining mark has been deleted.")});
    EXPECT_DOUBLE_EQ(layer.GetElement(1)->GetLineWidth(), CCADRect().GetLineWidth());
    layer.FreeRetired();
    app.showMessage = nullptr;
    app.m_pRedlineLayer = nullptr;
}
