// The shell's file information: icons of the small system image list and type names of files and
// folders of the device root, and the answer for a path that is not there.
#include "ui/ShellFileInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(ShellFileInfo, IconsAndTypeNamesOfThePathsThatExist)
{
    const char* old = std::getenv("ORVA_ROOT");
    const std::string saved = old ? old : "";
    const fs::path root = fs::temp_directory_path() / ("orva_shellinfo_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Maps");
    for (const char* f : {"survey.udf", "photo.TIF", "README"})
        std::ofstream(root / f) << "x";
    ::setenv("ORVA_ROOT", root.c_str(), 1);

    struct Case
    {
        const wchar_t* path;
        const wchar_t* type;
    };
    const Case cases[] = {{L"\\", L"Folder"},
                          {L"\\Maps", L"Folder"},
                          {L"\\survey.udf", L"UDF File"},
                          {L"\\photo.TIF", L"TIF File"},
                          {L"\\README", L"File"}};
    int icons[5] = {};
    HIMAGELIST list = nullptr;
    for (int i = 0; i < 5; ++i)
    {
        SHFILEINFO info{};
        const DWORD_PTR result = ::SHGetFileInfo(cases[i].path, 0, &info, sizeof info,
                                                 SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_TYPENAME);
        ASSERT_NE(result, 0u) << i;
        // Every query hands out the one list of the process.
        if (!list)
            list = reinterpret_cast<HIMAGELIST>(result);
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(result), list);
        EXPECT_STREQ(info.szTypeName, cases[i].type);
        icons[i] = info.iIcon;
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
        EXPECT_EQ(cx, 16);
        EXPECT_TRUE(info.iIcon >= 0 && info.iIcon < ImageList_GetImageCount(list)) << i;
    }
    // Folders share one icon, documents another, pictures a third.
    EXPECT_EQ(icons[0], icons[1]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_NE(icons[3], icons[2]);
    EXPECT_NE(icons[3], icons[1]);
    EXPECT_EQ(icons[4], icons[2]);

    // A path that is not there has no information, unless the caller says what it is.
    SHFILEINFO info{};
    EXPECT_EQ(::SHGetFileInfo(L"\\gone.udf", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_TYPENAME), 0u);
    EXPECT_NE(::SHGetFileInfo(L"\\gone.udf", 0, &info, sizeof info, SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME),
              0u);
    EXPECT_STREQ(info.szTypeName, L"UDF File");

    if (old)
        ::setenv("ORVA_ROOT", saved.c_str(), 1);
    else
        ::unsetenv("ORVA_ROOT");
    fs::remove_all(root);
}
