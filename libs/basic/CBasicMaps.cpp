// Named maps, windows of the device, WM_COPYDATA, pop-up menus and the point offset.
#include "basic/CBasicEngine.h"

#include "core/Messages.h"
#include "ui/Menu.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <cmath>

// ---------------------------------------------------------------------------------------------
// Maps

bool CBasicEngine::ExecMap()
{
    if (get_token() != TOK_KEYWORD)
    {
        ReportError(1);
        return false;
    }
    // The keyword is saved first, because reading the name expression moves on to further tokens
    // and can overwrite m_nKeyword.
    const int keyword = m_nKeyword;
    CBasicVariable name;
    get_exp(name);
    CutNameStack();
    // An expression without a value ends with error 1, so no map gets registered under a name made
    // from an unset item.
    if (!name.GetCurItem().IsSet())
    {
        ReportError(1);
        return false;
    }
    const std::wstring map = name.GetStringValue().Str();
    switch (keyword)
    {
    case 36:
        return MapAdd(map);
    case 35:
        // The result is dropped: clearing a map that does not exist counts as done and raises no
        // error.
        MapClear(map);
        return true;
    default:
        ReportError(29);
        return false;
    }
}

bool CBasicEngine::MapAdd(const std::wstring& map)
{
    // Assigning a fresh map also replaces one that has this name already, so adding a name a
    // second time empties it.
    m_Maps[map] = CBasicMap();
    return true;
}

// The pointer refers to the entry inside m_Maps, which keeps ownership. Null means that the name
// is unknown, while an existing empty map gives a valid pointer. Names are compared exactly, case
// included.
CBasicEngine::CBasicMap* CBasicEngine::MapLookup(const std::wstring& map)
{
    auto it = m_Maps.find(map);
    return it == m_Maps.end() ? nullptr : &it->second;
}

bool CBasicEngine::MapClear(const std::wstring& map)
{
    CBasicMap* m = MapLookup(map);
    if (!m)
        return false;
    // The entries go but the name stays registered, so values can be stored again without adding
    // the map anew.
    m->clear();
    return true;
}

bool CBasicEngine::MapAddToMap(const std::wstring& map, const std::wstring& key, const CBasicVariable& value)
{
    CBasicMap* m = MapLookup(map);
    if (!m)
        return false;
    // operator[] creates an empty pointer for a new key, and it is filled at once. A known key
    // keeps its variable object and gets new contents.
    auto& slot = (*m)[key];
    if (!slot)
        slot = std::make_unique<CBasicVariable>();
    slot->Set(value);
    return true;
}

bool CBasicEngine::MapGetFromMap(const std::wstring& map, const std::wstring& key, CBasicVariable& value)
{
    CBasicMap* m = MapLookup(map);
    if (!m)
        return false;
    auto it = m->find(key);
    // On a miss `value` stays as the caller left it; ExecMapOperation relies on this for its
    // default of 0.
    if (it == m->end())
        return false;
    value.Set(*it->second);
    return true;
}

bool CBasicEngine::MapRemoveFromMap(const std::wstring& map, const std::wstring& key)
{
    CBasicMap* m = MapLookup(map);
    return m && m->erase(key) > 0;
}

bool CBasicEngine::MapGetKeys(const std::wstring& map, CBasicVariable& keys)
{
    CBasicMap* m = MapLookup(map);
    if (!m)
        return false;
    for (const auto& entry : *m)
        keys.AddItem(CString(entry.first.c_str()));
    return true;
}

bool CBasicEngine::MapGetValues(const std::wstring& map, CBasicVariable& values)
{
    CBasicMap* m = MapLookup(map);
    if (!m)
        return false;
    // This walks the same container as MapGetKeys, so the nth value belongs to the nth key as long
    // as the map is unchanged between the two calls.
    for (const auto& entry : *m)
    {
        CBasicVariable item;
        item.SetValue(*entry.second);
        values.AddItem(item);
    }
    return true;
}

bool CBasicEngine::ExecMapOperation(CBasicVariable& result, CBasicVarArray& args, int type)
{
    static const int kCounts[] = {3, 2, 2, 2, 1, 1}; // mapset .. mapgetvalues (17 .. 22)
    // The range test stands before the table access, so `type - 17` is a valid index when it is
    // used. Type 17 reads entry 0 and needs 3 arguments; type 22 reads entry 5 and needs 1.
    if (type < 17 || type > 22 || static_cast<int>(args.size()) != kCounts[type - 17])
    {
        ReportError(24);
        return false;
    }
    const std::wstring map = args[0].GetStringValue().Str();
    const std::wstring key = args.size() > 1 ? std::wstring(args[1].GetStringValue().Str()) : std::wstring();
    switch (type)
    {
    case 17:
        result.SetValue(MapAddToMap(map, key, args[2]));
        return true;
    case 18:
        // The 0 is set before the lookup, so a missing map or key reads as 0 and not as a script
        // error.
        result.SetValue(0.0);
        MapGetFromMap(map, key, result);
        return true;
    case 19:
    {
        CBasicMap* m = MapLookup(map);
        result.SetValue(m && m->count(key) > 0);
        return true;
    }
    case 20:
        result.SetValue(MapRemoveFromMap(map, key));
        return true;
    case 21:
        return MapGetKeys(map, result);
    default:
        return MapGetValues(map, result);
    }
}

// ---------------------------------------------------------------------------------------------
// Windows

bool CBasicEngine::ExecWindowHandle(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.empty())
    {
        ReportError(24);
        return false;
    }
    const std::wstring title = args[0].GetStringValue().Str();
    bool test = false;
    long index = 0, value = 0;
    if (args.size() >= 3)
    {
        index = BasicTruncToLong(args[1].GetNumberValue());
        value = BasicTruncToLong(args[2].GetNumberValue());
        // With an index below 1, or fewer than three arguments, the window value is not compared
        // and the title alone decides.
        test = index >= 1;
    }
    for (HWND h = ::GetWindow(nullptr, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        // The buffer holds 200 characters and the terminating zero, so a longer title is compared
        // by its first 200.
        wchar_t text[201] = {};
        if (::GetWindowText(h, text, 201) <= 0 || ::GetWindow(h, GW_OWNER))
            continue;
        // A part of the title is enough and case counts. An empty search text matches the first
        // titled window without an owner that passes the value test.
        if (std::wstring(text).find(title) == std::wstring::npos)
            continue;
        if (test && static_cast<long>(::GetWindowLongW(h, static_cast<int>(index))) != value)
            continue;
        // The script gets a number instead of a handle; ExecCopyData turns such a number back with
        // HwndFromId. The 0 below stands for no match.
        result.AddItem(static_cast<int>(IdFromHwnd(h)));
        return true;
    }
    result.AddItem(0);
    return true;
}

bool CBasicEngine::ExecCopyData(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.size() < 3)
    {
        ReportError(24);
        return false;
    }
    // The detour through 64 bits lets a negative number wrap, so -1 becomes 0xFFFFFFFF; NaN and
    // infinity become 0.
    const HWND target = HwndFromId(static_cast<DWORD>(static_cast<std::uint32_t>(
        static_cast<std::int64_t>(std::trunc(std::isfinite(args[0].GetNumberValue()) ? args[0].GetNumberValue() : 0)))));
    const double id = args[1].GetNumberValue();
    const CString text = args[2].GetStringValue();
    // The text travels as 16-bit units with its terminating zero.
    std::vector<char16_t> units;
    for (const wchar_t* p = text; *p; ++p)
    {
        char32_t c = static_cast<char32_t>(*p);
        if (c >= 0x10000)
        {
            // Characters above 0xFFFF are split into a surrogate pair. For 0x1F600 the rest is
            // 0xF600, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(c));
    }
    units.push_back(0);
    // The size is in bytes and counts the terminating zero: "ab" makes 3 units and 6 bytes.
    COPYDATASTRUCT cds{static_cast<ULONG_PTR>(static_cast<std::uint32_t>(
                           static_cast<std::int64_t>(std::isfinite(id) ? std::trunc(id) : 0))),
                       static_cast<DWORD>(units.size() * 2), units.data()};
    CWnd* main = AfxGetMainWnd();
    // SendMessage returns after the receiver has handled the message, so the local buffer and
    // structure live long enough.
    LRESULT r = ::SendMessage(target, WM_COPYDATA, reinterpret_cast<WPARAM>(main ? main->m_hWnd : nullptr),
                              reinterpret_cast<LPARAM>(&cds));
    result.AddItem(static_cast<int>(r));
    return true;
}

bool CBasicEngine::ExecPopupMenu(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.size() < 2)
        return true;
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return true;
    const int x = static_cast<int>(BasicTruncToLong(args[0].GetNumberValue()));
    const int y = static_cast<int>(BasicTruncToLong(args[1].GetNumberValue()));
    // Commands are numbered from 1, so the first text, args[2], gets 1 and a result of 0 means
    // that nothing was chosen.
    for (std::size_t i = 2; i < args.size(); ++i)
        ::AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(i - 1), args[i].GetStringValue());
    CWnd* main = AfxGetMainWnd();
    // The menu is attached to the first child of the main window. Without one it is not shown and
    // the result stays as it was.
    HWND owner = main && main->m_hWnd ? ::GetWindow(main->m_hWnd, GW_CHILD) : nullptr;
    if (args.size() > 2 && owner)
    {
        BOOL chosen = ::TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, owner, nullptr);
        result.SetValue(static_cast<int>(chosen));
    }
    ::DestroyMenu(menu);
    return true;
}

bool CBasicEngine::ExecPointOffset(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.size() < 7)
        return true;
    const double x1 = args[0].GetNumberValue(), y1 = args[1].GetNumberValue();
    const double dx = args[2].GetNumberValue() - x1, dy = args[3].GetNumberValue() - y1;
    const double px = args[4].GetNumberValue(), py = args[5].GetNumberValue(), d = args[6].GetNumberValue();
    const double length = std::sqrt(dx * dx + dy * dy);
    // Two coinciding points give no direction and would lead to a division by zero, so the first
    // point is returned.
    if (length < 1e-12)
    {
        result.AddItem(x1);
        result.AddItem(y1);
        return true;
    }
    // The shift runs along (-dy, dx) / length, the unit normal of the line. For a line from (0,0)
    // to (10,0), the point (5,0) and a distance of 2, the result is (5,2).
    result.AddItem(px - d * dy / length);
    result.AddItem(py + d * dx / length);
    return true;
}

bool CBasicEngine::ExecGetControlValue(CBasicVariable& result, CBasicVarArray& args, int)
{
    if (args.empty())
    {
        ReportError(24);
        return false;
    }
    HWND control = GetControlWindow(static_cast<int>(BasicTruncToLong(args[0].GetNumberValue())));
    // An unknown control leaves the result untouched and the call still succeeds.
    if (control)
        GetControlValue(control, result);
    return true;
}
