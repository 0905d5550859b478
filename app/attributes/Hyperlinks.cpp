#include "attributes/Hyperlinks.h"

#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/CAttributeDef.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "ui/MessageBox.h"
#include "ui/Process.h"

#include "core/DevicePath.h"
#include "core/Sync.h"

#include <filesystem>

#include <vector>

namespace
{
CString WithSeparator(CString folder)
{
    if (folder.IsEmpty() ||
        (folder[folder.GetLength() - 1] != L'\\' && folder[folder.GetLength() - 1] != L'/'))
        folder += L'\\';
    return folder;
}

// The path as a list of upper-cased components with "." and ".." resolved; false when ".."
// climbs above the root.
bool Components(const CString& path, std::vector<std::wstring>& out)
{
    out.clear();
    std::wstring part;
    auto flush = [&]() -> bool
    {
        if (part.empty() || part == L".")
        {
            part.clear();
            return true;
        }
        if (part == L"..")
        {
            if (out.empty())
                return false;
            out.pop_back();
        }
        else
        {
            for (wchar_t& c : part)
                c = static_cast<wchar_t>(towupper(c));
            out.push_back(part);
        }
        part.clear();
        return true;
    };
    for (wchar_t c : path.Str())
    {
        if (c == L'\\' || c == L'/')
        {
            if (!flush())
                return false;
        }
        else
            part.push_back(c);
    }
    return flush();
}

// A link folder that names a folder below where it is put; "..\.." would take the confinement up
// to the device root.
bool GoesDownOnly(const CString& folder)
{
    std::wstring part;
    for (wchar_t c : folder.Str() + std::wstring(L"\\"))
    {
        if (c != L'\\' && c != L'/')
        {
            part.push_back(c);
            continue;
        }
        if (part == L".." || part == L".")
            return false;
        part.clear();
    }
    return true;
}

bool IsInside(const CString& path, const CString& folder)
{
    std::vector<std::wstring> p, f;
    if (!Components(path, p) || !Components(folder, f) || p.size() <= f.size())
        return false;
    for (size_t i = 0; i < f.size(); ++i)
        if (p[i] != f[i])
            return false;
    return true;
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
    const CString candidates[] = {d + name, d + f + L"\\" + name, parent + f + L"\\" + name,
                                  L"\\" + f + L"\\" + name, L"\\" + name};
    // The folders a link may name files in: the data folder and the link folder where the
    // candidates put it.
    std::vector<CString> allowed = {d};
    if (!f.IsEmpty() && GoesDownOnly(f))
    {
        allowed.push_back(d + f);
        allowed.push_back(parent + f);
        allowed.push_back(L"\\" + f);
    }
    for (CString candidate : candidates)
    {
        bool confined = false;
        for (const CString& folder : allowed)
            confined = confined || IsInside(candidate, folder);
        if (!confined)
            continue;
        if (TryLinkCandidate(settings, candidate))
        {
            bool stillConfined = false;
            for (const CString& folder : allowed)
                stillConfined = stillConfined || IsInside(candidate, folder);
            if (!stillConfined)
                continue;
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
        opened = OpenWithOtherProgram(settings, path);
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
    if (!m_pDefinition || !m_pValueControl)
        return;
    CString text;
    m_pValueControl->GetWindowText(text);
    OpenHyperlink(m_pDefinition->m_Hyperlink, text, true);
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
