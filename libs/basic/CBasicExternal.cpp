// Native library functions (`declare ... lib`), script files pulled in at load time (`library`,
// `include`), child scripts (`run`) and programs (`runexe`).
//
// Native calls: the library text with ".dll" appended names a handheld library; "name.dll" is
// looked for as "libname.so", then "name.so", only in the script's own folder and in the program's
// folder when that lies inside the device root. The handheld system library "coredll" is a built-in
// table of the few system calls scripts use. Any other library (a Windows DLL, a file outside the
// device root) cannot be loaded: error 25. Arguments take their declared C types at the host's
// width (32-bit integers and floats, pointers for by-reference cells and for wide-character
// buffers) and are passed through libffi in the host's standard calling convention.
#include "basic/CBasicEngine.h"

#include "core/CFile.h"
#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "core/Time.h"
#include "ui/Process.h"

#include <dlfcn.h>
#include <ffi.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <filesystem>

namespace
{
constexpr std::uint32_t kTypeChar = 0x0001;
constexpr std::uint32_t kTypeInteger = 0x0004;
constexpr std::uint32_t kTypeFloat = 0x0008;
constexpr std::uint32_t kTypeString = 0x1040;
constexpr std::uint32_t kTypeUnicode = 0x1020;
constexpr std::uint32_t kByReference = 0x1000;
constexpr std::size_t kMaxArguments = 32;
constexpr std::size_t kMaxProgramText = 64u * 1024u * 1024u;
// Child scripts started by `run` inside each other.
constexpr int kMaxRunDepth = 16;

// The built-in "coredll".
std::int32_t CoreGetTickCount()
{
    return static_cast<std::int32_t>(GetTickCount());
}
void CoreSleep(std::int32_t ms)
{
    Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0);
}
std::int32_t CoreMessageBeep(std::int32_t)
{
    return 1;
}
std::int32_t CoreGetLastError()
{
    return static_cast<std::int32_t>(GetLastError());
}
void CoreSetLastError(std::int32_t code)
{
    SetLastError(static_cast<DWORD>(code));
}
std::int32_t CoreLstrlenW(const wchar_t* text)
{
    return text ? static_cast<std::int32_t>(std::wcslen(text)) : 0;
}

struct CCoreEntry
{
    const char* name;
    void* function;
};
const CCoreEntry kCoreDll[] = {
    {"GetTickCount", reinterpret_cast<void*>(&CoreGetTickCount)},
    {"Sleep", reinterpret_cast<void*>(&CoreSleep)},
    {"MessageBeep", reinterpret_cast<void*>(&CoreMessageBeep)},
    {"GetLastError", reinterpret_cast<void*>(&CoreGetLastError)},
    {"SetLastError", reinterpret_cast<void*>(&CoreSetLastError)},
    {"lstrlenW", reinterpret_cast<void*>(&CoreLstrlenW)},
};
// Marks the built-in library among the loaded ones.
int g_coreDll;

bool EndsWithNoCase(const std::wstring& s, const std::wstring& tail)
{
    if (s.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::towlower(static_cast<wint_t>(s[s.size() - tail.size() + i])) !=
            std::towlower(static_cast<wint_t>(tail[i])))
            return false;
    return true;
}

// The device folder ("\a\b\") of the running program when it lies inside the device root.
std::wstring ProgramFolder()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::wstring device;
    if (ec || !DevicePath::ToDevice(exe.parent_path(), device))
        return std::wstring();
    if (device.empty() || device.back() != L'\\')
        device += L'\\';
    return device;
}

// Loads a library by its handheld name; null when it is not found in the allowed folders.
void* LoadNativeLibrary(const std::wstring& library, const std::wstring& scriptFolder)
{
    std::wstring base = library;
    if (EndsWithNoCase(base, L".dll"))
        base.resize(base.size() - 4);
    if (DevicePath::SameName(base, L"coredll"))
        return &g_coreDll;
    // A bare name only: folders are the search's, never the script's.
    if (base.empty() || base.find_first_of(L"\\/:") != std::wstring::npos || base == L"." || base == L"..")
        return nullptr;
    std::vector<std::wstring> folders{scriptFolder};
    std::wstring program = ProgramFolder();
    if (!program.empty() && !DevicePath::SameName(program, scriptFolder))
        folders.push_back(program);
    for (const std::wstring& folder : folders)
        for (const std::wstring& name : {L"lib" + base + L".so", base + L".so"})
        {
            std::filesystem::path host;
            if (!DevicePath::ToHost((folder + name).c_str(), host))
                continue;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(host, ec))
                continue;
            if (void* h = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL))
                return h;
        }
    return nullptr;
}

void* FindExport(void* library, const std::wstring& entry)
{
    const std::string name = DevicePath::WideToUtf8(entry);
    if (library == &g_coreDll)
    {
        for (const CCoreEntry& e : kCoreDll)
            if (name == e.name)
                return e.function;
        return nullptr;
    }
    return ::dlsym(library, name.c_str());
}

ffi_type* FfiType(std::uint32_t word)
{
    if (word & kByReference)
        return &ffi_type_pointer;
    switch (word)
    {
    case kTypeChar:
        return &ffi_type_sint8;
    case kTypeInteger:
        return &ffi_type_sint32;
    case kTypeFloat:
        return &ffi_type_float;
    default:
        return &ffi_type_pointer;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// declare

std::uint32_t CBasicEngine::GetReturnTypeDef(const std::wstring& word, bool& ok) const
{
    std::wstring w = word;
    for (auto& c : w)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    ok = true;
    if (w == L"char")
        return kTypeChar;
    if (w == L"integer")
        return kTypeInteger;
    if (w == L"float" || w == L"double")
        return kTypeFloat;
    if (w == L"string")
        return kTypeString;
    if (w == L"unicode")
        return kTypeUnicode;
    ok = false;
    return 0;
}

bool CBasicEngine::ExecDeclare()
{
    auto fail = [this]
    {
        ReportError(1);
        FindEOL();
        return false;
    };
    CFuncDesc desc;
    if (get_token() != TOK_COMMAND || (m_nCommand != 18 && m_nCommand != 20))
        return fail();
    desc.m_nKind = m_nCommand == 18 ? 4 : 5;
    BASIC_TOKEN_TYPE t = get_token();
    if ((t != TOK_VARIABLE && t != TOK_FUNCTION) || m_strToken.empty())
        return fail();
    const std::wstring declared = m_strToken;
    std::wstring visible = declared;
    if (get_token() != TOK_KEYWORD || m_nKeyword != 4 || get_token() != TOK_STRING)
        return fail();
    desc.m_strLibrary = CString((m_strToken + L".dll").c_str());
    get_token();
    if (m_nTokenType == TOK_KEYWORD && m_nKeyword == 1)
    {
        if (get_token() != TOK_STRING || m_strToken.empty())
            return fail();
        visible = m_strToken;
        get_token();
    }
    if (!(m_nTokenType == TOK_DELIMITER && m_strToken == L"("))
        return fail();
    get_token();
    while (!(m_nTokenType == TOK_DELIMITER && m_strToken == L")"))
    {
        bool byValue = false;
        if (m_nTokenType == TOK_KEYWORD && m_nKeyword == 5)
        {
            byValue = true;
            get_token();
        }
        if (m_nTokenType != TOK_VARIABLE)
            return fail();
        if (get_token() != TOK_KEYWORD || m_nKeyword != 2 || get_token() != TOK_KEYWORD)
            return fail();
        bool ok = false;
        std::uint32_t word = GetReturnTypeDef(m_strToken, ok);
        if (!ok)
            return fail();
        if (!byValue)
            word |= kByReference;
        desc.m_ParamTypes.push_back(word);
        if (desc.m_ParamTypes.size() > 64)
            return fail();
        get_token();
        if (m_nTokenType == TOK_DELIMITER && m_strToken == L",")
            get_token();
        else if (!(m_nTokenType == TOK_DELIMITER && m_strToken == L")"))
            return fail();
    }
    get_token();
    if (m_nTokenType == TOK_KEYWORD && m_nKeyword == 2)
    {
        if (get_token() != TOK_KEYWORD)
            return fail();
        bool ok = false;
        desc.m_nReturnType = GetReturnTypeDef(m_strToken, ok);
        if (!ok)
            return fail();
    }
    else
        putback();
    std::wstring lower = visible;
    for (auto& c : lower)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    desc.m_strName = CString(lower.c_str());
    desc.m_strEntryName = CString(declared.c_str());
    desc.m_nType = FUNC_DECLARED;
    AddFunction(desc); // error 27 for a name already there
    FindEOL();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Calls

bool CBasicEngine::ExecExternalFunction(const CFuncDesc& desc, CBasicVariable& result, CBasicVarArray& args)
{
    std::wstring script = m_strFileName.Str();
    std::size_t sep = script.find_last_of(L"\\/");
    const std::wstring folder = sep == std::wstring::npos ? std::wstring(L"\\") : script.substr(0, sep + 1);
    void* library = LoadNativeLibrary(desc.m_strLibrary.Str(), folder);
    if (!library)
    {
        ReportError(25);
        return false;
    }
    void* function = FindExport(library, desc.m_strEntryName.Str());
    if (!function)
    {
        ReportError(26);
        return false;
    }
    const std::size_t n = desc.m_ParamTypes.size();
    if (args.size() != n || n > kMaxArguments)
    {
        ReportError(24);
        return false;
    }
    // The names of the argument variables, when each argument left exactly one entry.
    std::vector<std::wstring> names;
    if (m_CallArgNames.size() == n)
        names = m_CallArgNames;

    ffi_type* types[kMaxArguments];
    void* values[kMaxArguments];
    union CWord
    {
        std::int8_t c;
        std::int32_t i;
        float f;
        void* p;
    } words[kMaxArguments];
    std::vector<wchar_t*> buffers(n, nullptr);
    std::vector<int> bufferSizes(n, 0);
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::uint32_t type = desc.m_ParamTypes[i];
        CBasicVariable& arg = args[i];
        types[i] = FfiType(type);
        values[i] = &words[i];
        std::memset(&words[i], 0, sizeof(CWord));
        const std::uint32_t base = type & ~kByReference;
        if (base == (kTypeString & ~kByReference) || base == (kTypeUnicode & ~kByReference))
        {
            const int length = arg.GetStringValue().GetLength();
            bufferSizes[i] = length > 256 ? length : 256;
            buffers[i] = arg.GetStringBuffer(256);
            words[i].p = buffers[i];
            continue;
        }
        const double number = arg.GetNumberValue();
        std::memset(arg.m_RefCell, 0, sizeof(arg.m_RefCell));
        switch (base)
        {
        case kTypeChar:
        {
            const auto c = static_cast<std::int8_t>(BasicTruncToLong(number) & 0xFF);
            if (type & kByReference)
            {
                std::memcpy(arg.m_RefCell, &c, 1);
                words[i].p = arg.m_RefCell;
            }
            else
                words[i].c = c;
            break;
        }
        case kTypeInteger:
        {
            const auto v = static_cast<std::int32_t>(BasicTruncToLong(number));
            if (type & kByReference)
            {
                std::memcpy(arg.m_RefCell, &v, 4);
                words[i].p = arg.m_RefCell;
            }
            else
                words[i].i = v;
            break;
        }
        default:
        {
            const auto f = static_cast<float>(number);
            if (type & kByReference)
            {
                std::memcpy(arg.m_RefCell, &f, 4);
                words[i].p = arg.m_RefCell;
            }
            else
                words[i].f = f;
            break;
        }
        }
    }

    ffi_type* returnType = &ffi_type_void;
    switch (desc.m_nReturnType)
    {
    case 0:
        break;
    case kTypeChar:
        returnType = &ffi_type_sint8;
        break;
    case kTypeInteger:
        returnType = &ffi_type_sint32;
        break;
    case kTypeFloat:
        returnType = &ffi_type_float;
        break;
    default:
        returnType = &ffi_type_pointer;
        break;
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(n), returnType, types) != FFI_OK)
    {
        ReportError(24);
        return false;
    }
    union
    {
        ffi_arg word;
        float f;
        void* p;
        unsigned char bytes[16];
    } ret{};
    ffi_call(&cif, FFI_FN(function), &ret, n ? values : nullptr);

    switch (desc.m_nReturnType)
    {
    case 0:
        break;
    case kTypeChar:
        result.SetValue(static_cast<int>(static_cast<std::int8_t>(ret.word & 0xFF)));
        break;
    case kTypeInteger:
        result.SetValue(static_cast<int>(static_cast<std::int32_t>(ret.word)));
        break;
    case kTypeFloat:
        result.SetValue(static_cast<double>(ret.f));
        break;
    default:
    {
        const auto* text = static_cast<const wchar_t*>(ret.p);
        result.SetValue(CString(text ? text : L""));
        break;
    }
    }

    // Write back what the function changed.
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::uint32_t type = desc.m_ParamTypes[i];
        CBasicVariable& arg = args[i];
        const std::uint32_t base = type & ~kByReference;
        bool changed = false;
        if (buffers[i])
        {
            // The buffer holds at least 256 characters; the text ends at the first zero.
            buffers[i][bufferSizes[i]] = 0;
            arg.ReleaseStringBuffer();
            changed = true;
        }
        else if (type & kByReference)
        {
            if (base == kTypeChar)
            {
                std::int8_t c;
                std::memcpy(&c, arg.m_RefCell, 1);
                arg.SetValue(static_cast<int>(c));
            }
            else if (base == kTypeInteger)
            {
                std::int32_t v;
                std::memcpy(&v, arg.m_RefCell, 4);
                arg.SetValue(static_cast<int>(v));
            }
            else
            {
                float f;
                std::memcpy(&f, arg.m_RefCell, 4);
                arg.SetValue(static_cast<double>(f));
            }
            changed = true;
        }
        if (changed && i < names.size() && !names[i].empty())
        {
            std::wstring name = names[i];
            if (CBasicVariable* var = FindVariable(name))
                var->SetValue(arg);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// library and include

std::wstring CBasicEngine::ResolveScriptFile(const std::wstring& file) const
{
    const std::wstring path = m_strFileName.Str();
    const std::size_t sep = path.find_last_of(L"\\/");
    if (sep != std::wstring::npos && sep > 0)
        return path.substr(0, sep + 1) + file;
    return file;
}

namespace
{
bool ReadScriptText(const std::wstring& path, std::wstring& text)
{
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone))
        return false;
    std::string bytes;
    try
    {
        ULONGLONG len = file.GetLength();
        if (len > kMaxProgramText)
            return false;
        bytes.resize(static_cast<std::size_t>(len));
        UINT got = len ? file.Read(bytes.data(), static_cast<UINT>(len)) : 0;
        bytes.resize(got);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    text.clear();
    if (!bytes.empty())
    {
        int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        text.resize(static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    }
    return true;
}
} // namespace

bool CBasicEngine::ExecLibrary(const std::wstring& file)
{
    std::wstring text;
    if (!ReadScriptText(ResolveScriptFile(file), text) || m_strProgram.size() + text.size() > kMaxProgramText)
    {
        ReportError(1);
        return false;
    }
    m_strProgram.insert(m_nEndPos, L"\n" + text + L"\n");
    m_nLength = static_cast<std::uint32_t>(m_strProgram.size());
    m_nEndPos = m_nLength - 1;
    return true;
}

bool CBasicEngine::ExecInclude(const std::wstring& file)
{
    std::wstring text;
    if (!ReadScriptText(ResolveScriptFile(file), text) || m_strProgram.size() + text.size() > kMaxProgramText)
    {
        ReportError(1);
        return false;
    }
    FindEOL();
    m_strProgram.insert(m_nPos, L"\n" + text + L"\n\n");
    m_nLength = static_cast<std::uint32_t>(m_strProgram.size());
    m_nEndPos = m_nLength - 1;
    return true;
}

bool CBasicEngine::LoadLibraries()
{
    Rewind();
    m_nTokenType = TOK_DELIMITER; // the first line starts a statement
    std::unordered_map<std::wstring, bool> handled;
    for (;;)
    {
        BASIC_TOKEN_TYPE t = get_token();
        if (t == TOK_NONE && m_nPos < m_nEndPos)
        {
            ++m_nPos;
            continue;
        }
        if (m_nCommand == 11 && t == TOK_DELIMITER)
            break;
        if (t != TOK_COMMAND || (m_nCommand != 25 && m_nCommand != 26) || m_nPrevTokenType != TOK_DELIMITER)
            continue;
        const bool include = m_nCommand == 25;
        if (get_token() != TOK_STRING)
        {
            ReportError(1);
            break;
        }
        const std::wstring name = m_strToken;
        if (!handled.emplace(name, true).second)
            continue;
        if (include)
            ExecInclude(name);
        else
            ExecLibrary(name);
    }
    Rewind();
    return true;
}

// ---------------------------------------------------------------------------------------------
// run and runexe

bool CBasicEngine::ExecRun(bool script)
{
    CBasicVarArray operands;
    get_token();
    if (m_nTokenType == TOK_DELIMITER && (m_strToken == L"\n" || m_strToken.empty()))
    {
        putback();
        return true;
    }
    putback();
    GetParamGroup(operands);
    putback();
    CutNameStack();
    if (operands.empty())
        return true;
    const CString first = operands[0].GetStringValue();
    if (script)
    {
        // Scripts that run themselves (directly or in a ring) would nest interpreters until the
        // native stack runs out: the nesting is bounded.
        static thread_local int depth = 0;
        if (depth >= kMaxRunDepth)
        {
            ReportError(13);
            return false;
        }
        CNestingGuard nesting(depth);
        // The child runs to its end; whatever it does (Cancel in its error boxes, destroying this
        // interpreter or itself through a host function) ends here. It runs under this run's
        // statement bound.
        COrvaBasic* child = new COrvaBasic;
        child->SetStepLimit(m_nStepLimit);
        std::shared_ptr<CBasicEngine> keep = shared_from_this();
        try
        {
            child->ExecuteProgram(first);
        }
        catch (CException* e)
        {
            e->Delete();
        }
        if (COrvaBasic::IsValidInterpreter(child))
            delete child;
        return true;
    }
    std::vector<std::wstring> argv{first.Str()};
    if (operands.size() > 1)
        argv.push_back(operands[1].GetStringValue().Str()); // one argument, as the quotes make it
    DWORD pid = 0;
    HANDLE process = AfxStartProgram(first, argv, nullptr, &pid);
    if (process)
        CloseHandle(process);
    return true;
}
