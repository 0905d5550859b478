/*
 * Keeps one process-wide registry of modules, each with its string table and raw resources, behind
 * a single mutex. Registration functions copy the caller's data in; lookups hand back pointers to
 * the stored copies, so the containers are built to keep those addresses steady. A string search
 * starts at the module chosen by the thread's innermost scope, else by AfxSetResourceHandle, else
 * at the first one registered, and then goes through the present modules in order. Raw resources
 * go from FindResource to SizeofResource and LoadResource through small reference objects that
 * serve as handles. The mutex is not recursive, so a function holding it must not call another
 * public function that locks it.
 */
#include "core/Resources.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

namespace
{
// A module's address is its HMODULE. Modules are held by unique_ptr and are not removed from the
// registry, so the address survives growth of the vector and stays valid for the run.
struct Module
{
    std::wstring name;
    std::map<UINT, std::unique_ptr<std::wstring>> strings; // texts never move once added
    std::vector<std::unique_ptr<std::wstring>> retired;    // replaced texts, kept for old pointers
    // Raw resources by (type, id); the type is an integer type or a name.
    std::map<std::pair<std::wstring, UINT>, std::unique_ptr<std::vector<BYTE>>> resources;
    // False while a library loaded at run time is not loaded: the module is then unknown by name
    // and its resources cannot be found, as if it had never been registered.
    bool present = true;
};

// Resource handles point at one of these.
struct ResourceRef
{
    // Points at the vector owned by Module::resources, not at its bytes, so a handle follows the
    // data when the resource is registered again.
    std::vector<BYTE>* data;
};

struct ResourceRegistry
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Module>> modules; // registration order
    // Grows only when FindResource meets a resource without a handle; entries are not removed,
    // which keeps old HRSRC values usable.
    std::vector<std::unique_ptr<ResourceRef>> refs;
    // Null means that no module was chosen, and the first registered one is used.
    Module* resourceModule = nullptr;
};

ResourceRegistry& TheRegistry()
{
    // A local static is built at the first call, so modules may register from static initialisers
    // of other source files whatever their order.
    static ResourceRegistry registry;
    return registry;
}

// The scope belongs to one thread: a library entry point switching modules does not disturb string
// lookups on other threads.
thread_local Module* t_scopeModule = nullptr;
// Needed beside the pointer because a scope opened with an unknown handle has a null module and is
// still a scope.
thread_local bool t_scopeSet = false;

// The length is compared first, which keeps the index within both texts; b must not be null.
bool SameNameNoCase(const std::wstring& a, LPCWSTR b)
{
    size_t n = std::wcslen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return true;
}

// Compares addresses without following the handle, so a null or foreign handle simply gives null.
// The caller holds the mutex.
Module* Find(ResourceRegistry& r, HMODULE handle)
{
    for (auto& m : r.modules)
        if (m.get() == handle)
            return m.get();
    return nullptr;
}

// Folds both forms of a type into one map key: integer type 16 becomes "#16", a named type stays
// as it is. Null is tested first because IS_INTRESOURCE would accept it and give "#0".
std::wstring TypeKey(LPCWSTR type)
{
    if (type == nullptr)
        return std::wstring();
    if (IS_INTRESOURCE(type))
        return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(type));
    return std::wstring(type);
}

// An active scope wins even when its module is null; the caller then has no preferred module. The
// mutex must be held.
Module* CurrentResourceModule(ResourceRegistry& r)
{
    if (t_scopeSet)
        return t_scopeModule;
    if (r.resourceModule)
        return r.resourceModule;
    return r.modules.empty() ? nullptr : r.modules.front().get();
}

// Writes the low byte first whatever the host's byte order: 0x04B0 becomes B0 04.
void AppendWord(std::vector<BYTE>& out, WORD w)
{
    out.push_back(static_cast<BYTE>(w & 0xFF));
    out.push_back(static_cast<BYTE>(w >> 8));
}
void AppendDword(std::vector<BYTE>& out, DWORD d)
{
    AppendWord(out, static_cast<WORD>(d & 0xFFFF));
    AppendWord(out, static_cast<WORD>(d >> 16));
}
void PadTo4(std::vector<BYTE>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}
void SetWord(std::vector<BYTE>& out, size_t at, size_t value)
{
    out[at] = static_cast<BYTE>(value & 0xFF);
    out[at + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}
void AppendKey(std::vector<BYTE>& out, const std::wstring& key)
{
    for (wchar_t c : key)
        AppendWord(out, static_cast<WORD>(c));
    AppendWord(out, 0);
}

// Starts a version block: length (filled by EndBlock), value length, type, key, padding.
size_t BeginBlock(std::vector<BYTE>& out, WORD valueLength, WORD type, const std::wstring& key)
{
    // This padding lies before the block's start, so it counts in the parent's length but not in
    // that of the preceding sibling. Example: "Translation" takes 6 header bytes and 24 key bytes,
    // 30 in all, and the padding after the key puts the value at offset 32.
    PadTo4(out);
    size_t start = out.size();
    AppendWord(out, 0);
    AppendWord(out, valueLength);
    AppendWord(out, type);
    AppendKey(out, key);
    PadTo4(out);
    return start;
}
void EndBlock(std::vector<BYTE>& out, size_t start)
{
    // The length runs to the present end of the buffer, children included, so a block must be
    // ended before its next sibling begins.
    SetWord(out, start, out.size() - start);
}
} // namespace

HMODULE AfxRegisterModule(LPCWSTR name)
{
    if (name == nullptr || *name == 0)
        return nullptr;
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Absent modules match too, so registering a name again returns the same handle and leaves the
    // presence flag alone.
    for (auto& m : r.modules)
        if (SameNameNoCase(m->name, name))
            return m.get();
    r.modules.push_back(std::make_unique<Module>());
    r.modules.back()->name = name;
    return r.modules.back().get();
}

HMODULE GetModuleHandle(LPCWSTR name)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The program's module is returned without a look at its presence flag.
    if (name == nullptr)
        return r.modules.empty() ? nullptr : r.modules.front().get();
    for (auto& m : r.modules)
        if (m->present && SameNameNoCase(m->name, name))
            return m.get();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

void AfxSetModulePresent(HMODULE module, bool present)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Only the flag changes; strings and resources stay stored and can be found again once the
    // module is present. An unknown handle is ignored.
    if (Module* m = Find(r, module))
        m->present = present;
}

std::wstring AfxGetModuleName(HMODULE module)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Module* m = Find(r, module);
    return m ? m->name : std::wstring();
}

void AfxRegisterStringTable(HMODULE module, const ORVA_STRING_ENTRY* entries, size_t count)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Module* m = Find(r, module);
    if (m == nullptr || entries == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        // Creates an empty slot for a new id. If an id occurs twice in the array, the later text
        // wins, and a null text is stored as an empty string.
        auto& slot = m->strings[entries[i].nID];
        if (slot)
            m->retired.push_back(std::move(slot)); // texts handed out earlier stay valid
        slot = std::make_unique<std::wstring>(entries[i].pszText ? entries[i].pszText : L"");
    }
}

void AfxRegisterResource(HMODULE module, LPCWSTR type, UINT id, const void* data, size_t size)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Module* m = Find(r, module);
    // A null pointer with size 0 is accepted and registers an empty resource.
    if (m == nullptr || (data == nullptr && size > 0))
        return;
    auto bytes = std::make_unique<std::vector<BYTE>>(static_cast<const BYTE*>(data),
                                                     static_cast<const BYTE*>(data) + size);
    auto& slot = m->resources[{TypeKey(type), id}];
    // The contents are moved into the existing vector instead of replacing the pointer, because
    // ResourceRef holds the vector's address.
    if (slot)
        *slot = std::move(*bytes); // the resource handle stays; its data is the new block
    else
        slot = std::move(bytes);
}

void AfxRegisterVersionInfo(HMODULE module, const WORD fileVersion[4],
                            const std::vector<std::pair<std::wstring, std::wstring>>& texts)
{
    std::vector<BYTE> out;
    // The value length 52 is the 13 DWORDs of the fixed information, in bytes.
    size_t root = BeginBlock(out, 52, 0, L"VS_VERSION_INFO");
    // VS_FIXEDFILEINFO: signature, structure version, file version MS/LS, product version MS/LS,
    // flags mask, flags, OS, type, subtype, date MS/LS.
    DWORD ms = (static_cast<DWORD>(fileVersion[0]) << 16) | fileVersion[1];
    DWORD ls = (static_cast<DWORD>(fileVersion[2]) << 16) | fileVersion[3];
    const DWORD fixed[13] = {
        VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, ms, ls, ms, ls, 0x3F, 0, 0x00040004, 1, 0, 0, 0};
    for (DWORD d : fixed)
        AppendDword(out, d);
    size_t sfi = BeginBlock(out, 0, 1, L"StringFileInfo");
    size_t table = BeginBlock(out, 0, 1, L"040904B0");
    for (const auto& [key, value] : texts)
    {
        // For text blocks (type 1) the value length counts characters with the terminator, while
        // the binary blocks count bytes: "1.0" gives 4 here, and the two words of Translation also
        // give 4.
        size_t s = BeginBlock(out, static_cast<WORD>(value.size() + 1), 1, key);
        AppendKey(out, value);
        EndBlock(out, s);
    }
    // Blocks are closed from the inside out, so that each parent's length covers its finished
    // children.
    EndBlock(out, table);
    EndBlock(out, sfi);
    size_t vfi = BeginBlock(out, 0, 1, L"VarFileInfo");
    size_t tr = BeginBlock(out, 4, 0, L"Translation");
    // Language and code page, the same pair that names the string table "040904B0"; readers use it
    // to build the path to the texts.
    AppendWord(out, 0x0409);
    AppendWord(out, 0x04B0);
    EndBlock(out, tr);
    EndBlock(out, vfi);
    EndBlock(out, root);
    AfxRegisterResource(module, RT_VERSION, VS_VERSION_INFO, out.data(), out.size());
}

HINSTANCE AfxGetResourceHandle()
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return CurrentResourceModule(r);
}

void AfxSetResourceHandle(HINSTANCE module)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A null or unknown handle resets the choice to the first registered module.
    r.resourceModule = Find(r, module);
}

HINSTANCE AfxGetInstanceHandle()
{
    return GetModuleHandle(nullptr);
}

CResourceModuleScope::CResourceModuleScope(HMODULE module) : m_previous(nullptr)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The value -1 records that no scope was active, as null already stands for a scope without a
    // module.
    m_previous = t_scopeSet ? t_scopeModule : reinterpret_cast<HMODULE>(-1);
    t_scopeModule = Find(r, module);
    t_scopeSet = true;
}

CResourceModuleScope::~CResourceModuleScope()
{
    // Touches thread-local state only, hence no lock. Scopes must end on the thread that opened
    // them and in reverse order, or the wrong module is restored.
    if (m_previous == reinterpret_cast<HMODULE>(-1))
    {
        t_scopeSet = false;
        t_scopeModule = nullptr;
    }
    else
        t_scopeModule = static_cast<Module*>(m_previous);
}

LPCWSTR AfxLoadStringText(UINT nID)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The preferred module is searched first; the loop below may visit it again, which does not
    // change the result.
    Module* first = CurrentResourceModule(r);
    if (first)
    {
        auto it = first->strings.find(nID);
        if (it != first->strings.end())
            return it->second->c_str();
    }
    for (auto& m : r.modules)
    {
        if (!m->present)
            continue;
        auto it = m->strings.find(nID);
        if (it != m->strings.end())
            return it->second->c_str();
    }
    return nullptr;
}

int LoadString(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax)
{
    if (lpBuffer == nullptr || cchBufferMax <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    lpBuffer[0] = 0;
    std::wstring text;
    {
        // This inner block ends the lock before AfxLoadStringText is called, which takes the same
        // mutex and would otherwise deadlock.
        ResourceRegistry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        if (hInstance != nullptr)
        {
            Module* m = Find(r, hInstance);
            if (m == nullptr)
            {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            auto it = m->strings.find(uID);
            if (it == m->strings.end())
            {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return 0;
            }
            text = *it->second;
        }
    }
    if (hInstance == nullptr)
    {
        LPCWSTR found = AfxLoadStringText(uID);
        if (found == nullptr)
        {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        text = found;
    }
    // Leaves room for the terminator: a buffer of 5 turns "Compass" into "Comp" and returns 4. An
    // existing empty string also returns 0, without setting an error.
    size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    std::wmemcpy(lpBuffer, text.data(), n);
    lpBuffer[n] = 0;
    return static_cast<int>(n);
}

HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    Module* m = module ? Find(r, module) : (r.modules.empty() ? nullptr : r.modules.front().get());
    // Resources are stored under integer ids, so a name given as text cannot match and is refused.
    if (m == nullptr || !m->present || name == nullptr || !IS_INTRESOURCE(name))
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto it = m->resources.find({TypeKey(type), static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))});
    if (it == m->resources.end())
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Reuses the handle already made for this resource, so repeated lookups return the same HRSRC
    // and refs does not grow.
    for (auto& ref : r.refs)
        if (ref->data == it->second.get())
            return reinterpret_cast<HRSRC>(ref.get());
    r.refs.push_back(std::make_unique<ResourceRef>(ResourceRef{it->second.get()}));
    return reinterpret_cast<HRSRC>(r.refs.back().get());
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr)
        return 0;
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The handle is followed as it is, so it must come from FindResource. The size is that of the
    // data registered last.
    return static_cast<DWORD>(reinterpret_cast<ResourceRef*>(resource)->data->size());
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr)
        return nullptr;
    ResourceRegistry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Points into the registry's own copy; the caller must not free it.
    return reinterpret_cast<ResourceRef*>(resource)->data->data();
}

LPVOID LockResource(HGLOBAL resource)
{
    // LoadResource already returned the address of the bytes, so locking has nothing to add.
    return resource;
}
