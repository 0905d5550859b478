// Helpers shared by the DGN tests: a private device root per test process, files written and read
// as raw bytes, raw element words built by hand, and GDAL's command-line tools.
#pragma once

#include "dgn/DgnCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dgntest
{
// The device root of this test process: a fresh temporary folder named in ORVA_ROOT.
inline const std::filesystem::path& Root()
{
    static const std::filesystem::path root = []
    {
        char tmpl[] = "/tmp/orva-dgn-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        std::filesystem::path p = made ? made : "/tmp/orva-dgn-fallback";
        std::filesystem::create_directories(p);
        ::setenv("ORVA_ROOT", p.c_str(), 1);
        struct Cleanup
        {
            std::filesystem::path path;
            ~Cleanup()
            {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        };
        static Cleanup cleanup{p};
        return p;
    }();
    return root;
}

// Host path of a file name in the device root, and its handheld form.
inline std::filesystem::path HostPath(const std::string& name)
{
    return Root() / name;
}

inline CString HandheldPath(const std::string& name)
{
    Root();
    return CString(("\\" + name).c_str());
}

inline void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(HostPath(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& name)
{
    std::ifstream in(HostPath(name), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds an element's stored bytes by hand: a header of the given type and level, words to
// follow from the final length, and fields written at byte offsets.
class RawElement
{
public:
    RawElement(unsigned type, unsigned level, unsigned sizeInBytes) : m_bytes(sizeInBytes, 0)
    {
        m_bytes[0] = static_cast<std::uint8_t>(level & 0x3F);
        m_bytes[1] = static_cast<std::uint8_t>(type & 0x7F);
        SetWord(2, static_cast<std::uint16_t>(sizeInBytes / 2 - 2));
        if (sizeInBytes >= 32)
            SetWord(30, static_cast<std::uint16_t>(sizeInBytes / 2 - 16)); // no linkages
    }
    RawElement& SetByte(unsigned at, std::uint8_t v)
    {
        m_bytes.at(at) = v;
        return *this;
    }
    RawElement& SetWord(unsigned at, std::uint16_t v)
    {
        m_bytes.at(at) = static_cast<std::uint8_t>(v & 0xFF);
        m_bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
        return *this;
    }
    // A signed 32-bit value in the middle-endian order: high word first.
    RawElement& SetLong(unsigned at, std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        SetWord(at, static_cast<std::uint16_t>(u >> 16));
        return SetWord(at + 2, static_cast<std::uint16_t>(u & 0xFFFF));
    }
    RawElement& SetBytes(unsigned at, std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes)
            m_bytes.at(at++) = b;
        return *this;
    }
    RawElement& SetWordsToFollow(std::uint16_t wtf) { return SetWord(2, wtf); }
    RawElement& MarkComponent()
    {
        m_bytes[0] |= 0x80;
        return *this;
    }
    RawElement& MarkDeleted()
    {
        m_bytes[1] |= 0x80;
        return *this;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// VAX D-floats worked out by hand (sign, excess-128 exponent, hidden bit not stored).
inline constexpr std::initializer_list<std::uint8_t> kVax5000 = {0x9C, 0x46, 0x00, 0x40, 0, 0, 0, 0};
inline constexpr std::initializer_list<std::uint8_t> kVax10000 = {0x1C, 0x47, 0x00, 0x40, 0, 0, 0, 0};
inline constexpr std::initializer_list<std::uint8_t> kVax100000 = {0xC3, 0x48, 0x00, 0x50, 0, 0, 0, 0};
inline constexpr std::initializer_list<std::uint8_t> kVax200000 = {0x43, 0x49, 0x00, 0x50, 0, 0, 0, 0};
inline constexpr std::initializer_list<std::uint8_t> kVax1500 = {0xBB, 0x45, 0x00, 0x80, 0, 0, 0, 0};
inline constexpr std::initializer_list<std::uint8_t> kVax500 = {0xFA, 0x44, 0, 0, 0, 0, 0, 0};
inline constexpr std::initializer_list<std::uint8_t> kVax2 = {0x00, 0x41, 0, 0, 0, 0, 0, 0};

// A design-file control block (type 9, level 8, 768 words) with the working units given as
// sub-units per master unit and UORs per sub-unit.
inline RawElement ControlBlock(std::int32_t subPerMaster, std::int32_t uorPerSub)
{
    RawElement tcb(9, 8, 1536);
    tcb.SetLong(1112, subPerMaster).SetLong(1116, uorPerSub);
    return tcb;
}

// A line element (type 3) from (x1, y1) to (x2, y2) in UORs.
inline RawElement Line(unsigned level, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
{
    RawElement line(3, level, 52);
    line.SetLong(36, x1).SetLong(40, y1).SetLong(44, x2).SetLong(48, y2);
    return line;
}

inline const std::vector<std::uint8_t> kEndOfDesign = {0xFF, 0xFF};

inline bool HaveTool(const char* tool)
{
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline std::string RunCapture(const std::string& cmd)
{
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r"))
    {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}
} // namespace dgntest
