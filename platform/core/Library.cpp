#include "core/Library.h"

#include "core/CString.h"
#include "core/Resources.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
struct Loaded
{
    void* handle = nullptr;
    int count = 0;
};

struct Loader
{
    std::mutex mutex;
    std::vector<std::string> folders;
    std::map<HMODULE, Loaded> loaded;
    // Libraries this loader has opened at some time.
    std::set<std::string> opened;
};

Loader& TheLoader()
{
    static Loader loader;
    return loader;
}

// The module name of a library name: no folder, no ".dll", only letters, digits, '_' and '-'
// (so that a name cannot reach another file); empty when the name is not usable.
std::string ModuleName(LPCWSTR name)
{
    std::wstring w = name ? name : L"";
    const size_t slash = w.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        w.erase(0, slash + 1);
    if (w.size() > 4 && _wcsicmp(w.c_str() + w.size() - 4, L".dll") == 0)
        w.erase(w.size() - 4);
    std::string out;
    for (wchar_t c : w)
    {
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
              c == L'-'))
            return std::string();
        out += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    }
    return out;
}

// The file of a library that is in the process already (linked into the program, or loaded by
// someone): "lib<base>.so" or one of its versioned names; empty when there is none.
std::string LoadedFile(const std::string& base)
{
    struct Search
    {
        std::string prefix;
        std::string found;
    } search{"lib" + base + ".so", {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            auto* s = static_cast<Search*>(data);
            if (!info->dlpi_name || !*info->dlpi_name)
                return 0;
            const std::string name = fs::path(info->dlpi_name).filename().string();
            if (name.compare(0, s->prefix.size(), s->prefix) != 0 ||
                (name.size() > s->prefix.size() && name[s->prefix.size()] != '.'))
                return 0;
            s->found = info->dlpi_name;
            return 1;
        },
        &search);
    return search.found;
}

// Gives the module of a library of this program its version resource, when it has none yet: the
// version text the library exports ("<base>_version", from its build) and the name of the file
// it was loaded from, as they are in the library the process holds.
void RegisterVersion(HMODULE module, const std::string& base)
{
    if (FindResource(module, MAKEINTRESOURCE(VS_VERSION_INFO), RT_VERSION))
        return;
    const std::string file = LoadedFile(base);
    if (file.empty())
        return;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return;
    const auto* text = static_cast<const char*>(dlsym(handle, (base + "_version").c_str()));
    // The text must be the library's own, not that of a library it depends on.
    Dl_info where{};
    if (text && dladdr(text, &where) && where.dli_fname && file == where.dli_fname)
    {
        const std::string version = text;
        WORD numbers[4] = {0, 0, 0, 0};
        std::istringstream parts(version);
        std::string part;
        for (int i = 0; i < 4 && std::getline(parts, part, '.'); ++i)
            numbers[i] = static_cast<WORD>(std::strtoul(part.c_str(), nullptr, 10));
        std::error_code error;
        const fs::path real = fs::canonical(file, error);
        const std::string name = (error ? fs::path(file) : real).filename().string();
        AfxRegisterVersionInfo(module, numbers,
                               {{L"FileVersion", std::wstring(version.begin(), version.end())},
                                {L"OriginalFilename", std::wstring(name.begin(), name.end())}});
    }
    dlclose(handle);
}

std::vector<fs::path> SearchFolders(const std::vector<std::string>& first)
{
    std::vector<fs::path> folders(first.begin(), first.end());
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path())
    {
        folders.push_back(exe.parent_path());
        folders.push_back(exe.parent_path().parent_path() / "lib");
    }
    return folders;
}
} // namespace

HMODULE LoadLibrary(LPCWSTR name)
{
    const std::string base = ModuleName(name);
    if (base.empty())
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    const std::wstring wide(base.begin(), base.end());
    if (HMODULE present = GetModuleHandle(wide.c_str()))
    {
        auto it = l.loaded.find(present);
        if (it != l.loaded.end())
            ++it->second.count;
        RegisterVersion(present, base);
        return present;
    }
    // A library linked into the program is in the process before anyone asks: it is the module
    // of that name, and it stays. (One this loader opened before and closed again may still be
    // mapped; it is looked for again as a library of this loader.)
    if (!l.opened.count(base) && !LoadedFile(base).empty())
    {
        HMODULE module = AfxRegisterModule(wide.c_str());
        AfxSetModulePresent(module, true);
        RegisterVersion(module, base);
        return module;
    }
    void* handle = nullptr;
    for (const fs::path& folder : SearchFolders(l.folders))
    {
        const fs::path file = folder / ("lib" + base + ".so");
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            break;
    }
    if (!handle)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = AfxRegisterModule(wide.c_str());
    AfxSetModulePresent(module, true);
    if (auto entry = reinterpret_cast<PFN_DLLMAIN>(dlsym(handle, "DllMain")))
        if (!entry(module, DLL_PROCESS_ATTACH, nullptr))
        {
            AfxSetModulePresent(module, false);
            dlclose(handle);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
    l.loaded[module] = Loaded{handle, 1};
    l.opened.insert(base);
    RegisterVersion(module, base);
    return module;
}

BOOL FreeLibrary(HMODULE module)
{
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    auto it = l.loaded.find(module);
    if (it == l.loaded.end())
    {
        if (!module || AfxGetModuleName(module).empty())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        return TRUE; // linked into the program: never unloaded
    }
    if (--it->second.count > 0)
        return TRUE;
    void* handle = it->second.handle;
    l.loaded.erase(it);
    if (auto entry = reinterpret_cast<PFN_DLLMAIN>(dlsym(handle, "DllMain")))
        entry(module, DLL_PROCESS_DETACH, nullptr);
    AfxSetModulePresent(module, false);
    dlclose(handle);
    return TRUE;
}

void AfxSetLibraryFolders(const std::vector<std::string>& folders)
{
    Loader& l = TheLoader();
    std::lock_guard lock(l.mutex);
    l.folders = folders;
}
