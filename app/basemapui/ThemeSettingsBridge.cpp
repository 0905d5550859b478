/*
 * Copies theme settings between the project's record and a CTheme, classifies features with the
 * classes of their theme file, and holds edited themes back until they are saved. Three lists live
 * for the whole run: themes cached by path, themes queued for writing, and the former contents of
 * the files last written. A save runs QueueThemeFileForProject, then WriteQueuedThemeFiles, then
 * RestoreWrittenThemeFiles if what follows fails. Writing, reading and putting back a file also
 * update the cache, so that ApplyThemeToFeature classifies by the current classes.
 */
#include "basemapui/ThemeSettingsBridge.h"

#include "basemapui/CTheme.h"

#include "project/CAttributeDef.h"
#include "project/CUdfFeatureRecord.h"

#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// Themes read from files, by path: classifying many features reads each file once.
std::map<std::wstring, std::unique_ptr<CTheme>>& ReadThemes()
{
    static std::map<std::wstring, std::unique_ptr<CTheme>> themes;
    return themes;
}

// The cache owns the returned theme, so the pointer lasts only until the path's entry is replaced
// or erased. A failed read is not cached, and the next call tries the file again.
const CTheme* ThemeOfFile(const CString& path)
{
    auto& themes = ReadThemes();
    const std::wstring key(static_cast<LPCTSTR>(path));
    auto it = themes.find(key);
    if (it == themes.end())
    {
        auto theme = std::make_unique<CTheme>();
        if (!theme->ReadThmFile(path))
            return nullptr;
        it = themes.emplace(key, std::move(theme)).first;
    }
    return it->second.get();
}
} // namespace

void ThemeFromSettings(const CThemeSettings& s, CTheme& theme)
{
    // Any nonzero flag counts as set; SettingsFromTheme writes a set flag back as 1.
    theme.m_bEnabled = s.m_bEnabled != 0;
    theme.m_bRecompute = s.m_bRecompute != 0;
    theme.m_crStart = s.m_crFirst;
    theme.m_crEnd = s.m_crSecond;
    theme.m_bUseRamp = s.m_bColorByClass != 0;
    theme.m_bEndColorEnabled = s.m_bUseSecondColor != 0;
    theme.m_nSizeStart = s.m_nFirstSize;
    theme.m_nSizeEnd = s.m_nSecondSize;
    theme.m_nStyle = s.m_nSymbolStyle;
    theme.m_bVarySize = s.m_bGraduatedSize != 0;
    theme.m_nClassBreaks = s.m_nClassBreaks;
    theme.m_dMin = s.m_dLow;
    theme.m_dMax = s.m_dHigh;
    theme.m_bPartialMatch = s.m_bMatchContains != 0;
    theme.m_bManualRange = s.m_bFixedRange != 0;
    theme.SetFieldName(s.m_strFeatureType);
    theme.SetValueKind(s.m_nValueKind);
    theme.SetName(s.m_strPath);
}

void SettingsFromTheme(const CTheme& theme, CThemeSettings& s)
{
    s.m_bEnabled = theme.m_bEnabled ? 1 : 0;
    s.m_bRecompute = theme.m_bRecompute ? 1 : 0;
    s.m_crFirst = theme.m_crStart;
    s.m_crSecond = theme.m_crEnd;
    s.m_bColorByClass = theme.m_bUseRamp ? 1 : 0;
    s.m_bUseSecondColor = theme.m_bEndColorEnabled ? 1 : 0;
    s.m_nFirstSize = theme.m_nSizeStart;
    s.m_nSecondSize = theme.m_nSizeEnd;
    s.m_nSymbolStyle = theme.m_nStyle;
    s.m_bGraduatedSize = theme.m_bVarySize ? 1 : 0;
    s.m_nClassBreaks = theme.m_nClassBreaks;
    s.m_dLow = theme.m_dMin;
    s.m_dHigh = theme.m_dMax;
    s.m_bMatchContains = theme.m_bPartialMatch ? 1 : 0;
    s.m_bFixedRange = theme.m_bManualRange ? 1 : 0;
    s.m_strFeatureType = theme.GetFieldName();
    s.m_nValueKind = theme.GetValueKind();
    // The theme's name serves as the file path here, and ThemeFromSettings makes the same exchange
    // the other way.
    s.m_strPath = theme.GetName();
}

namespace
{
// A theme file as it was before the queue was written over it.
struct ThemeFileBefore
{
    // When existed is false, bytes stays empty and putting the file back means deleting it.
    CString path;
    bool existed = false;
    std::string bytes;
};

std::vector<std::pair<CString, std::unique_ptr<CTheme>>>& Queue()
{
    static std::vector<std::pair<CString, std::unique_ptr<CTheme>>> queue;
    return queue;
}

std::vector<ThemeFileBefore>& Written()
{
    static std::vector<ThemeFileBefore> written;
    return written;
}

bool ReadWhole(const CString& path, std::string& bytes)
{
    std::filesystem::path host;
    if (!DevicePath::ToHost(path, host))
        return false;
    std::ifstream in(host, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

void PutBack(const std::vector<ThemeFileBefore>& before)
{
    for (auto it = before.rbegin(); it != before.rend(); ++it)
    {
        // The way back: a file that cannot be put back (the storage is gone) keeps the new
        // classes, and the feature codes' save has failed all the same.
        if (it->existed)
            static_cast<void>(DurableFile::Replace(it->path.GetString(), it->bytes));
        else
            DeleteFile(it->path);
        // Drops the cached classes of the undone write, so that the next classification reads the
        // file again.
        ReadThemes().erase(std::wstring(static_cast<LPCTSTR>(it->path)));
    }
}
} // namespace

// Paths are compared without case: queueing "\A.thm" and then "\a.thm" leaves one entry, under the
// first spelling with the second theme's classes.
void QueueThemeFileForProject(const CString& path, const CTheme& theme)
{
    auto copy = std::make_unique<CTheme>();
    copy->CopyFrom(&theme);
    for (auto& [queued, classes] : Queue())
        if (queued.CompareNoCase(path) == 0)
        {
            classes = std::move(copy);
            return;
        }
    Queue().emplace_back(path, std::move(copy));
}

bool IsThemeFileTaken(const CString& path)
{
    return QueuedThemeFile(path) != nullptr || GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// The queue owns the returned theme; the pointer ends when the path is queued again, the queue is
// written or it is dropped.
const CTheme* QueuedThemeFile(const CString& path)
{
    for (const auto& [queued, classes] : Queue())
        if (queued.CompareNoCase(path) == 0)
            return classes.get();
    return nullptr;
}

bool WriteQueuedThemeFiles(CString& failedPath)
{
    Written().clear();
    std::vector<ThemeFileBefore> before;
    for (const auto& [path, theme] : Queue())
    {
        ThemeFileBefore old;
        old.path = path;
        old.existed = GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
        // The old bytes are read before the write, and a file that exists but cannot be read is
        // not overwritten, since it could not be put back. With A, B and C queued and B failing,
        // only A is in the list and is put back; all three stay queued.
        if ((old.existed && !ReadWhole(path, old.bytes)) || !WriteThemeFileForProject(path, *theme))
        {
            PutBack(before);
            failedPath = path;
            return false;
        }
        before.push_back(std::move(old));
    }
    Queue().clear();
    Written() = std::move(before);
    return true;
}

void RestoreWrittenThemeFiles()
{
    PutBack(Written());
    // Emptied so that a second call does nothing.
    Written().clear();
}

void DropQueuedThemeFiles()
{
    Queue().clear();
    Written().clear();
}

bool WriteThemeFileForProject(const CString& path, const CTheme& theme)
{
    if (!theme.WriteThmFile(path))
        return false;
    auto copy = std::make_unique<CTheme>();
    copy->CopyFrom(&theme);
    // Reached only after the write succeeded; a failed write leaves the cached classes as they
    // were.
    ReadThemes()[std::wstring(static_cast<LPCTSTR>(path))] = std::move(copy);
    return true;
}

bool ReadThemeFileForProject(const CString& path, CThemeSettings& settings)
{
    auto theme = std::make_unique<CTheme>();
    if (!theme->ReadThmFile(path))
        return false;
    // Replaces the cached theme even if the path was read before; a failed read changes neither
    // cache nor settings.
    ReadThemes()[std::wstring(static_cast<LPCTSTR>(path))] = std::move(theme);
    settings.m_strPath = path;
    return true;
}

bool ApplyThemeToFeature(const CThemeSettings& settings, CUdfFeatureRecord* feature)
{
    if (!feature || !settings.m_bEnabled)
        return false;
    const CTheme* file = ThemeOfFile(settings.m_strPath);
    if (!file)
        return false;
    // Works on a copy because other settings may name the same file and share its cached theme.
    // The settings go in after CopyFrom so that they override what the copy brought along.
    CTheme theme;
    theme.CopyFrom(file);
    ThemeFromSettings(settings, theme);
    return theme.ApplyToFeature(feature);
}
