// Helpers of the shape tests: a private device root, host paths of handheld paths, and GDAL's
// command-line tools, which make the input sets and read back what the library wrote.
#pragma once

#include "TestPaths.h"
#include "core/DevicePath.h"
#include "core/WinTypes.h"
#include "shape/CDbfFieldDescriptorEx.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace shapetest
{
namespace fs = std::filesystem;

// The device root of the test run: a fresh temporary folder, set once for the process.
inline const fs::path& Root()
{
    static const fs::path root = []
    {
        std::string pattern = (fs::temp_directory_path() / "orvashape-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        fs::path p = made ? fs::path(made) : fs::temp_directory_path() / "orvashape-tests";
        fs::create_directories(p);
        setenv("ORVA_ROOT", p.c_str(), 1);
        // A message box that no test answers is closed instead of waiting for a user.
        CTestDriver::Arm();
        return p;
    }();
    return root;
}

// A field description of the given name, type, width and decimals.
inline CDbfFieldDescriptorEx Field(const wchar_t* name, DBF_FIELD_TYPE type, LONG length, LONG decimals = 0)
{
    CDbfFieldDescriptorEx f;
    f.m_strName = name;
    f.m_nType = type;
    f.m_nLength = length;
    f.m_nDecimalCount = decimals;
    return f;
}

// A fresh folder of the device root for one test; returns its handheld path ("\name").
inline std::wstring Folder(const std::string& name)
{
    fs::path host = Root() / name;
    fs::remove_all(host);
    fs::create_directories(host);
    return L"\\" + std::wstring(name.begin(), name.end());
}

// Records the texts of the message boxes of a shapefile set shown while it lives (found by a word
// of each: "SHX", "records"), answering each with OK.
struct MessageRecorder
{
    std::vector<std::wstring> shown;
    MessageRecorder()
    {
        CTestDriver::Reset();
        for (LPCTSTR word : {L"SHX", L"records"})
            CTestDriver::OnText(
                word,
                [this](CWnd* box)
                {
                    shown.push_back(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT).Str());
                    CTestDriver::PressButton(box, IDOK);
                },
                0);
        CTestDriver::Arm();
    }
    ~MessageRecorder()
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
};

inline fs::path Host(const std::wstring& devicePath)
{
    Root();
    fs::path host;
    EXPECT_TRUE(DevicePath::ToHost(devicePath.c_str(), host)) << "no host path";
    return host;
}

inline std::string Run(const std::string& command, int* status = nullptr)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> chunk;
    size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), got);
    int rc = pclose(pipe);
    if (status)
        *status = rc;
    return output;
}

inline bool HaveGdal()
{
    static const bool have = []
    {
        int status = -1;
        Run("ogr2ogr --version", &status);
        return status == 0;
    }();
    return have;
}

#define REQUIRE_GDAL()                                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        if (!shapetest::HaveGdal())                                                                          \
            GTEST_SKIP() << "GDAL's ogr2ogr is not installed";                                               \
    } while (0)

inline std::string Quote(const fs::path& p)
{
    return "'" + p.string() + "'";
}

// Makes a shapefile set at the host path from a fixture of tests/data with ogr2ogr.
inline bool MakeShapefile(const fs::path& out, const std::string& fixture, const std::string& options = "")
{
    int status = -1;
    std::string log = Run("ogr2ogr -f 'ESRI Shapefile' " + options + " " + Quote(out) + " " +
                              Quote(fs::path(ORVA_TEST_DATA) / fixture),
                          &status);
    EXPECT_EQ(status, 0) << log;
    return status == 0;
}

// What ogrinfo reads of a set: every feature's attributes and geometry as text.
inline std::string OgrInfo(const fs::path& shp)
{
    return Run("ogrinfo -ro -al -q " + Quote(shp));
}

inline std::vector<unsigned char> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& p, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned BE32(const std::vector<unsigned char>& b, size_t at)
{
    return (unsigned(b[at]) << 24) | (unsigned(b[at + 1]) << 16) | (unsigned(b[at + 2]) << 8) |
           unsigned(b[at + 3]);
}
inline unsigned LE32(const std::vector<unsigned char>& b, size_t at)
{
    return unsigned(b[at]) | (unsigned(b[at + 1]) << 8) | (unsigned(b[at + 2]) << 16) |
           (unsigned(b[at + 3]) << 24);
}
inline unsigned LE16(const std::vector<unsigned char>& b, size_t at)
{
    return unsigned(b[at]) | (unsigned(b[at + 1]) << 8);
}
} // namespace shapetest
