#include "core/DevicePath.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::mutex g_rootMutex;
bool g_rootKnown = false;
bool g_rootResolved = false; // g_root has its links resolved
std::string g_rootSetting;
fs::path g_root;

fs::path DefaultRoot()
{
    const char* home = std::getenv("HOME");
    std::string base = home && *home ? home : "";
    if (base.empty())
    {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
            base = pw->pw_dir;
        else
            base = "/tmp";
    }
    return fs::path(base) / ".local/share/orvafield/root";
}

// True when path (absolute, lexically normal) is the root itself or lies below it.
bool Inside(const fs::path& root, const fs::path& path)
{
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p)
    {
        if (r->empty())
            continue; // trailing separator of the root
        if (p == path.end() || *p != *r)
            return false;
    }
    return true;
}

bool IsWildcard(wchar_t c)
{
    return c == L'*' || c == L'?';
}

bool IsBadNameChar(wchar_t c)
{
    return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|';
}

bool IsReservedName(const std::wstring& name)
{
    static const std::wstring prefix = L".registry";
    return name.size() >= prefix.size() && DevicePath::SameName(name.substr(0, prefix.size()), prefix);
}

// The existing entry of folder whose name equals name ignoring case: the exact spelling when it
// exists, otherwise the first match in sorted order so that the choice is stable; link tells
// whether it is a symbolic link.
bool FindEntry(const fs::path& folder, const std::wstring& name, fs::path& found, bool& link)
{
    std::error_code ec;
    const fs::path exact = folder / DevicePath::WideToUtf8(name);
    const fs::file_type type = fs::symlink_status(exact, ec).type();
    if (type != fs::file_type::not_found && !ec)
    {
        found = exact.filename();
        link = type == fs::file_type::symlink;
        return true;
    }
    // Letters that fold into each other have UTF-8 forms of the same length, so entries of another
    // length are passed over without decoding them.
    const size_t length = exact.filename().native().size();
    std::vector<std::string> matches;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir))
    {
        const size_t size = std::strlen(entry->d_name);
        if (size == length &&
            DevicePath::SameName(DevicePath::Utf8ToWide(std::string(entry->d_name, size)), name))
            matches.emplace_back(entry->d_name, size);
    }
    ::closedir(dir);
    if (matches.empty())
        return false;
    found = *std::min_element(matches.begin(), matches.end());
    link = fs::symlink_status(folder / found, ec).type() == fs::file_type::symlink || ec;
    return true;
}
} // namespace

// What the root is worked out from: the environment's root folder, else the home folder.
std::string DevicePath::RootSetting()
{
    const char* env = std::getenv("ORVA_ROOT");
    const char* home = std::getenv("HOME");
    return env && *env ? std::string("root:") + env : std::string("home:") + (home ? home : "");
}

namespace
{
// The device root, and whether its links are resolved (then a path of its own entries that are no
// links is inside as it stands).
fs::path RootOf(bool& linksResolved)
{
    // The folder is worked out again whenever the settings it comes from change.
    const char* env = std::getenv("ORVA_ROOT");
    const std::string setting = DevicePath::RootSetting();
    std::lock_guard<std::mutex> lock(g_rootMutex);
    if (g_rootKnown && setting == g_rootSetting)
    {
        std::error_code ec;
        if (!fs::is_directory(g_root, ec))
            fs::create_directories(g_root, ec);
        linksResolved = g_rootResolved;
        return g_root;
    }
    std::error_code ec;
    fs::path root = env && *env ? fs::path(env) : DefaultRoot();
    root = fs::absolute(root, ec).lexically_normal();
    if (!root.has_filename() && root.has_parent_path() && root != root.root_path())
        root = root.parent_path();
    fs::create_directories(root, ec);
    // Compare like with like: containment checks resolve links, so the root is resolved too.
    fs::path resolved = fs::weakly_canonical(root, ec);
    g_rootResolved = !ec;
    if (!ec)
        root = resolved;
    g_root = root;
    g_rootSetting = setting;
    g_rootKnown = true;
    linksResolved = g_rootResolved;
    return g_root;
}
} // namespace

namespace DevicePath
{
fs::path Root()
{
    bool resolved = false;
    return RootOf(resolved);
}

namespace
{
bool MapToHost(const wchar_t* devicePath, fs::path& hostPath, bool allowWildcards, std::wstring* storedPath)
{
    if (!devicePath)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    bool rootResolved = false;
    const fs::path root = RootOf(rootResolved);
    std::wstring text(devicePath);

    if (!text.empty() && text[0] == L'/')
    {
        // A host path is accepted only when it already lies inside the device root.
        const fs::path host = fs::path(WideToUtf8(text)).lexically_normal();
        if (!Inside(root, host))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        std::wstring relative;
        for (const fs::path& part : host.lexically_relative(root))
        {
            if (part == ".")
                continue;
            relative += L'\\';
            relative += Utf8ToWide(part.string());
        }
        text = relative;
    }
    else if (text.size() >= 2 && text[1] == L':')
    {
        SetLastError(ERROR_ACCESS_DENIED); // drive letters belong to the host, not the device
        return false;
    }

    std::vector<std::wstring> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == L".")
            continue;
        if (part == L"..")
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        parts.push_back(std::move(part));
    }
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const bool last = i + 1 == parts.size();
        for (wchar_t c : parts[i])
        {
            if (IsBadNameChar(c) || (IsWildcard(c) && !(last && allowWildcards)))
            {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
    }
    if (!parts.empty() && IsReservedName(parts[0]))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }

    fs::path current = root;
    std::wstring stored;
    bool existing = true, link = false;
    for (const std::wstring& part : parts)
    {
        fs::path found;
        bool isLink = false;
        const bool wild = std::any_of(part.begin(), part.end(), IsWildcard);
        if (existing && !wild && FindEntry(current, part, found, isLink))
        {
            current /= found;
            link = link || isLink;
        }
        else
        {
            existing = false;
            found = WideToUtf8(part);
            current /= found;
        }
        if (storedPath)
        {
            stored += L'\\';
            stored += Utf8ToWide(found.native());
        }
    }

    // Links may point anywhere: what the existing part of the path resolves to must stay inside.
    // A path of the resolved root's own entries, none of them a link (nor "..", refused above),
    // stays inside as it stands.
    if (link || !rootResolved)
    {
        std::error_code ec;
        const fs::path resolved = fs::weakly_canonical(current, ec);
        if (ec || !Inside(root, resolved.lexically_normal()))
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    hostPath = current;
    if (storedPath)
        *storedPath = stored.empty() ? L"\\" : stored;
    return true;
}
} // namespace

bool ToHost(const wchar_t* devicePath, fs::path& hostPath, bool allowWildcards)
{
    return MapToHost(devicePath, hostPath, allowWildcards, nullptr);
}

bool ToHost(const wchar_t* devicePath, fs::path& hostPath, std::wstring& storedPath)
{
    return MapToHost(devicePath, hostPath, false, &storedPath);
}

bool ToDevice(const fs::path& hostPath, std::wstring& devicePath)
{
    const fs::path root = Root();
    std::error_code ec;
    const fs::path host = fs::absolute(hostPath, ec).lexically_normal();
    if (ec || !Inside(root, host))
        return false;
    std::wstring result;
    for (const fs::path& part : host.lexically_relative(root))
    {
        if (part == "." || part.empty())
            continue;
        result += L'\\';
        result += Utf8ToWide(part.string());
    }
    devicePath = result.empty() ? L"\\" : result;
    return true;
}

// Host names that are not valid UTF-8 keep their bytes: each such byte becomes the character
// U+DC80 + byte, which converts back to the same byte.
std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text)
    {
        auto c = static_cast<std::uint32_t>(wc);
        if (c >= 0xDC80 && c <= 0xDCFF)
        {
            out += static_cast<char>(c - 0xDC00);
            continue;
        }
        CodePage::AppendUtf8(out, wc);
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t c = 0;
        std::uint32_t minimum = 0;
        if (b < 0x80)
        {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0)
            extra = 1, c = b & 0x1F, minimum = 0x80;
        else if ((b & 0xF0) == 0xE0)
            extra = 2, c = b & 0x0F, minimum = 0x800;
        else if ((b & 0xF8) == 0xF0)
            extra = 3, c = b & 0x07, minimum = 0x10000;
        bool valid = extra > 0;
        for (int k = 1; valid && k <= extra; ++k)
        {
            if (i + k >= text.size())
            {
                valid = false;
                break;
            }
            const auto cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (cb & 0x3F);
        }
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            out += static_cast<wchar_t>(0xDC00 + b);
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += extra + 1;
    }
    return out;
}

wchar_t FoldCase(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') ? static_cast<wchar_t>(u - 32) : c;
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<wchar_t>(u - 0x20);
    if (u == 0xFF)
        return static_cast<wchar_t>(0x178);
    if (u >= 0x100 && u <= 0x17F)
    {
        if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E))
            return (u & 1) ? c : static_cast<wchar_t>(u - 1);
        if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149 || u == 0x17F)
            return c;
        return (u & 1) ? static_cast<wchar_t>(u - 1) : c;
    }
    if (u >= 0x3B1 && u <= 0x3C9 && u != 0x3C2)
        return static_cast<wchar_t>(u - 0x20);
    if (u == 0x3C2)
        return static_cast<wchar_t>(0x3A3);
    if (u >= 0x430 && u <= 0x44F)
        return static_cast<wchar_t>(u - 0x20);
    if (u >= 0x450 && u <= 0x45F)
        return static_cast<wchar_t>(u - 0x50);
    return c;
}

bool SameName(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

namespace
{
bool Glob(const std::wstring& name, const std::wstring& pattern)
{
    size_t n = 0, p = 0;
    size_t starP = std::wstring::npos, starN = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && pattern[p] == L'*')
        {
            starP = p++;
            starN = n;
        }
        else if (p < pattern.size() && (pattern[p] == L'?' || FoldCase(pattern[p]) == FoldCase(name[n])))
        {
            ++p;
            ++n;
        }
        else if (starP != std::wstring::npos)
        {
            p = starP + 1;
            n = ++starN;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}
} // namespace

bool MatchesPattern(const std::wstring& name, const std::wstring& pattern)
{
    if (pattern == L"*" || pattern == L"*.*")
        return true;
    if (Glob(name, pattern))
        return true;
    // "name.*" also finds "name" without an extension, as on the handheld.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0 &&
        name.find(L'.') == std::wstring::npos)
        return Glob(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

bool IsReservedRootEntry(const fs::path& hostPath)
{
    std::error_code ec;
    const fs::path parent = fs::absolute(hostPath, ec).lexically_normal().parent_path();
    return parent == Root() && IsReservedName(Utf8ToWide(hostPath.filename().string()));
}
} // namespace DevicePath
