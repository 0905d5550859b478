// A small configuration text file held in memory as named sections of named string values, read
// in one pass and written back whole. Section and key names are compared exactly; sections and
// keys keep their order of creation. Names are found through hash indexes beside the ordered
// lists, so that reading or filling a file costs time linear in its keys.
#pragma once

#include "core/CString.h"

#include <unordered_map>
#include <vector>

class CIniFile
{
public:
    CIniFile(const CString& fileName, bool unicode);
    virtual ~CIniFile();

    // Merges the file into what the object holds; false when it does not exist or cannot be read,
    // also when a read error stopped it part way.
    bool Read();
    // Writes the whole file: into a temporary file beside it, which then replaces the old file in
    // one step, so a failure or crash on the way leaves the old file whole. True when the new file
    // is in place. A file that a read error stopped part way is not written: what the object
    // holds of it is not the whole file.
    [[nodiscard]] bool Write();

    int GetSectionCount() const { return static_cast<int>(m_Sections.size()); }
    CString GetString(const CString& section, const CString& key, const CString& defaultValue) const;
    int GetInt(const CString& section, const CString& key, int defaultValue) const;
    double GetDouble(const CString& section, const CString& key, double defaultValue) const;
    bool SetString(const CString& section, const CString& key, const CString& value, bool create);
    bool SetInt(const CString& section, const CString& key, int value, bool create);
    bool SetDouble(const CString& section, const CString& key, double value, bool create);
    int FindSection(const CString& name) const;
    int FindKey(int section, const CString& key) const;

    // Called by Write when the temporary file is complete, before it replaces the old one; a
    // hook that returns false stops Write there (tests use it to stand for a crash).
    static void SetBeforeReplaceHook(bool (*hook)(const CString& tempPath));

    // keys and values in their order; index maps a key to its place in them.
    struct Section
    {
        std::vector<CString> values;
        std::vector<CString> keys;
        std::unordered_map<CString, int> index;
    };

    CString m_strFileName;
    std::vector<Section> m_Sections;
    std::vector<CString> m_SectionNames;
    bool m_bUnicode;
    bool m_bReadIncomplete = false;

private:
    std::unordered_map<CString, int> m_SectionIndex;
};
