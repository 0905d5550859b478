/*
 * Builds the byte fixtures of the project tests and keeps their files in a temporary directory of
 * this process. The directory is made during static initialisation and its path exported as
 * ORVA_ROOT; it is deleted again when the process exits normally. The file helpers resolve plain
 * names against that directory, so a file written through its host path can be opened by code
 * under test through its handheld name. Bodies are laid out with Bytes, wrapped by Record and
 * appended to FileHeader to form a whole file.
 */
#include "ProjectTestUtil.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
struct PrivateRoot
{
    std::string dir;
    PrivateRoot()
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array, not
        // a pointer to a literal.
        char pattern[] = "/tmp/orva-project-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-project-test";
        setenv("ORVA_ROOT", dir.c_str(), 1);
    }
    ~PrivateRoot()
    {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};
PrivateRoot& Root()
{
    static PrivateRoot root;
    return root;
}
// Forces the root to exist during static initialisation, rather than at the first helper call.
const bool kRootReady = (Root(), true);
} // namespace

namespace projtest
{
FileSizeLimit::FileSizeLimit(std::uint64_t bytes)
{
    // The signal a write past the limit raises would end the process; the write fails instead.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    m_saved = limit.rlim_cur;
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit = {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_saved;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The handler goes back last, once the old limit holds again, so a late write cannot raise the
    // signal under the low limit.
    std::signal(SIGXFSZ, m_savedHandler);
}

std::string RootDir()
{
    return Root().dir;
}

std::string HostPath(const std::string& name)
{
    return RootDir() + "/" + name;
}

CString HandheldPath(const std::string& name)
{
    return CString(("\\" + name).c_str());
}

void WriteHostFile(const std::string& name, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(HostPath(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadHostFile(const std::string& name)
{
    std::ifstream in(HostPath(name), std::ios::binary);
    // Stream buffer iterators take each byte as it is, white space included; a file that cannot be
    // opened gives an empty vector.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Bytes::need(size_t end)
{
    // Only grows, filling with zeros, so bytes that no setter touches stay 0.
    if (m_b.size() < end)
        m_b.resize(end, 0);
}

Bytes& Bytes::u8(size_t at, unsigned v)
{
    need(at + 1);
    m_b[at] = static_cast<unsigned char>(v);
    return *this;
}

Bytes& Bytes::u16(size_t at, unsigned v)
{
    need(at + 2);
    m_b[at] = static_cast<unsigned char>(v & 0xFF);
    m_b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    return *this;
}

Bytes& Bytes::u32(size_t at, std::uint32_t v)
{
    need(at + 4);
    for (int i = 0; i < 4; ++i)
        m_b[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    return *this;
}

Bytes& Bytes::f32(size_t at, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(at, bits);
}

Bytes& Bytes::f64(size_t at, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Low half first keeps the eight bytes little-endian.
    u32(at, static_cast<std::uint32_t>(bits));
    return u32(at + 4, static_cast<std::uint32_t>(bits >> 32));
}

Bytes& Bytes::ansi(size_t at, const std::string& text)
{
    need(at + text.size());
    std::memcpy(m_b.data() + at, text.data(), text.size());
    return *this;
}

Bytes& Bytes::utf16(size_t at, const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        u16(at + 2 * i, static_cast<unsigned>(text[i]));
    return *this;
}

Bytes& Bytes::raw(size_t at, const std::vector<unsigned char>& bytes)
{
    need(at + bytes.size());
    std::memcpy(m_b.data() + at, bytes.data(), bytes.size());
    return *this;
}

std::vector<unsigned char> FileHeader()
{
    // The signature's 42 characters fill offsets 0 to 41, right up to the version.
    return Bytes(50)
        .ansi(0, "Kelvanestromveldish -- Universal Data File")
        .u16(42, 1)
        .u32(44, 2)
        .u16(48, 0)
        .data();
}

std::vector<unsigned char> Record(std::uint32_t type, unsigned version, std::uint32_t status,
                                  const std::vector<unsigned char>& body, long length)
{
    Bytes h(14);
    h.u32(0, type)
        .u16(4, version)
        .u32(6, status)
        .u32(10, length < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(length));
    std::vector<unsigned char> out = h.data();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void Append(std::vector<unsigned char>& to, const std::vector<unsigned char>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}
} // namespace projtest
