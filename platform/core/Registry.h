// The handheld's registry: one hierarchical store of keys and typed values, kept in the device
// root as a text file (".registry"). The store is loaded on first use, shared by all threads, and
// written back atomically (a temporary file is written and synced, then renamed over the store and
// the folder synced), so that a crash at any moment leaves either the old or the new store.
// Changes are written by a background writer about 50 ms after a changed key's handle is closed
// (so that a burst of changes costs one write), at once by RegFlushKey, and at exit.
//
// Key names are compared without regard to letter case and keep the case they were created with.
// RegEnumKeyEx lists subkeys in alphabetical order (ignoring case); RegEnumValue lists values in
// the order in which they were first set. As on the handheld, the access mask is not enforced and
// RegDeleteKey removes a key with all its subkeys.
//
// String data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) is counted in bytes of TCHAR, which is
// wchar_t: callers pass (characters + 1) * sizeof(TCHAR).
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

struct FILETIME;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u)))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0
#define REG_OPTION_VOLATILE 1
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L

using REGSAM = DWORD;

// The functions return ERROR_SUCCESS or an error code (they do not set the last error).
LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD options, REGSAM desired, PHKEY result);
LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options, REGSAM desired,
                    void* security, PHKEY result, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);
// A null or empty name is the key's default value. With data null and size given, the size needed
// is stored; a buffer that is too small gives ERROR_MORE_DATA with the size needed.
LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY key, LPCTSTR name);
// Removes the subkey with everything below it.
LONG RegDeleteKey(HKEY key, LPCTSTR subKey);
// nameLength: in, the buffer size in characters; out, the name's length without the terminator.
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD size);
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD reserved, LPTSTR keyClass,
                  LPDWORD classLength, FILETIME* lastWrite);

// Store management for the core and its tests. RegReloadStore writes pending changes, as at
// exit, then forgets the store in memory and reads it again from the current device root when
// next used. A save replaces the store through DurableFile (core/DurableFile.h), whose crash hook
// tests use to stop a save between its steps.
void RegReloadStore();

// The application profile functions on a registry key: each section is a subkey of the profile
// key, each entry a value. Integers are REG_DWORD, strings REG_SZ, binary data REG_BINARY.
class CProfile
{
public:
    CProfile() = default;
    // The profile key becomes HKEY_CURRENT_USER\Software\<company>\<application>.
    void SetRegistryKey(LPCTSTR company, LPCTSTR application);
    // Any key path below HKEY_CURRENT_USER, e.g. "Software\\Maker\\App".
    void SetProfileKey(LPCTSTR keyPath) { m_keyPath = keyPath ? keyPath : L""; }
    const CString& GetProfileKey() const { return m_keyPath; }

    // The stored value, or the default when the section or entry is missing or has another type.
    UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) const;
    CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr) const;
    // On success *data is a new[] block of *bytes bytes that the caller deletes with delete[].
    BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, LPBYTE* data, UINT* bytes) const;

    BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
    // A null entry removes the whole section; a null value removes the entry.
    BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, LPBYTE data, UINT bytes);

private:
    HKEY OpenSection(LPCTSTR section, bool create) const;

    CString m_keyPath;
};
