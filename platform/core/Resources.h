// Resources of the program and its libraries. Each module (the program, each library) registers
// what its resource script holds: a string table (id -> text), raw resources by type and id, and
// a version resource built from its texts ("FileVersion", "ProductName", ...). The class
// library's string loading (CString::LoadString, Format with a string id) looks in the current
// resource module first and then in every other registered module, in registration order.
//
// Modules are known by name ("orvafield", "orvagps", ...); a module handle (HMODULE/HINSTANCE)
// stays valid for the whole run. The first module registered is the program's own unless
// AfxSetResourceHandle names another.
#pragma once

#include "core/WinTypes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// One entry of a string table.
struct ORVA_STRING_ENTRY
{
    UINT nID;
    LPCWSTR pszText;
};

// Resource types and integer resource names, as the handheld's resource functions take them.
using HRSRC = struct HRSRC__*;
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_VERSION MAKEINTRESOURCE(16)
#define VS_VERSION_INFO 1
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif
#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u

// The module of the given name, registered on first use; never null for a non-empty name.
HMODULE AfxRegisterModule(LPCWSTR name);
// The module of a registered name (case-insensitive), or null; a null name gives the program's
// module (the first registered).
HMODULE GetModuleHandle(LPCWSTR name);
// Marks a module present or absent (the library loader does, core/Library.h): an absent module is
// not found by name and offers no resources or strings until it is present again.
void AfxSetModulePresent(HMODULE module, bool present);
// The registered name of a module, or an empty string.
std::wstring AfxGetModuleName(HMODULE module);

// Adds (or replaces) entries of the module's string table. The texts are copied.
void AfxRegisterStringTable(HMODULE module, const ORVA_STRING_ENTRY* entries, size_t count);
// Adds a raw resource (copied) of the given type and id to the module. Registering the same type
// and id again replaces the data, which ends the validity of pointers an earlier LoadResource gave
// (modules register their resources once, at start-up). Replaced string-table texts stay valid.
void AfxRegisterResource(HMODULE module, LPCWSTR type, UINT id, const void* data, size_t size);
// Builds the module's version resource (RT_VERSION, id 1) in the handheld's VS_VERSIONINFO layout:
// the fixed file information with the given file version (major, minor, build, revision) and a
// StringFileInfo block "040904B0" holding the texts in the given order.
void AfxRegisterVersionInfo(HMODULE module, const WORD fileVersion[4],
                            const std::vector<std::pair<std::wstring, std::wstring>>& texts);

// The module whose resources come first (the program's unless changed).
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();

// Switches the resource module for the lifetime of the object (a library's entry points use it so
// that their string ids mean the library's own table), and restores the previous one.
class CResourceModuleScope
{
public:
    explicit CResourceModuleScope(HMODULE module);
    ~CResourceModuleScope();
    CResourceModuleScope(const CResourceModuleScope&) = delete;
    CResourceModuleScope& operator=(const CResourceModuleScope&) = delete;

private:
    HMODULE m_previous;
};

// The text of string id nID: from the current resource module, then the others; null when no
// module has it. The pointer stays valid for the run.
LPCWSTR AfxLoadStringText(UINT nID);

// Copies string nID of module hInstance (null: the search above) into the buffer, cut to
// cchBufferMax - 1 characters and terminated; returns the characters copied, 0 when the string
// does not exist (the buffer then holds an empty string).
int LoadString(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);

// Raw resources: the resource of a type and name (MAKEINTRESOURCE ids), or null.
HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource);
