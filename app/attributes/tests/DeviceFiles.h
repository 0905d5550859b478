// Files of the tests in the device root: fixtures copied in, bytes written and read back, and the
// device path of a host file.
#pragma once

#include "TestPaths.h"
#include "core/CString.h"
#include "core/DevicePath.h"

#include <ostream>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Failure messages show texts as text.
inline void PrintTo(const CString& s, std::ostream* os)
{
    *os << '"' << DevicePath::WideToUtf8(s.Str()) << '"';
}

namespace attrtest
{
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes bytes under the device root and returns the device path ("\a\b.dbf").
inline CString PutDeviceFile(const std::wstring& devicePath, const std::string& bytes)
{
    std::filesystem::path host;
    DevicePath::ToHost(devicePath.c_str(), host);
    WriteBytes(host, bytes);
    return CString(devicePath.c_str());
}

inline std::filesystem::path HostPath(const std::wstring& devicePath)
{
    std::filesystem::path host;
    DevicePath::ToHost(devicePath.c_str(), host);
    return host;
}

inline std::string Fixture(const char* name)
{
    return ReadBytes(std::filesystem::path(ORVA_TEST_DATA) / name);
}
} // namespace attrtest
