// Helpers of the project tests: a private device root, and byte fixtures put together by hand
// from the field offsets of the file format (little-endian, unpadded).
#pragma once

#include "core/CString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace projtest
{
std::string RootDir();
// Host path of a file in the device root, and its handheld name ("\name").
std::string HostPath(const std::string& name);
CString HandheldPath(const std::string& name);
void WriteHostFile(const std::string& name, const std::vector<unsigned char>& bytes);
// While it lives, no file of this process can grow beyond the given size (a full volume): a
// write past it is cut short and fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    std::uint64_t m_saved;
    void (*m_savedHandler)(int);
};
std::vector<unsigned char> ReadHostFile(const std::string& name);

// A byte buffer filled field by field at given offsets.
class Bytes
{
public:
    explicit Bytes(size_t size = 0) : m_b(size, 0) {}
    Bytes& u8(size_t at, unsigned v);
    Bytes& u16(size_t at, unsigned v);
    Bytes& u32(size_t at, std::uint32_t v);
    Bytes& f32(size_t at, float v);
    Bytes& f64(size_t at, double v);
    // 8-bit text (the characters given are all below 0x80 or Latin-1), no terminator added.
    Bytes& ansi(size_t at, const std::string& text);
    // UTF-16LE text of BMP characters, no terminator added.
    Bytes& utf16(size_t at, const std::wstring& text);
    Bytes& raw(size_t at, const std::vector<unsigned char>& bytes);
    const std::vector<unsigned char>& data() const { return m_b; }
    size_t size() const { return m_b.size(); }

private:
    void need(size_t end);
    std::vector<unsigned char> m_b;
};

// The 50-byte file header: signature, version 1, length 2, application header 0.
std::vector<unsigned char> FileHeader();
// One record: the 14-byte header (length = the body's size unless given) and the body.
std::vector<unsigned char> Record(std::uint32_t type, unsigned version, std::uint32_t status,
                                  const std::vector<unsigned char>& body, long length = -1);
void Append(std::vector<unsigned char>& to, const std::vector<unsigned char>& more);
} // namespace projtest
