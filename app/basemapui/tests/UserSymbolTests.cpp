// The user symbol file: records read column by column from a hand-built file, short tails and
// missing files, and icons whose transparent colour is masked.
#include "BasemapUiTestUtil.h"

#include "basemapui/CUserSymbolFile.h"

#include "ui/Gdi.h"

namespace
{
using namespace bmui;

// Writes one pixel into the bytes of a symbol file, lowest byte first. Pixels run down a column
// before the next column starts: record 1, x 5, y 7 is at 4096 + 4 x (32 x 5 + 7) = 4764. The
// string must already be long enough, as nothing is appended.
void Put(std::string& bytes, size_t record, int x, int y, uint32_t colour)
{
    const size_t at = record * 4096 + 4 * static_cast<size_t>(32 * x + y);
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((colour >> (8 * i)) & 0xFF);
}

TEST(UserSymbols, RecordsColumnByColumnAndShortTailsIgnored)
{
    const std::wstring folder = Folder("symbols");
    // Two records and 100 bytes more: record 0 is red with a transparent pixel at column 5,
    // row 7 and a black one below it; record 1 is blue.
    std::string bytes(2 * 4096 + 100, '\0');
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
        {
            Put(bytes, 0, x, y, 0x0000FF);
            Put(bytes, 1, x, y, 0xFF0000);
        }
    // The two special pixels come after the fill, which would otherwise overwrite them.
    Put(bytes, 0, 5, 7, kSymbolTransparent);
    Put(bytes, 0, 5, 8, 0x000000);
    WriteText(Host(folder + L"usersymbols.dat"), bytes);
    CUserSymbolFile file((folder + L"usersymbols.dat").c_str());
    ASSERT_TRUE(file.Load());
    // The file has 8292 bytes: two records of 4096 and a tail of 100, which does not make a third.
    ASSERT_EQ(file.GetRecords().size(), 2u);
    // A reference into the file object's own records, used further down to make the icon, so file
    // has to outlive it.
    const auto& r = file.GetRecords()[0];
    EXPECT_EQ(r[32 * 5 + 7], kSymbolTransparent); // byte 4 x (32 x 5 + 7)
    EXPECT_EQ(CUserSymbolFile::Pixel(r, 5, 8), 0u);
    EXPECT_EQ(CUserSymbolFile::Pixel(file.GetRecords()[1], 31, 31), 0xFF0000u);

    // The icon over a white picture: red, black stays opaque, the transparent pixel shows white.
    TestMainWindow();
    // The icon belongs to the caller from here on and is destroyed below.
    HICON icon = CUserSymbolFile::MakeIcon(r);
    ASSERT_NE(icon, nullptr);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    // A margin of 4 pixels around the 32 x 32 icon. No bits are passed, so the contents are
    // undefined until the white fill.
    ASSERT_TRUE(bitmap.CreateBitmap(40, 40, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 40, 0xFFFFFF);
    dc.DrawIcon(4, 4, icon);
    // The icon is drawn at 4, 4, so a symbol pixel x, y is read at 4 + x, 4 + y.
    EXPECT_EQ(dc.GetPixel(4 + 5, 4 + 7), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(4 + 5, 4 + 8), 0x000000u);
    EXPECT_EQ(dc.GetPixel(4, 4), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(4 + 31, 4 + 31), 0x0000FFu);
    // The bitmap is taken out of the device context before both go away: GDI does not delete a
    // bitmap that is still selected.
    dc.SelectObject(old);
    DestroyIcon(icon);

    // The null stands for a built-in symbol. LoadSymbols appends to the list and leaves what is
    // there: 1 + 2 = 3.
    std::vector<HICON> symbols{nullptr};
    CUserSymbolFile again((folder + L"usersymbols.dat").c_str());
    again.LoadSymbols(symbols);
    EXPECT_EQ(symbols.size(), 3u); // after the built-in one
    // Starts at 1, since entry 0 is the null that the test put there itself.
    for (size_t i = 1; i < symbols.size(); ++i)
        DestroyIcon(symbols[i]);
}

TEST(UserSymbols, OddLengthsAndMissingFiles)
{
    const std::wstring folder = Folder("symbols2");
    // Nothing, a single byte, and one byte less than a record: Load succeeds for each and finds no
    // record.
    for (size_t length : {0, 1, 4095})
    {
        WriteText(Host(folder + L"odd.dat"), std::string(length, 'x'));
        CUserSymbolFile file((folder + L"odd.dat").c_str());
        ASSERT_TRUE(file.Load());
        EXPECT_TRUE(file.GetRecords().empty()) << length;
    }
    CUserSymbolFile missing((folder + L"usersymbols.dat").c_str());
    ASSERT_TRUE(missing.Load()); // created empty
    EXPECT_TRUE(missing.GetRecords().empty());
    EXPECT_TRUE(fs::exists(Host(folder + L"usersymbols.dat")));
    // A missing file can be created but a missing folder is not, so here Load fails.
    CUserSymbolFile noFolder(L"\\no such folder\\usersymbols.dat");
    EXPECT_FALSE(noFolder.Load());
}
} // namespace

#include "basemapui/CSelectSymbolDlg.h"
#include "basemap/tests/TestBasemapServices.h"
#include "res/BasemapUiRes.h"

namespace
{
using namespace bmui;

// The symbol list of the program: one built-in icon slot (null) and the user symbols of a file.
struct SymbolServices : CBasemapTestServices
{
    std::vector<HICON> icons;
    int GetSymbolIconCount() override { return static_cast<int>(icons.size()); }
    // The index is used as it comes, so a caller has to stay below GetSymbolIconCount.
    HICON GetSymbolIcon(int i) override { return icons[static_cast<size_t>(i)]; }
};

TEST(UserSymbols, SelectSymbolShowsTheListAndReturnsThePick)
{
    const std::wstring folder = Folder("symbols3");
    std::string bytes(3 * 4096, '\0');
    const uint32_t colours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    // Each record is a filled disc on a transparent ground. The limit 144 is 12 squared: the pixel
    // at 16, 5 gives 121 and is coloured, the one at 16, 4 gives exactly 144 and is transparent.
    for (size_t r = 0; r < 3; ++r)
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y)
                Put(bytes, r, x, y, (x - 16) * (x - 16) + (y - 16) * (y - 16) < 144 ? colours[r] : kSymbolTransparent);
    WriteText(Host(folder + L"usersymbols.dat"), bytes);
    TestMainWindow();
    SymbolServices services;
    CUserSymbolFile file((folder + L"usersymbols.dat").c_str());
    file.LoadSymbols(services.icons);
    ASSERT_EQ(services.icons.size(), 3u);
    // A second list of the same handles. The service list is emptied later in the test, and the
    // icons could not be destroyed without this one.
    std::vector<HICON> made = services.icons;
    SetBasemapServices(&services);

    // The handler has to be in place before DoModal, which does not return until the dialog is
    // closed. The handler closes it with OnOK.
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CSelectSymbolDlg*>(w);
                              EXPECT_EQ(d->m_List.GetItemCount(), 3);
                              // The label is a line break, a number sign and the position counted
                              // from 1, so item 2 reads #3.
                              EXPECT_EQ(d->m_List.GetItemText(2, 0), CString(L"\n#3"));
                              EXPECT_EQ(d->m_List.GetSelectionMark(), 1);
                              EXPECT_EQ(d->m_List.GetNextItem(-1, LVNI_SELECTED), -1); // marked, not selected
                              CTestDriver::SaveSnapshot(w, SnapshotPath("select_symbol.png").string().c_str());
                              d->OnOK(); // no item tapped: the preset stays
                          });
    CSelectSymbolDlg preset(&TestMainWindow());
    preset.SetSymbol(1);
    EXPECT_EQ(preset.DoModal(), IDOK);
    EXPECT_EQ(preset.GetSymbol(), 1);

    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CSelectSymbolDlg*>(w);
                              // Sets the selection that a tap on the third item would make. OnOK
                              // then returns this item.
                              d->m_List.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
                              d->OnOK();
                          });
    CSelectSymbolDlg pick(&TestMainWindow());
    EXPECT_EQ(pick.DoModal(), IDOK);
    EXPECT_EQ(pick.GetSymbol(), 2);

    // An empty symbol list: no images, no items, the preset comes back.
    services.icons.clear();
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [](CWnd* w)
                          {
                              EXPECT_EQ(static_cast<CSelectSymbolDlg*>(w)->m_List.GetItemCount(), 0);
                              static_cast<CSelectSymbolDlg*>(w)->OnOK();
                          });
    CSelectSymbolDlg empty(&TestMainWindow());
    // Symbol 5 does not exist in the empty list. It still comes back unchanged, since nothing was
    // picked to replace it.
    empty.SetSymbol(5);
    EXPECT_EQ(empty.DoModal(), IDOK);
    EXPECT_EQ(empty.GetSymbol(), 5);
    SetBasemapServices(&TestBasemapDefaults());
    for (HICON icon : made)
        DestroyIcon(icon);
}

// A user symbol whose icon could not be made (a null entry of the symbol list): its item shows a
// blank picture and every other item its own symbol, as drawn in the list.
TEST(UserSymbols, SelectSymbolShowsEachItemsOwnPictureAroundAMissingIcon)
{
    const std::wstring folder = Folder("symbols4");
    std::string bytes(2 * 4096, '\0');
    const uint32_t colours[2] = {0x0000FF, 0xFF0000};
    // Whole squares of one colour, so the middle of an item's picture is sure to show it.
    for (size_t r = 0; r < 2; ++r)
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y)
                Put(bytes, r, x, y, colours[r]);
    WriteText(Host(folder + L"usersymbols.dat"), bytes);
    TestMainWindow();
    std::vector<HICON> made;
    CUserSymbolFile file((folder + L"usersymbols.dat").c_str());
    file.LoadSymbols(made);
    ASSERT_EQ(made.size(), 2u);
    SymbolServices services;
    // The missing icon sits between two good ones. Were it skipped when the pictures are gathered,
    // the third item would show the wrong picture or none.
    services.icons = {made[0], nullptr, made[1]};
    SetBasemapServices(&services);
    std::vector<COLORREF> shown;
    CTestDriver::OnDialog(IDD_SELECT_SYMBOL,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CSelectSymbolDlg*>(w);
                              ASSERT_EQ(d->m_List.GetItemCount(), 3);
                              // The list has to be painted before its pixels are read.
                              d->UpdateWindow();
                              for (int i = 0; i < 3; ++i)
                              {
                                  CRect icon;
                                  // LVIR_ICON gives the rectangle of the picture alone, without
                                  // the label, so its centre lies inside the symbol.
                                  ASSERT_TRUE(d->m_List.GetItemRect(i, &icon, LVIR_ICON));
                                  shown.push_back(CTestDriver::GetPixel(&d->m_List, icon.CenterPoint()));
                              }
                              CTestDriver::SaveSnapshot(
                                  w, SnapshotPath("select_symbol_missing.png").string().c_str());
                              d->OnOK();
                          });
    CSelectSymbolDlg dlg(&TestMainWindow());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Red, blank and blue in item order. The blank picture shows as white.
    EXPECT_EQ(shown, (std::vector<COLORREF>{0x0000FF, 0xFFFFFF, 0xFF0000}));
    SetBasemapServices(&TestBasemapDefaults());
    // The handles in services.icons are the same ones, so they are destroyed through this list
    // alone.
    for (HICON icon : made)
        DestroyIcon(icon);
}
} // namespace
