#include "attributes/Hyperlinks.h"

#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/CAttributeDef.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "ui/MessageBox.h"
#include "ui/Process.h"
#include "ui/WinApp.h"

#include "core/DevicePath.h"
#include "core/Sync.h"

#include <filesystem>

namespace
{
CString WithSeparator(CString folder)
{
    if (folder.IsEmpty() ||
        (folder[folder.GetLength() - 1] != L'\\' && folder[folder.GetLength() - 1] != L'/'))
        folder += L'\\';
    return folder;
}

CString DataFolder()
{
    const CHyperlinkEnvironment& env = HyperlinkEnvironment();
    return WithSeparator(env.dataFolder ? env.dataFolder() : GetProjectApp().m_strDataFolder);
}

bool TryLinkCandidate(const CHyperlinkSettings& settings, CString& candidate)
{
    if (FileExists(candidate))
        return true;
    if (GetFileExtension(candidate).IsEmpty() && !settings.GetFileType().IsEmpty())
    {
        const CString withType = candidate + L"." + settings.GetFileType();
        if (FileExists(withType))
        {
            candidate = withType;
            return true;
        }
    }
    return false;
}

CString Formatted(UINT id, const CString& a)
{
    CString text;
    text.Format(LoadResString(id), static_cast<LPCTSTR>(a));
    return text;
}

bool OpenWithInternalViewer(const CString& path)
{
    const CHyperlinkEnvironment& env = HyperlinkEnvironment();
    const CString ext = GetFileExtension(path);
    if (!env.isImageExtension || !env.isImageExtension(ext))
        return false;
    // An image that cannot be read counts as not opened, so that another viewer is tried.
    return env.showImage && env.showImage(path);
}

bool OpenWithSystemDefault(const CString& path)
{
    const CHyperlinkEnvironment& env = HyperlinkEnvironment();
    // A link names a document: it is opened with its type's program and never run itself, even
    // when its mode bits say it could be (a card mounted FAT marks every file so).
    return env.openWithShell ? env.openWithShell(path) : RunAndWait(path, true);
}

// The profile section that keeps the user's answer for each program a link asked to start
// (1 agreed, 0 refused), by the program's path.
constexpr wchar_t kLinkPrograms[] = L"Link Programs";

// A feature library may come from anyone and name any program as a link's viewer: the program
// runs only once the user has agreed to it. The answer is kept, so each program is asked about
// once.
bool UserAgreesToProgram(const CString& program)
{
    CWinApp* app = AfxGetApp();
    const int kept = app ? static_cast<int>(app->GetProfileInt(kLinkPrograms, program, -1)) : -1;
    if (kept == 0 || kept == 1)
        return kept == 1;
    CString question;
    question.Format(L"The feature library opens this link with the program:\n%s\nStart this program?",
                    static_cast<LPCTSTR>(program));
    const bool yes = ShowMessage(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
    if (app)
        app->WriteProfileInt(kLinkPrograms, program, yes ? 1 : 0);
    return yes;
}

bool OpenWithOtherProgram(const CHyperlinkSettings& settings, const CString& path)
{
    const CString program = settings.GetOtherProgram();
    if (program.IsEmpty())
        return false;
    // The program runs on the host: it is handed the file where the host has it, not the
    // handheld's name for it.
    std::filesystem::path host;
    if (!DevicePath::ToHost(path.GetString(), host))
        return false;
    const CString hostPath(DevicePath::Utf8ToWide(host.string()).c_str());
    const CHyperlinkEnvironment& env = HyperlinkEnvironment();
    if (env.runProgram)
        return env.runProgram(program, hostPath);
    HANDLE process = AfxStartProgram(program, {program.Str(), hostPath.Str()}, nullptr, nullptr);
    if (!process)
        return false;
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    return true;
}
} // namespace

CHyperlinkEnvironment& HyperlinkEnvironment()
{
    static CHyperlinkEnvironment environment;
    return environment;
}

bool IsProgramFile(const CString& path)
{
    static const wchar_t* const kPrograms[] = {
        L"EXE", L"COM", L"BAT", L"CMD", L"SCR", L"PIF", L"MSI", L"DLL", L"CPL", L"LNK", L"JS",  L"JSE",
        L"VBS", L"VBE", L"WSF", L"WSH", L"PS1", L"SH",  L"APP", L"JAR", L"HTA", L"REG", L"INF", L"CAB"};
    CString ext = GetFileExtension(path);
    ext.MakeUpper();
    for (const wchar_t* p : kPrograms)
        if (ext == p)
            return true;
    return false;
}

bool ResolveHyperlink(const CHyperlinkSettings& settings, const CString& name, CString& path)
{
    const CString d = DataFolder();
    const CString f = settings.GetFolder();
    const CString parent = WithSeparator(GetParentFolder(d));
    // With an empty link folder the candidates hold a doubled or leading backslash; the file
    // checks read them as single ones, and the opener collapses the path it is given. The device
    // layer refuses any name that climbs with "..", so no candidate leaves the device.
    CString candidates[] = {d + name, d + f + L"\\" + name, parent + f + L"\\" + name,
                            L"\\" + f + L"\\" + name, L"\\" + name};
    for (CString& candidate : candidates)
    {
        if (TryLinkCandidate(settings, candidate))
        {
            path = candidate;
            return true;
        }
    }
    return false;
}

bool OpenHyperlink(const CHyperlinkSettings& settings, CString& link, bool browse)
{
    RegisterAttributesResources();
    if (link.IsEmpty())
    {
        if (!browse)
            return false;
        CString newest;
        if (!FindNewestFile(newest, WithSeparator(GetParentFolder(DataFolder())) + settings.GetFolder(),
                            settings.GetFileType()))
            return false;
        link = GetFileTitleFromPath(newest);
        return true;
    }
    CString path;
    if (!ResolveHyperlink(settings, link, path))
    {
        ShowMessage(Formatted(IDS_LINK_FILE_MISSING, link), MB_OK);
        return false;
    }
    CollapseDoubleBackslashes(path);
    if (IsProgramFile(path))
    {
        ShowMessage(Formatted(IDS_LINK_IS_PROGRAM, path), MB_OK);
        return false;
    }
    bool opened = false;
    const int viewer = settings.GetViewer();
    if (viewer == CHyperlinkSettings::ViewerOther)
    {
        // A program the user refused runs nothing, nor any other viewer in its place.
        const CString program = settings.GetOtherProgram();
        if (!program.IsEmpty() && !UserAgreesToProgram(program))
            return false;
        opened = OpenWithOtherProgram(settings, path);
    }
    if (!opened && viewer == CHyperlinkSettings::ViewerInternal)
        opened = OpenWithInternalViewer(path) || OpenWithSystemDefault(path);
    if (!opened && viewer != CHyperlinkSettings::ViewerInternal)
        opened = OpenWithSystemDefault(path) || OpenWithInternalViewer(path);
    if (!opened)
    {
        ShowMessage(Formatted(IDS_LINK_NO_VIEWER, path), MB_OK);
        return false;
    }
    return true;
}

void CHyperlinkButton::OnClicked()
{
    const CAttributeDef* definition = m_Definition ? m_Definition() : nullptr;
    if (!definition || !m_pValueControl)
        return;
    // The settings are copied: opening the link runs boxes and viewers, during which the library
    // may be replaced.
    const CHyperlinkSettings settings = definition->m_Hyperlink;
    CString text;
    m_pValueControl->GetWindowText(text);
    OpenHyperlink(settings, text, true);
    m_pValueControl->SetWindowText(text);
}

BOOL CHyperlinkButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        OnClicked();
        return FALSE; // the form sees the click too
    }
    return CIconButton::OnChildNotify(message, wParam, lParam, pResult);
}
