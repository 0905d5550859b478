// The user symbol file: records read column by column from a hand-built file, short tails and
// missing files, and icons whose transparent colour is masked.
#include "BasemapUiTestUtil.h"

#include "basemapui/CUserSymbolFile.h"

#include "ui/Gdi.h"

namespace
{
using namespace bmui;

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
    Put(bytes, 0, 5, 7, kSymbolTransparent);
    Put(bytes, 0, 5, 8, 0x000000);
    WriteText(Host(folder + L"usersymbols.dat"), bytes);
    CUserSymbolFile file((folder + L"usersymbols.dat").c_str());
    ASSERT_TRUE(file.Load());
    ASSERT_EQ(file.GetRecords().size(), 2u);
    const auto& r = file.GetRecords()[0];
    EXPECT_EQ(r[32 * 5 + 7], kSymbolTransparent); // byte 4 x (32 x 5 + 7)
    EXPECT_EQ(CUserSymbolFile::Pixel(r, 5, 8), 0u);
    EXPECT_EQ(CUserSymbolFile::Pixel(file.GetRecords()[1], 31, 31), 0xFF0000u);

    // The icon over a white picture: red, black stays opaque, the transparent pixel shows white.
    TestMainWindow();
    HICON icon = CUserSymbolFile::MakeIcon(r);
    ASSERT_NE(icon, nullptr);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(40, 40, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 40, 40, 0xFFFFFF);
    dc.DrawIcon(4, 4, icon);
    EXPECT_EQ(dc.GetPixel(4 + 5, 4 + 7), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(4 + 5, 4 + 8), 0x000000u);
    EXPECT_EQ(dc.GetPixel(4, 4), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(4 + 31, 4 + 31), 0x0000FFu);
    dc.SelectObject(old);
    DestroyIcon(icon);

    std::vector<HICON> symbols{nullptr};
    CUserSymbolFile again((folder + L"usersymbols.dat").c_str());
    again.LoadSymbols(symbols);
    EXPECT_EQ(symbols.size(), 3u); // after the built-in one
    for (size_t i = 1; i < symbols.size(); ++i)
        DestroyIcon(symbols[i]);
}

TEST(UserSymbols, OddLengthsAndMissingFiles)
{
    const std::wstring folder = Folder("symbols2");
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
    CUserSymbolFile noFolder(L"\\no such folder\\usersymbols.dat");
    EXPECT_FALSE(noFolder.Load());
}
} // namespace
