// The symbol library as the program meets it: loaded by name through the library loader, its
// icons read by resource id until the first missing one, its version text, and unloading.
#include "TestPaths.h"
#include "core/Library.h"
#include "core/Resources.h"
#include "ui/ControlDefs.h"
#include "ui/Gdi.h"
#include "ui/IconResource.h"
#include "ui/tests/IconPixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The library's folder in the build tree is searched for the length of a test.
struct SymbolLibraryTest : ::testing::Test
{
    void SetUp() override { AfxSetLibraryFolders({ORVA_SYMBOLS_DIR}); }
    void TearDown() override { AfxSetLibraryFolders({}); }
};

} // namespace

TEST_F(SymbolLibraryTest, LoadsByNameWithIconsFrom101AndAVersion)
{
    HMODULE module = LoadLibrary(L"orvasymbols.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandle(L"orvasymbols"), module);
    // A second load counts: the library stays until both loads have ended.
    EXPECT_EQ(LoadLibrary(L"OrvaSymbols"), module);

    std::vector<HICON> icons;
    for (UINT id = 101;
         HICON icon = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(id), IMAGE_ICON, 0, 0, 0)); ++id)
        icons.push_back(icon);
    // Circles, squares, triangles, diamonds, crosses, star, flag, tree, house and more.
    EXPECT_GE(icons.size(), 16u);
    for (HICON icon : icons)
    {
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm{};
        GetObject(info.hbmColor, sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, 32);
        EXPECT_EQ(bm.bmHeight, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
    // The first symbol is a filled circle: the corners let the map through, the centre is opaque.
    const std::vector<COLORREF> first = IconPixels(icons.front(), RGB(255, 0, 255));
    EXPECT_EQ(first[0], RGB(255, 0, 255));
    EXPECT_EQ(first[32 * 32 - 1], RGB(255, 0, 255));
    EXPECT_NE(first[16 * 32 + 16], RGB(255, 0, 255));
    // Another size than the icon's own is not offered.
    EXPECT_EQ(LoadImage(module, MAKEINTRESOURCE(101), IMAGE_ICON, 16, 16, 0), nullptr);

    // The version text that the Versions dialog lists.
    HRSRC version = FindResource(module, MAKEINTRESOURCE(VS_VERSION_INFO), RT_VERSION);
    EXPECT_NE(version, nullptr);

    for (HICON icon : icons)
        DestroyIcon(icon);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandle(L"orvasymbols"), module);
    EXPECT_TRUE(FreeLibrary(module));
    // Unloaded: unknown by name, its resources gone, until it is loaded again.
    EXPECT_EQ(GetModuleHandle(L"orvasymbols"), nullptr);
    EXPECT_EQ(FindResource(module, MAKEINTRESOURCE(101), RT_ICON), nullptr);
    HMODULE again = LoadLibrary(L"orvasymbols.dll");
    ASSERT_NE(again, nullptr);
    HICON icon = LoadIcon(again, MAKEINTRESOURCE(101));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
    EXPECT_TRUE(FreeLibrary(again));
}

TEST_F(SymbolLibraryTest, MissingOrUnsafeNamesAreNotLoaded)
{
    for (const wchar_t* name :
         {L"orvanothere.dll", L"..\\..\\orvasymbols.dll/..", L"orva symbols", L"", L".dll"})
    {
        SetLastError(0);
        EXPECT_EQ(LoadLibrary(name), nullptr) << static_cast<const void*>(name);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
    // Without the build folder the library is not beside this test program.
    AfxSetLibraryFolders({});
    EXPECT_EQ(LoadLibrary(L"orvasymbols.dll"), nullptr);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));
}

TEST(IconResource, DamagedImagesGiveNoIcon)
{
    HMODULE module = AfxRegisterModule(L"icon_resource_test");
    std::vector<BYTE> good(40 + 32 * 32 * 4 + 32 * 4, 0);
    good[0] = 40, good[4] = 32, good[8] = 64, good[12] = 1, good[14] = 32;
    AfxRegisterResource(module, RT_ICON, 1, good.data(), good.size());
    HICON icon = LoadIcon(module, MAKEINTRESOURCE(1));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);

    struct Case
    {
        const char* what;
        size_t at;
        BYTE value;
        size_t size;
    };
    const Case cases[] = {
        {"cut short", 0, 40, good.size() - 1},
        {"header longer than data", 0, 0xFF, good.size()},
        {"height not twice width", 8, 32, good.size()},
        {"8 bits per pixel", 14, 8, good.size()},
        {"compressed", 16, 1, good.size()},
        {"no header", 0, 40, 20},
    };
    UINT id = 2;
    for (const Case& c : cases)
    {
        std::vector<BYTE> bad = good;
        bad[c.at] = c.value;
        AfxRegisterResource(module, RT_ICON, id, bad.data(), c.size);
        EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(id)), nullptr) << c.what;
        ++id;
    }
    EXPECT_EQ(LoadIcon(module, MAKEINTRESOURCE(99)), nullptr);
}
