/*
 * Runs host programs as child processes and gives callers waitable handles for them.
 * AfxStartProgram, CreateProcess and ShellExecuteEx turn paths and arguments into host form and
 * meet in Spawn, which starts the child and a detached thread running Reap. Reap waits for the
 * end, stores the exit code and signals the handle. WaitLock covers the result that waiters read;
 * the object's m_killLock keeps a kill from racing with the reaping that frees the pid.
 */
#include "ui/Process.h"

#include "core/DevicePath.h"
#include "core/Registry.h"
#include "core/Sync.h"
#include "core/Thread.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <mutex>
#include <thread>

extern char** environ;

namespace
{

class CProcessObject : public CWaitableObject
{
public:
    bool IsSignaledFor(DWORD) const override { return m_ended; }

    pid_t m_pid = 0;
    // Guarded by WaitLock.
    bool m_ended = false;
    DWORD m_exitCode = STILL_ACTIVE;
    // Guarded by m_killLock: while the child is not reaped its pid cannot be reused, so a kill
    // under this lock always reaches this program.
    std::mutex m_killLock;
    bool m_reaped = false;
    bool m_terminated = false;
    DWORD m_terminateCode = 0;
};

// Waits for the child to end, then reaps it and signals the handle.
void Reap(CProcessObject* process)
{
    // WNOWAIT leaves the ended child unreaped, so this long wait runs without m_killLock. Blocking
    // in waitpid under the lock instead would hold up TerminateProcess until the child had ended
    // by itself.
    siginfo_t info{};
    int r;
    do
        r = waitid(P_PID, static_cast<id_t>(process->m_pid), &info, WEXITED | WNOWAIT);
    while (r != 0 && errno == EINTR);
    DWORD code = 0xFFFFFFFFu; // reaped elsewhere: the exit code is unknown
    {
        // Reaping and setting m_reaped under one lock means TerminateProcess sees either a pid
        // that is still held or the flag. The wait above is over, so waitpid does not keep the
        // lock for long.
        std::lock_guard<std::mutex> g(process->m_killLock);
        int status = 0;
        pid_t w;
        do
            w = waitpid(process->m_pid, &status, 0);
        while (w < 0 && errno == EINTR);
        process->m_reaped = true;
        if (w == process->m_pid)
        {
            // A child that exits with 3 reports 3; one killed by signal 11 reports 128 + 11 = 139,
            // or m_terminateCode if TerminateProcess sent a kill. An exit status wins even when a
            // kill was sent meanwhile.
            if (WIFEXITED(status))
                code = static_cast<DWORD>(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                code = process->m_terminated ? process->m_terminateCode
                                             : static_cast<DWORD>(128 + WTERMSIG(status));
        }
    }
    {
        // The code is stored before the waiters wake, under the lock GetExitCodeProcess takes, so
        // a caller whose wait has finished reads the final code and not STILL_ACTIVE.
        std::lock_guard<std::mutex> g(WaitLock());
        process->m_exitCode = code;
        process->m_ended = true;
        process->WakeWaiters();
    }
    process->Release();
}

bool IsExecutableFile(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Starts a host program; the handle or null with the last error set.
HANDLE Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& folder, DWORD* processId)
{
    struct stat st
    {
    };
    // Pass an absolute path: it is tested here from this process's folder, but the child runs it
    // after changing to its own.
    if (stat(program.c_str(), &st) != 0)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty signal mask.
    sigset_t all, none;
    // An exec keeps ignored signals ignored and blocked ones blocked, so both are reset here;
    // without the two flags below the sets would have no effect.
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0)
    {
        // posix_spawn returns its error instead of setting errno. ENOENT can still occur after the
        // stat above, for example when folder does not exist or a script's interpreter is missing.
        SetLastError(err == ENOENT   ? ERROR_FILE_NOT_FOUND
                     : err == EACCES ? ERROR_ACCESS_DENIED
                                     : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto* process = new CProcessObject;
    process->m_pid = pid;
    // Taken before the thread starts, because a short-lived child could be reaped and this
    // reference released before Spawn goes on.
    process->AddRef(); // the reaper's reference
    try
    {
        // Starting a thread can throw when resources run out; the call then lasts until the child
        // ends and returns a handle already signalled.
        std::thread(Reap, process).detach();
    }
    catch (...)
    {
        // Without a reaper nobody would signal the handle: wait here.
        Reap(process);
    }
    if (processId)
        *processId = static_cast<DWORD>(pid);
    return ToHandle(process);
}

bool ToHost(LPCTSTR devicePath, std::filesystem::path& host)
{
    if (!devicePath || !*devicePath)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return DevicePath::ToHost(devicePath, host);
}

std::vector<std::string> Utf8Args(const std::vector<std::wstring>& args)
{
    std::vector<std::string> out;
    for (const std::wstring& a : args)
        out.push_back(DevicePath::WideToUtf8(a));
    return out;
}

// The program the settings name for opening documents with this extension (empty: none).
std::wstring OpenWithProgram(const std::wstring& extension)
{
    if (extension.empty())
        return std::wstring();
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Orva\\Open With", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::wstring();
    WCHAR value[1024];
    DWORD type = 0;
    // Leaves one element free for the zero written below, since a registry string may be stored
    // without one. A nine-character path stored with its terminator gives size / sizeof(WCHAR) =
    // 10, so the zero lands at index 10 and the text still ends at 9.
    DWORD size = sizeof(value) - sizeof(WCHAR);
    LONG r = RegQueryValueEx(key, extension.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return std::wstring();
    value[std::min<DWORD>(size / sizeof(WCHAR), 1023)] = 0;
    return value;
}

} // namespace

// Each pass of the outer loop yields one argument, pushed even when empty, so a bare "" counts as
// one. A quote left open runs to the end of the text.
std::vector<std::wstring> AfxSplitCommandLine(LPCTSTR commandLine)
{
    std::vector<std::wstring> args;
    if (!commandLine)
        return args;
    const wchar_t* p = commandLine;
    for (;;)
    {
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (!*p)
            break;
        std::wstring arg;
        bool quoted = false;
        while (*p && (quoted || (*p != L' ' && *p != L'\t')))
        {
            if (*p == L'\\')
            {
                std::size_t n = 0;
                while (*p == L'\\')
                {
                    ++n;
                    ++p;
                }
                if (*p == L'"')
                {
                    // After two backslashes one is kept and the quote is left for the next turn,
                    // which toggles quoted; after three, one is kept and the quote is consumed
                    // here as text. So a\\"b c" becomes the single argument a\b c.
                    arg.append(n / 2, L'\\');
                    if (n % 2)
                    {
                        arg += L'"';
                        ++p;
                    }
                }
                else
                {
                    arg.append(n, L'\\');
                }
            }
            else if (*p == L'"')
            {
                quoted = !quoted;
                ++p;
            }
            else
            {
                arg += *p++;
            }
        }
        args.push_back(arg);
    }
    return args;
}

HANDLE AfxStartProgram(LPCTSTR program, const std::vector<std::wstring>& args, LPCTSTR folder,
                       DWORD* processId)
{
    std::filesystem::path host;
    if (!ToHost(program, host))
        return nullptr;
    // A folder that is given but cannot be mapped fails the call; it does not fall back to this
    // default.
    std::filesystem::path dir = host.parent_path();
    if (folder && *folder && !ToHost(folder, dir))
        return nullptr;
    std::vector<std::string> argv = Utf8Args(args);
    if (argv.empty())
        argv.push_back(host.string());
    return Spawn(host, argv, dir, processId);
}

BOOL CreateProcess(LPCTSTR applicationName, LPCTSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                   BOOL, DWORD, LPVOID environment, LPCTSTR currentDirectory, LPSTARTUPINFO,
                   LPPROCESS_INFORMATION processInformation)
{
    if (environment)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::wstring> args = AfxSplitCommandLine(commandLine);
    std::wstring program;
    if (applicationName && *applicationName)
    {
        // The command line lacks the program's name in this form, so prog with "a b" becomes prog,
        // a, b. In the other form args already starts with it.
        program = applicationName;
        args.insert(args.begin(), program);
    }
    else if (!args.empty())
    {
        program = args.front();
    }
    DWORD pid = 0;
    HANDLE h = AfxStartProgram(program.c_str(), args, currentDirectory, &pid);
    if (!h)
        return FALSE;
    if (processInformation)
    {
        processInformation->hProcess = h;
        // Both fields refer to one object and the caller closes each, so the second handle needs
        // its own reference.
        FromHandle(h)->AddRef();
        processInformation->hThread = ToHandle(FromHandle(h));
        processInformation->dwProcessId = pid;
        processInformation->dwThreadId = pid;
    }
    else
    {
        // Closing does not end the program: the reaper's reference keeps the object until the
        // child has been reaped.
        CloseHandle(h);
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    CKernelObjectRef ref = ReferenceHandle(process);
    auto* p = ref.As<CProcessObject>();
    if (!p || !exitCode)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(WaitLock());
    *exitCode = p->m_exitCode;
    return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode)
{
    CKernelObjectRef ref = ReferenceHandle(process);
    auto* p = ref.As<CProcessObject>();
    if (!p)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Held from the test to the kill, so Reap cannot free the pid in between. The call does not
    // wait for the end, and a second call fails, which keeps the first code.
    std::lock_guard<std::mutex> g(p->m_killLock);
    if (p->m_reaped || p->m_terminated)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (kill(p->m_pid, SIGKILL) != 0)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    p->m_terminated = true;
    p->m_terminateCode = exitCode;
    return TRUE;
}

DWORD GetProcessId(HANDLE process)
{
    CKernelObjectRef ref = ReferenceHandle(process);
    auto* p = ref.As<CProcessObject>();
    return p ? static_cast<DWORD>(p->m_pid) : 0;
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    if (!info || (info->cbSize != sizeof(SHELLEXECUTEINFO) && info->cbSize != 60))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    auto fail = [info](LONG error, INT_PTR code)
    {
        SetLastError(error);
        info->hInstApp = reinterpret_cast<HINSTANCE>(code);
        return FALSE;
    };
    if (info->lpVerb && *info->lpVerb)
    {
        std::wstring verb = info->lpVerb;
        for (auto& c : verb)
            c = static_cast<wchar_t>(std::towlower(c));
        if (verb != L"open")
            return fail(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    }
    std::filesystem::path file;
    if (!ToHost(info->lpFile, file))
    {
        const LONG e = GetLastError();
        return fail(e, e == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return fail(ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    std::filesystem::path dir = file.parent_path();
    if (info->lpDirectory && *info->lpDirectory && !ToHost(info->lpDirectory, dir))
        return fail(ERROR_PATH_NOT_FOUND, SE_ERR_PNF);
    HANDLE h = nullptr;
    if (!(info->fMask & SEE_MASK_DOCUMENT_ONLY) && IsExecutableFile(file))
    {
        std::vector<std::string> argv{file.string()};
        for (const std::string& a : Utf8Args(AfxSplitCommandLine(info->lpParameters)))
            argv.push_back(a);
        h = Spawn(file, argv, dir, nullptr);
    }
    else
    {
        std::wstring type = DevicePath::Utf8ToWide(file.extension().string());
        if ((info->fMask & SEE_MASK_CLASSNAME) && info->lpClass && *info->lpClass)
            type = info->lpClass;
        const std::wstring program = OpenWithProgram(type);
        // This path comes from the settings and skips ToHost, so it may lie outside the device
        // root. A relative one is refused, as its meaning would depend on the current folder.
        if (program.empty() || program[0] != L'/')
            return fail(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
        const std::filesystem::path host(DevicePath::WideToUtf8(program));
        h = Spawn(host, {host.string(), file.string()}, dir, nullptr);
    }
    if (!h)
    {
        // A file the host cannot run also gives SE_ERR_ACCESSDENIED; the last error keeps the more
        // exact cause.
        const LONG e = GetLastError();
        return fail(e, e == ERROR_FILE_NOT_FOUND ? SE_ERR_FNF : SE_ERR_ACCESSDENIED);
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
        info->hProcess = h;
    else
        CloseHandle(h);
    return TRUE;
}
