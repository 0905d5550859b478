// The latest proprietary NMEA sentence ($Paaa,...) of each three-letter mnemonic, as the
// receiver passed it on, with the seconds at which it came. Attributes configured for embedded
// NMEA data take one field of their mnemonic's sentence; their data-handling rule says whether
// the stored sentence is recent enough.
#pragma once

#include "core/CString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CAttributeDef;
class CFeatureType;
class CUdfAttributeRecord;
class CUdfFeatureRecord;

struct CEmbeddedNmeaEntry
{
    std::uint32_t m_nTime = 0;
    CString m_strBody; // from the delimiter after the mnemonic on, without a checksum
};

class CEmbeddedNmeaStore
{
public:
    CEmbeddedNmeaStore();
    ~CEmbeddedNmeaStore();
    CEmbeddedNmeaStore(const CEmbeddedNmeaStore&) = delete;
    CEmbeddedNmeaStore& operator=(const CEmbeddedNmeaStore&) = delete;

    void RemoveAllEntries();
    // Stores the sentence under its mnemonic (the three characters after "$P"), replacing an
    // older one. A "*hh" checksum is checked and removed; false for a sentence without mnemonic
    // or body, or with a wrong checksum.
    bool AddSentence(const CString& text, std::uint32_t time);
    const CEmbeddedNmeaEntry* FindEntry(const CString& mnemonic) const;
    int GetCount() const { return static_cast<int>(m_Entries.size()); }

    // The field after the n-th delimiter (n from 1; 0 is the text before the first delimiter).
    static CString GetFieldText(const CString& body, const CString& delimiter, int n);
    static double GetFieldNumber(const CString& body, const CString& delimiter, int n);

    bool FillAttributeValue(CUdfAttributeRecord* record, const CAttributeDef* definition) const;
    bool FillFeatureValues(CUdfFeatureRecord* feature) const;
    bool IsAttributeDataCurrent(const CAttributeDef* definition, std::uint32_t reference,
                                bool interval) const;
    bool AreFeatureDataCurrent(const CFeatureType* type, std::uint32_t reference, bool interval) const;
    bool AreLoggedFeatureDataCurrent(const CUdfFeatureRecord* feature, std::uint32_t reference,
                                     bool interval) const;

    // The clock of the age rules (seconds); tests replace it.
    std::function<std::uint32_t()> m_Clock;
    // The feature type of a logged feature (default: the application's library, by name, when the
    // feature still fits it).
    static CFeatureType* FeatureTypeOf(const CUdfFeatureRecord* feature);

private:
    std::map<std::wstring, CEmbeddedNmeaEntry*> m_Entries;
};
