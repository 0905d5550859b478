// Hand-off of measured positions to the varirary cruising programs on the device: one 256-byte
// UTF-16 text record by WM_COPYDATA to a window found by its title, and the plot number that the
// Lumbrix program publishes in named shared memory.
#include "scripthost/HandOff.h"

#include "scripthost/CScriptHost.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "core/SharedMemory.h"

#include <cstring>
#include <cwchar>
#include <iterator>

namespace
{
// Null when the host, application, window or handle is absent. FindProgramWindow accepts that null
// as its start, so the searches still work then, only without a window of their own to leave out.
HWND MainWindowHandle()
{
    CScriptHost* host = CScriptHost::GetInstance();
    IScriptHostApp* app = host ? host->GetApp() : nullptr;
    CWnd* main = app ? app->GetMainWindow() : nullptr;
    return main ? main->GetSafeHwnd() : nullptr;
}

std::wstring Real(double value)
{
    // Room for the largest double written in full with ten decimals (about 320 characters); the
    // record is cut to its size later.
    wchar_t buf[400];
    // A negative count means that formatting failed, and it must not be used as a length; the
    // field is then empty.
    const int n = std::swprintf(buf, std::size(buf), L"%-16.10f", value);
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<std::size_t>(n));
}

// True means that a receiver was found and the record was sent. The receiver's own answer to the
// message is not looked at.
bool SendRecord(HWND receiver, const std::wstring& body, bool activateAgain)
{
    SHandOffRecord record;
    // The record is built before any window is touched, so a body that is too long leaves the
    // screen as it was.
    if (!receiver || !BuildHandOffRecord(body, record))
        return false;
    // The sender's handle goes into both the message parameter and the data structure. Without a
    // main window from the host, it is looked for by its title.
    HWND sender = MainWindowHandle();
    if (!sender)
        sender = FindProgramWindow(nullptr, L"OrvaField", true);
    ::SetForegroundWindow(receiver);
    ::ShowWindow(receiver, SW_SHOW);
    // The record lives on this stack frame. That works because SendMessage returns only after the
    // receiver has handled the message; a posted message would leave it with a dangling pointer.
    COPYDATASTRUCT cds{reinterpret_cast<ULONG_PTR>(sender), sizeof(record.units), record.units};
    ::SendMessage(receiver, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&cds));
    // Handling the record may have changed which window is in front, so the receiver can be raised
    // a second time.
    if (activateAgain)
    {
        ::SetForegroundWindow(receiver);
        ::ShowWindow(receiver, SW_SHOW);
    }
    return true;
}

// The two numbers are passed on in reverse order: a script call with "P1", 10, 20 sends 20 first
// and then 10.
CBasicVariable SendToKvt(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 3)
        return CBasicVariable(-1.0);
    return CBasicVariable(
        SendKvtPoint(args[0].GetStringValue(), args[2].GetNumberValue(), args[1].GetNumberValue()));
}

// Takes exactly three or exactly seven arguments. Fewer than three give -1, and other counts give
// the unset value with nothing sent. The two numbers are swapped here too, b before a.
CBasicVariable SendToLumbrix(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 3)
        return CBasicVariable(-1.0);
    const double a = args[1].GetNumberValue();
    const double b = args[2].GetNumberValue();
    // The short form has a single text, which goes into the second text field; the other three
    // stay empty and the plot number is -1.
    if (args.size() == 3)
        return CBasicVariable(
            SendLumbrixPlot(true, CString(), args[0].GetStringValue(), CString(), CString(), b, a, -1));
    if (args.size() == 7)
    {
        WORD info[5] = {};
        // The plot number is the first of the five published values. If they cannot be read, plot
        // 1 is used and the record is still sent.
        const int plot = ReadLumbrixPlotInfo(info) ? info[0] : 1;
        return CBasicVariable(SendLumbrixPlot(true, args[3].GetStringValue(), args[4].GetStringValue(),
                                              args[5].GetStringValue(), args[6].GetStringValue(), b, a,
                                              plot));
    }
    return CBasicVariable();
}

CBasicVariable SendToPelgor(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 2)
        return CBasicVariable(-1.0);
    return CBasicVariable(
        SendPelgorRecord(scriptvalues::ArgUnsigned(args, 0), scriptvalues::ArgUnsigned(args, 1)));
}

const SScriptFunction kHandOffFunctions[] = {
    {L"orva_sendtokvt", SendToKvt, 0},
    {L"orva_sendtolumbrix", SendToLumbrix, 0},
    {L"orva_sendtopelgor", SendToPelgor, 0},
};
} // namespace

SScriptFunctionFamily GetHandOffScriptFunctions()
{
    return {kHandOffFunctions, std::size(kHandOffFunctions)};
}

// Clearing comes first, so a refused body leaves a record of zeros and a shorter body leaves no
// stray units behind its text.
bool BuildHandOffRecord(const std::wstring& body, SHandOffRecord& record)
{
    std::memset(record.units, 0, sizeof(record.units));
    // Characters outside the 16-bit range take two code units, as they would in the record.
    std::u16string text;
    for (wchar_t c : body)
    {
        const auto cp = static_cast<std::uint32_t>(c);
        // This splits a character into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00. Where wchar_t has 16 bits the branch is not reached and
        // existing pairs pass through unit by unit.
        if (cp > 0xFFFF)
        {
            text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        else
            text += static_cast<char16_t>(cp);
    }
    // The checksum adds up the code units of the body alone, without the tail. "AB" gives 65 + 66
    // = 131 and so the tail ", 2, 131". The addition is done unsigned because signed overflow
    // would be undefined.
    std::int32_t sum = 0;
    for (char16_t u : text)
        sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + u);
    wchar_t tail[48];
    std::swprintf(tail, 48, L", %-u, %-d\r\n", static_cast<unsigned>(text.size()), sum);
    const std::size_t tailLen = std::wcslen(tail);
    // A body that does not fit with its tail before the final zero is not cut: the receiver would
    // take a shortened name or coordinate for the one measured.
    if (text.size() + tailLen > SHandOffRecord::UNITS - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        record.units[i] = text[i];
    for (std::size_t i = 0; i < tailLen; ++i)
        record.units[text.size() + i] = static_cast<char16_t>(tail[i]);
    return true;
}

// Walks the top-level windows from front to back, so the frontmost match wins when several fit.
// Titles are compared with regard to case, except in the "Desktop" test. A null title finds
// nothing.
HWND FindProgramWindow(HWND start, LPCTSTR title, bool prefix)
{
    if (!title)
        return nullptr;
    const std::size_t titleLen = std::wcslen(title);
    // With a start window the walk still begins at the front of its siblings and not at the window
    // itself, so windows in front of it are seen too.
    HWND hwnd = start ? ::GetWindow(start, GW_HWNDFIRST) : ::GetTopWindow(nullptr);
    for (; hwnd; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT))
    {
        if (hwnd == start || !::IsWindowVisible(hwnd) || ::GetWindow(hwnd, GW_OWNER))
            continue;
        // The buffer holds 259 characters and the zero; a longer title is cut, and only that part
        // is compared.
        wchar_t text[260] = {};
        if (::GetWindowText(hwnd, text, 260) <= 0)
            continue;
        if (CString(text).CompareNoCase(L"Desktop") == 0)
            continue;
        if (prefix ? std::wcsncmp(text, title, titleLen) == 0 : std::wcsstr(text, title) != nullptr)
            return hwnd;
    }
    return nullptr;
}

// The two padded numbers and the fixed parts take at least 46 units before the text is added,
// which limits how long the text can be.
std::wstring KvtPointBody(const CString& text, double first, double second)
{
    return L"KVTpoint, " + std::wstring(static_cast<LPCTSTR>(text)) + L", " + Real(first) + L", " +
           Real(second);
}

// The fields do not follow the parameter order: the two numbers and the plot number stand between
// t2 and t3.
std::wstring LumbrixPlotBody(const CString& t1, const CString& t2, const CString& t3, const CString& t4,
                             double first, double second, int plot)
{
    return L"LumbrixPlotID, 9, " + std::wstring(static_cast<LPCTSTR>(t1)) + L", " +
           std::wstring(static_cast<LPCTSTR>(t2)) + L", " + Real(first) + L", " + Real(second) + L", " +
           std::to_wstring(plot) + L", " + std::wstring(static_cast<LPCTSTR>(t3)) + L", " +
           std::wstring(static_cast<LPCTSTR>(t4));
}

bool SendKvtPoint(const CString& text, double first, double second)
{
    HWND receiver = FindProgramWindow(MainWindowHandle(), L"KVT Cruise System", true);
    return SendRecord(receiver, KvtPointBody(text, first, second), true);
}

bool SendLumbrixPlot(bool activateAgain, const CString& t1, const CString& t2, const CString& t3,
                     const CString& t4, double first, double second, int plot)
{
    HWND main = MainWindowHandle();
    // The second title is tried only when no window carries the first. If neither is found,
    // SendRecord gets a null receiver and returns false.
    HWND receiver = FindProgramWindow(main, L"LumbrixPK", true);
    if (!receiver)
        receiver = FindProgramWindow(main, L"LumbrixPT", true);
    return SendRecord(receiver, LumbrixPlotBody(t1, t2, t3, t4, first, second, plot), activateAgain);
}

bool ReadLumbrixPlotInfo(WORD values[5])
{
    HWND main = MainWindowHandle();
    HWND w = FindProgramWindow(main, L"Lumbrix", false);
    // The program is asked first and must answer 1 before its memory is opened. SendMessage waits
    // for that answer, so the order holds.
    if (!w || ::SendMessage(w, WM_USER + 102, reinterpret_cast<WPARAM>(main), 0) != 1)
        return false;
    CNamedSharedMemory memory;
    // Ten bytes are the five 16-bit values read below.
    if (!memory.OpenReadOnly(kLumbrixMapFile, 10))
        return false;
    const auto* bytes = static_cast<const unsigned char*>(memory.GetData());
    // Each value is put together low byte first: bytes 0x34, 0x12 give 0x1234. Reading by bytes
    // needs no alignment of the memory.
    for (int i = 0; i < 5; ++i)
        values[i] = static_cast<WORD>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // The values are already filled in when closing fails, so callers must go by the result and
    // not by the array.
    return memory.Close() != FALSE;
}

bool SendPelgorRecord(UINT, UINT)
{
    return true;
}
