/*
 * Parses a text file into ordered sections and keys, answers lookups from memory and writes the
 * whole content back. Read feeds its lines through SetString, the one place where entries are
 * created, and the number functions convert to and from the same strings. Changes stay in memory
 * until Write is called, and Write refuses once a read has broken off part way.
 */
#include "foundation/CIniFile.h"

#include "core/CFile.h"
#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "foundation/CTokenizer.h"
#include "foundation/NumberHelpers.h"
#include "geometry/CTextFile.h"

#include <filesystem>
#include <system_error>

namespace
{
// Shared by all objects of the class; null means that Write goes straight on to the replacement.
bool (*g_beforeReplace)(const CString&) = nullptr;
}

void CIniFile::SetBeforeReplaceHook(bool (*hook)(const CString& tempPath))
{
    g_beforeReplace = hook;
}

CIniFile::CIniFile(const CString& fileName, bool unicode) : m_strFileName(fileName), m_bUnicode(unicode) {}

CIniFile::~CIniFile() = default;

bool CIniFile::Read()
{
    CFileStatus status;
    // A missing file does not set m_bReadIncomplete, so Write can still create it.
    if (!CFile::GetStatus(m_strFileName, status))
        return false;
    CTextFile file(FALSE, FALSE);
    if (!file.Open(m_strFileName, 0x4000, nullptr))
        return false;
    CString section;
    CString line;
    while (file.ReadString(line))
    {
        if (line.IsEmpty())
            continue;
        if (line[0] == L'[' && line[line.GetLength() - 1] == L']' && line.GetLength() >= 2)
        {
            section = line.Mid(1, line.GetLength() - 2);
            continue;
        }
        // The first equals sign splits the line, so "a=b=c" gives key "a" and value "b=c". Spaces
        // are kept as part of both.
        const int eq = line.Find(L'=');
        if (eq < 0)
            continue; // no key: dropped
        // Keys ahead of the first section header have an empty section name and are refused by
        // SetString. A repeated key keeps its first place and takes the last value.
        SetString(section, line.Left(eq), line.Mid(eq + 1), true);
    }
    // The loop also ends at a read error, so this tells a broken read from the end of the file.
    // The entries read so far stay in memory, but the flag blocks Write.
    if (file.HasReadError())
    {
        m_bReadIncomplete = true;
        file.Abort();
        return false;
    }
    file.Close();
    return true;
}

bool CIniFile::Write()
{
    if (m_bReadIncomplete)
        return false;
    const CString tempPath = m_strFileName + L".~tmp";
    {
        CTextFile file(m_bUnicode ? TRUE : FALSE, FALSE);
        if (!file.Open(tempPath, 0x1001, nullptr))
            return false;
        try
        {
            for (size_t s = 0; s < m_Sections.size(); ++s)
            {
                const Section& sec = m_Sections[s];
                if (sec.keys.empty())
                    continue;
                file.WriteString(L"[" + m_SectionNames[s] + L"]");
                for (size_t k = 0; k < sec.keys.size(); ++k)
                    file.WriteString(sec.keys[k] + L"=" + sec.values[k]);
                file.WriteString(L"");
            }
            // Flushed and closed inside the try, so that an error in writing the last buffered
            // data still counts as a failure and the old file is not replaced.
            file.Flush();
            file.Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
            file.Abort();
            DeleteFileW(tempPath);
            return false;
        }
    }
    if (g_beforeReplace && !g_beforeReplace(tempPath))
        return false;
    // Synced, renamed over the old file and the folder synced: after a power cut the file is
    // either the old one or the new one, whole.
    return DurableFile::Commit(tempPath, m_strFileName);
}

int CIniFile::FindSection(const CString& name) const
{
    const auto found = m_SectionIndex.find(name);
    return found == m_SectionIndex.end() ? -1 : found->second;
}

int CIniFile::FindKey(int section, const CString& key) const
{
    // Takes the -1 of a failed FindSection as well, so callers can pass its result on unchecked.
    if (section < 0 || section >= static_cast<int>(m_Sections.size()))
        return -1;
    const Section& s = m_Sections[static_cast<size_t>(section)];
    const auto found = s.index.find(key);
    return found == s.index.end() ? -1 : found->second;
}

CString CIniFile::GetString(const CString& section, const CString& key, const CString& defaultValue) const
{
    const int s = FindSection(section);
    const int k = FindKey(s, key);
    if (k < 0)
        return defaultValue;
    return m_Sections[static_cast<size_t>(s)].values[static_cast<size_t>(k)];
}

int CIniFile::GetInt(const CString& section, const CString& key, int defaultValue) const
{
    const CString text = GetString(section, key, CString());
    int value = 0;
    return GetLeadingInt(text, value) ? value : defaultValue;
}

double CIniFile::GetDouble(const CString& section, const CString& key, double defaultValue) const
{
    const CString text = GetString(section, key, CString());
    double value = 0.0;
    int left = 0;
    return ParseDouble(text, value, left) ? value : defaultValue;
}

// With create false only an existing key is changed; a missing section or key gives false and adds
// nothing.
bool CIniFile::SetString(const CString& section, const CString& key, const CString& value, bool create)
{
    if (section.IsEmpty() || key.IsEmpty())
        return false;
    int s = FindSection(section);
    if (s < 0)
    {
        if (!create)
            return false;
        // The size before the append is the new index: with two sections present the third gets 2.
        // List, names and index must grow together, or lookups would reach the wrong section.
        s = static_cast<int>(m_Sections.size());
        m_Sections.emplace_back();
        m_SectionNames.push_back(section);
        m_SectionIndex.emplace(section, s);
    }
    // Taken only after a possible append, which can move the sections in memory and leave an
    // earlier reference dangling.
    Section& sec = m_Sections[static_cast<size_t>(s)];
    int k = FindKey(s, key);
    if (k < 0)
    {
        if (!create)
            return false;
        k = static_cast<int>(sec.keys.size());
        sec.keys.push_back(key);
        sec.values.emplace_back();
        sec.index.emplace(key, k);
    }
    sec.values[static_cast<size_t>(k)] = value;
    return true;
}

bool CIniFile::SetInt(const CString& section, const CString& key, int value, bool create)
{
    CString text;
    text.Format(L"%d", value);
    return SetString(section, key, text, create);
}

bool CIniFile::SetDouble(const CString& section, const CString& key, double value, bool create)
{
    CString text;
    // Ten significant digits with trailing zeros kept: 2.5 is stored as 2.500000000 and 1e12 as
    // 1.000000000E+12. Digits beyond the tenth are rounded away.
    text.Format(L"%#.10G", value);
    return SetString(section, key, text, create);
}
