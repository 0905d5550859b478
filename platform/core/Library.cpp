#include "core/Library.h"

#include "core/CString.h"
#include "core/Resources.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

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
        return present;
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
