/*
 * Keeps one entry per three-character mnemonic and turns its fields into attribute values.
 * AddSentence checks and splits an incoming sentence, so later readers work only on the stored
 * body and its arrival time. The Fill methods look up an attribute's mnemonic, cut one field out
 * of the body and write it to the record. The Current methods judge the same entry by its time.
 * Both feature-level paths go attribute by attribute and give up at the first one that fails.
 */
#include "attributes/CEmbeddedNmeaStore.h"

#include "foundation/NumberHelpers.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "project/CUdfFeatureRecord.h"
#include "project/ProjectApp.h"

#include <ctime>

namespace
{
// Gives -1 for a character that is no hex digit, which AddSentence takes as a failed checksum.
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}
} // namespace

CEmbeddedNmeaStore::CEmbeddedNmeaStore()
    : m_Clock([] { return static_cast<std::uint32_t>(std::time(nullptr)); })
{
}

CEmbeddedNmeaStore::~CEmbeddedNmeaStore()
{
    RemoveAllEntries();
}

// The map owns its entries through raw pointers, so a pointer obtained from FindEntry must not be
// used after this call.
void CEmbeddedNmeaStore::RemoveAllEntries()
{
    for (auto& e : m_Entries)
        delete e.second;
    m_Entries.clear();
}

bool CEmbeddedNmeaStore::AddSentence(const CString& input, std::uint32_t time)
{
    CString text = input;
    // Line ends that came with the sentence are not part of it.
    text.TrimRight(L"\r\n");
    if (text.GetLength() < 3)
        return false;
    // A checksum "*hh" at the end covers the characters between '$' and '*'.
    const int star = text.ReverseFind(L'*');
    // Only a star with exactly two characters after it introduces a checksum; any other star stays
    // in the body.
    if (star >= 0 && star == text.GetLength() - 3)
    {
        const int hi = HexDigit(text[star + 1]), lo = HexDigit(text[star + 2]);
        if (hi < 0 || lo < 0)
            return false;
        unsigned sum = 0;
        // The sum is the XOR of the low bytes up to the star, leaving out a leading '$'.
        for (int i = text[0] == L'$' ? 1 : 0; i < star; ++i)
            sum ^= static_cast<unsigned>(text[i]) & 0xFF;
        if (sum != static_cast<unsigned>(hi * 16 + lo))
            return false;
        text = text.Left(star);
    }
    // For "$PABC,12.5,M" the mnemonic is "ABC" and the body ",12.5,M". The body keeps its leading
    // delimiter, which is why the first data field is number 1, not 0.
    const CString mnemonic = text.Mid(2, 3);
    if (mnemonic.IsEmpty())
        return false;
    const CString body = text.Mid(5);
    if (body.IsEmpty())
        return false;
    auto it = m_Entries.find(mnemonic.Str());
    if (it != m_Entries.end())
    {
        // The entry is overwritten in place, so a pointer from an earlier FindEntry now shows the
        // new sentence.
        it->second->m_strBody = body;
        it->second->m_nTime = time;
        return true;
    }
    auto* entry = new CEmbeddedNmeaEntry;
    entry->m_strBody = body;
    entry->m_nTime = time;
    m_Entries.emplace(mnemonic.Str(), entry);
    return true;
}

const CEmbeddedNmeaEntry* CEmbeddedNmeaStore::FindEntry(const CString& mnemonic) const
{
    const auto it = m_Entries.find(mnemonic.Str());
    return it == m_Entries.end() ? nullptr : it->second;
}

// With body ",12.5,M" and delimiter ",", field 1 starts at 1 and ends before the delimiter at 5,
// giving "12.5"; field 2 has no delimiter after it and runs to the end, "M". Field 3 does not
// exist and gives an empty text, as does a negative number.
CString CEmbeddedNmeaStore::GetFieldText(const CString& body, const CString& delimiter, int n)
{
    if (n < 0 || delimiter.IsEmpty())
        return CString();
    int p = 0;
    for (int i = 0; i < n; ++i)
    {
        const int q = body.Find(delimiter, p);
        if (q < 0)
            return CString();
        p = q + 1;
    }
    const int q = body.Find(delimiter, p);
    return q < 0 ? body.Mid(p) : body.Mid(p, q - p);
}

double CEmbeddedNmeaStore::GetFieldNumber(const CString& body, const CString& delimiter, int n)
{
    double value = 0.0;
    int left = 0;
    if (!ParseDouble(GetFieldText(body, delimiter, n), value, left))
        return 0.0;
    return value;
}

// The record and definition names must match exactly, case included. A missing field still counts
// as filled: the text becomes empty.
bool CEmbeddedNmeaStore::FillAttributeValue(CUdfAttributeRecord* record,
                                            const CAttributeDef* definition) const
{
    if (!record || !definition || record->m_strName.Compare(definition->m_strName) != 0 ||
        !definition->m_bNmeaEnabled)
        return false;
    const CEmbeddedNmeaEntry* entry = FindEntry(definition->m_strNmeaMnemonic);
    if (!entry)
        return false;
    if (definition->m_nKind == ATTR_KIND_TEXT)
    {
        record->m_strValue =
            GetFieldText(entry->m_strBody, definition->m_strNmeaDelimiter, definition->m_nNmeaField);
        return true;
    }
    if (definition->m_nKind == ATTR_KIND_NUMBER)
    {
        record->m_dValue =
            GetFieldNumber(entry->m_strBody, definition->m_strNmeaDelimiter, definition->m_nNmeaField);
        return true;
    }
    return false;
}

// The result points to the library's own feature type, so callers must not delete it.
CFeatureType* CEmbeddedNmeaStore::FeatureTypeOf(const CUdfFeatureRecord* feature)
{
    if (!feature)
        return nullptr;
    CFeatureType* type = nullptr;
    if (!GetProjectApp().m_Features.Lookup(feature->m_strName, type) || !type)
        return nullptr;
    return type->IsCompatibleWith(feature) ? type : nullptr;
}

// Every attribute needs a record, even one without NMEA data. Values written before a failure stay
// in the feature, so false can mean partly filled.
bool CEmbeddedNmeaStore::FillFeatureValues(CUdfFeatureRecord* feature) const
{
    const CFeatureType* type = FeatureTypeOf(feature);
    if (!type)
        return false;
    for (const CAttributeDef* def : type->m_Attributes)
    {
        if (!def)
            return false;
        CUdfAttributeRecord* record = feature->FindAttribute(def->m_strName);
        if (!record)
            return false;
        if (!def->m_bNmeaEnabled)
            continue;
        if (!FillAttributeValue(record, def))
            return false;
    }
    return true;
}

bool CEmbeddedNmeaStore::IsAttributeDataCurrent(const CAttributeDef* definition, std::uint32_t reference,
                                                bool interval) const
{
    if (!definition || !definition->m_bNmeaEnabled)
        return true;
    const CEmbeddedNmeaEntry* entry = FindEntry(definition->m_strNmeaMnemonic);
    int mode = definition->m_nNmeaHandling;
    // Interval logging replaces the "newer than the reference" rule by the age rule.
    if (mode == 1 && interval)
        mode = 2;
    switch (mode)
    {
    case 0:
        return entry != nullptr;
    case 1:
        return entry && entry->m_nTime > reference;
    case 2:
        // With the clock at 1000 and 10 seconds allowed, an entry from 990 still passes and one
        // from 989 does not.
        return entry && m_Clock() - static_cast<std::uint32_t>(definition->m_nNmeaSeconds) <= entry->m_nTime;
    default:
        return true;
    }
}

// A type without attributes passes; a null type does not, so a logged feature that no longer fits
// its type counts as not current.
bool CEmbeddedNmeaStore::AreFeatureDataCurrent(const CFeatureType* type, std::uint32_t reference,
                                               bool interval) const
{
    if (!type)
        return false;
    for (const CAttributeDef* def : type->m_Attributes)
        if (!def || !IsAttributeDataCurrent(def, reference, interval))
            return false;
    return true;
}

bool CEmbeddedNmeaStore::AreLoggedFeatureDataCurrent(const CUdfFeatureRecord* feature,
                                                     std::uint32_t reference, bool interval) const
{
    return AreFeatureDataCurrent(FeatureTypeOf(feature), reference, interval);
}
