// A feature-code file (.fea): unit names and feature definitions with their attribute definitions
// and modifiers, as comma-separated text lines. The container lives for one load or one save.
#pragma once

#include "core/CString.h"
#include "project/CFeatureType.h"

#include <vector>

class CTextFile;

class CFeatureFile
{
public:
    static constexpr double kVersion = 3.2;

    CFeatureFile() = default;
    virtual ~CFeatureFile();
    CFeatureFile(const CFeatureFile&) = delete;
    CFeatureFile& operator=(const CFeatureFile&) = delete;

    // Replaces the contents with the file's. False for an unreadable or too new file; a malformed
    // part ends the read with a message and keeps what came before it (true).
    bool Read(const CString& path, bool offerProblems);
    // Writes the contents as a version 3.2 file (asks first when replacing another version).
    bool Write(const CString& path);
    // The "$Ver:" value of a file; 0.0 when there is none or the file cannot be read.
    static double GetFileVersion(const CString& path);
    bool CreateDefaultFeatures();
    void Clear();

    bool GetFeatures(CFeatureTypeMap& map) const;
    bool SetFeatures(const CFeatureTypeMap& map);
    bool GetFeatureOrder(std::vector<CString>& order) const;
    bool SetFeatureOrder(const std::vector<CString>& order);
    bool GetUnits(std::vector<CString>& units) const;
    bool SetUnits(const std::vector<CString>& units);

    static CString EscapeCommas(const CString& text);
    static void UnescapeCommas(CString& text);

    const CString& GetProblems() const { return m_strProblems; }
    double GetVersion() const { return m_dVersion; }

    double m_dVersion = 0.0;
    CFeatureTypeMap m_mapFeatures;
    std::vector<CString> m_arrOrder;
    std::vector<CString> m_lstUnits;
    CString m_strProblems;

private:
    enum class LineResult
    {
        Ok,
        Error
    };
    bool ReadFeature(CTextFile& file);
    // One attribute line: a new definition (or none) and a problem message; false on a read error.
    bool ReadAttributeLine(const CString& line, CAttributeDef* current, CAttributeDef*& created,
                           CString& problem);
    void WriteFeature(CTextFile& file, const CFeatureType* type, int number) const;
};
