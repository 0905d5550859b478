// Script functions on the program's profile in the registry: reading, changing and creating
// values of a section, listing a section's value names, and saving or reloading all settings.
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "core/Registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace scriptvalues;

namespace
{
// The largest buffer a value name is listed into, in characters.
constexpr std::size_t kMaxNameBuffer = 1u << 20;

// An open section key, closed when it goes; the wait cursor is shown meanwhile.
class CSectionKey
{
public:
    CSectionKey(const CString& section, bool create)
    {
        ScriptApplication().SetWaitCursor(true);
        const CString path = ScriptApplication().GetProfileKeyPath() + L"\\" + section;
        if (create)
        {
            DWORD disposition = 0;
            m_bOpen = RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &m_hKey, &disposition) == ERROR_SUCCESS;
        }
        else
            m_bOpen = RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &m_hKey) == ERROR_SUCCESS;
    }
    ~CSectionKey()
    {
        if (m_bOpen)
            RegCloseKey(m_hKey);
        ScriptApplication().SetWaitCursor(false);
    }
    CSectionKey(const CSectionKey&) = delete;
    CSectionKey& operator=(const CSectionKey&) = delete;
    bool IsOpen() const { return m_bOpen; }
    HKEY Get() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
    bool m_bOpen = false;
};

// The stored type and data of a value; false when it does not exist.
bool QueryValue(HKEY key, const CString& name, DWORD& type, std::vector<BYTE>& data)
{
    DWORD size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.assign(size, 0);
    if (RegQueryValueEx(key, name, nullptr, &type, data.empty() ? nullptr : data.data(), &size) !=
        ERROR_SUCCESS)
        return false;
    data.resize(size);
    return true;
}

// The characters of string data, bounded by the size the registry returned (the data need not
// end with a NUL character).
std::wstring DataText(const std::vector<BYTE>& data)
{
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    return text;
}

CBasicVariable ReadValue(DWORD type, const std::vector<BYTE>& data)
{
    CBasicVariable result;
    switch (type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ:
    {
        std::wstring text = DataText(data);
        const std::size_t end = text.find(L'\0');
        if (end != std::wstring::npos)
            text.resize(end);
        return CBasicVariable(CString(text.c_str()));
    }
    case REG_DWORD:
    {
        DWORD value = 0;
        std::memcpy(&value, data.data(), std::min<std::size_t>(data.size(), sizeof(value)));
        return CBasicVariable(static_cast<double>(value));
    }
    case REG_MULTI_SZ:
    {
        const std::wstring text = DataText(data);
        std::size_t start = 0;
        while (start < text.size())
        {
            std::size_t end = text.find(L'\0', start);
            if (end == std::wstring::npos)
                end = text.size();
            if (end == start)
                break; // the empty string that ends the list
            result.AddItem(CString(text.substr(start, end - start).c_str()));
            start = end + 1;
        }
        return result;
    }
    default:
        return result;
    }
}

std::vector<BYTE> TextData(const std::wstring& text)
{
    std::vector<BYTE> data(text.size() * sizeof(wchar_t));
    if (!data.empty())
        std::memcpy(data.data(), text.data(), data.size());
    return data;
}

// The data of a script value written as the given type; the old data for types not handled.
std::vector<BYTE> WriteData(DWORD type, const CBasicVariable& value, const std::vector<BYTE>& old)
{
    switch (type)
    {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return TextData(std::wstring(static_cast<LPCTSTR>(value.GetStringValue())) + L'\0');
    case REG_DWORD:
    {
        const DWORD number = TruncToUnsigned(value.GetNumberValue());
        std::vector<BYTE> data(old.size() >= sizeof(DWORD) ? old.size() : sizeof(DWORD), 0);
        std::memcpy(data.data(), &number, sizeof(number));
        return data;
    }
    case REG_MULTI_SZ:
    {
        if (value.GetNumItems() == 1 && value.GetType() == VAR_UNSET)
            return old; // a value without items leaves the stored list
        std::wstring text;
        for (int i = 0; i < value.GetNumItems(); ++i)
            text += std::wstring(static_cast<LPCTSTR>(value.GetItem(i).GetStringValue())) + L'\0';
        text += L'\0';
        return TextData(text);
    }
    default:
        return old;
    }
}

CBasicVariable GetValue(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 2)
        return Failure();
    CSectionKey key(args[0].GetStringValue(), false);
    if (!key.IsOpen())
        return Failure();
    DWORD type = 0;
    std::vector<BYTE> data;
    if (!QueryValue(key.Get(), args[1].GetStringValue(), type, data))
        return Unset();
    return ReadValue(type, data);
}

CBasicVariable SetValue(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 3)
        return Failure();
    CSectionKey key(args[0].GetStringValue(), false);
    if (!key.IsOpen())
        return Failure();
    const CString name = args[1].GetStringValue();
    DWORD type = 0;
    std::vector<BYTE> old;
    if (!QueryValue(key.Get(), name, type, old))
        return Unset();
    const std::vector<BYTE> data = WriteData(type, args[2], old);
    if (RegSetValueEx(key.Get(), name, 0, type, data.empty() ? nullptr : data.data(),
                      static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        return Unset();
    return args[2];
}

CBasicVariable CreateValue(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 3)
        return Failure();
    CSectionKey key(args[0].GetStringValue(), true);
    if (!key.IsOpen())
        return Unset();
    const CString name = args[1].GetStringValue();
    DWORD oldType = 0;
    std::vector<BYTE> old;
    if (QueryValue(key.Get(), name, oldType, old))
        return Unset();
    const CBasicVariable& value = args[2];
    DWORD type = REG_DWORD;
    if (value.GetType() == VAR_STRING)
        type = value.GetNumItems() < 2 ? REG_SZ : REG_MULTI_SZ;
    const std::vector<BYTE> data = WriteData(type, value, {});
    if (RegSetValueEx(key.Get(), name, 0, type, data.data(), static_cast<DWORD>(data.size())) !=
        ERROR_SUCCESS)
        return Unset();
    return value;
}

CBasicVariable GetKeys(COrvaBasic*, CBasicVarArray& args, int)
{
    ScriptApplication().SaveSettings();
    CSectionKey key(args.empty() ? CString(L"Persist") : args[0].GetStringValue(), false);
    if (!key.IsOpen())
        return Failure();
    CBasicVariable result;
    // A name longer than the buffer makes the buffer grow and the same entry be asked again, so
    // that one long name does not end the listing before the names behind it.
    std::vector<wchar_t> name(256);
    for (DWORD i = 0;;)
    {
        DWORD length = static_cast<DWORD>(name.size());
        const LONG status =
            RegEnumValue(key.Get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA && name.size() < kMaxNameBuffer)
        {
            name.resize(std::min(kMaxNameBuffer, std::max<std::size_t>(length + 1u, name.size() * 2)));
            continue;
        }
        if (status == ERROR_SUCCESS)
            result.AddItem(CString(name.data(), static_cast<int>(length)));
        else if (status != ERROR_MORE_DATA)
            break;
        ++i;
    }
    return result;
}

CBasicVariable SaveSettings(COrvaBasic*, CBasicVarArray&, int)
{
    ScriptApplication().SaveSettings();
    return CBasicVariable(1.0);
}

CBasicVariable LoadSettings(COrvaBasic*, CBasicVarArray&, int)
{
    ScriptApplication().LoadSettings();
    return CBasicVariable(1.0);
}

const SScriptFunction kRegistryFunctions[] = {
    {L"orva_getregistrykeys", GetKeys, 0},   {L"orva_getregistryvalue", GetValue, 0},
    {L"orva_setregistryvalue", SetValue, 0}, {L"orva_savesettings", SaveSettings, 0},
    {L"orva_loadsettings", LoadSettings, 0}, {L"orva_createregistryvalue", CreateValue, 0},
};
} // namespace

SScriptFunctionFamily GetRegistryScriptFunctions()
{
    return {kRegistryFunctions, std::size(kRegistryFunctions)};
}
