/*
 * Walks, reads, edits and appends the linkages of a graphic element. CreateLinkage classifies the
 * words at an offset and returns a matching view, and GetNextLinkage calls it again one linkage
 * further on. The views hold no data of their own: reads and writes go to the element's buffer
 * through ByteAt and SetWordAt.
 */
#include "dgn/CDgnLinkage.h"

#include "dgn/CDgnDisplayElement.h"

#include <new>

namespace
{
// Id words that turn a user linkage into a database linkage in CreateLinkage.
bool IsDatabaseId(std::uint16_t id)
{
    return id == 0x1971 || id == 0x3948 || id == 0x5E62 || id == 0x6091;
}

constexpr unsigned kBufferBytes = DGN_MAX_ELEMENT_WORDS * 2;
} // namespace

// Returns a new object that the caller must delete, or null at the end of the element, without
// attribute data, or when the allocation fails.
CDgnLinkage* CDgnLinkage::CreateLinkage(CDgnDisplayElement* element, unsigned short offset)
{
    if (!element || !element->HasAttributeData() || offset >= element->GetSize())
        return nullptr;
    // The linkage header (two words) has to lie inside the element before it can be classified.
    if (offset + 2u > element->GetSize() || offset + 2u > DGN_MAX_ELEMENT_WORDS)
        return nullptr;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(element->GetData() + offset);
    const std::uint8_t flags = bytes[1];
    CDgnLinkage* linkage;
    // Bit 0x10 must be set and the top three bits clear for a user or database linkage; a flag
    // byte of 0x00 or 0x30 gives a DMRS linkage. The low four bits play no part.
    if (!(flags & 0x10) || (flags & 0xE0))
        linkage = new (std::nothrow) CDgnDMRSLinkage;
    else if (IsDatabaseId(static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8))))
        linkage = new (std::nothrow) CDgnDatabaseLinkage;
    else
        linkage = new (std::nothrow) CDgnUserLinkage;
    if (linkage)
        linkage->Init(element, offset);
    return linkage;
}

void CDgnLinkage::Init(CDgnDisplayElement* element, unsigned short offset)
{
    m_pElement = element;
    m_wOffset = offset;
}

unsigned short* CDgnLinkage::GetData() const
{
    return m_pElement ? m_pElement->GetData() + m_wOffset : nullptr;
}

// Sizes and offsets both count words: a user linkage at offset 20 whose first byte is 7 takes 8
// words, so the next one is looked for at 28. The result is a separate object to delete.
CDgnLinkage* CDgnLinkage::GetNextLinkage() const
{
    return CreateLinkage(m_pElement, static_cast<unsigned short>(m_wOffset + GetLinkageSize()));
}

std::uint8_t CDgnLinkage::ByteAt(unsigned byteInLinkage) const
{
    const unsigned at = m_wOffset * 2u + byteInLinkage;
    if (!m_pElement || at >= kBufferBytes)
        return 0;
    return reinterpret_cast<const unsigned char*>(m_pElement->GetData())[at];
}

// The low byte comes first whatever the host's byte order: 0x34 followed by 0x12 gives 0x1234.
std::uint16_t CDgnLinkage::WordAt(unsigned byteInLinkage) const
{
    return static_cast<std::uint16_t>(ByteAt(byteInLinkage) | (ByteAt(byteInLinkage + 1) << 8));
}

void CDgnLinkage::SetWordAt(unsigned byteInLinkage, std::uint16_t value)
{
    const unsigned at = m_wOffset * 2u + byteInLinkage;
    // Both bytes must fit, otherwise nothing is written and the element is not marked modified.
    if (!m_pElement || at + 2 > kBufferBytes)
        return;
    auto* bytes = reinterpret_cast<unsigned char*>(m_pElement->GetData());
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
    m_pElement->SetModified();
}

void CDgnDatabaseLinkage::SetPrimaryID(unsigned short id)
{
    SetWordAt(2, id);
}

void CDgnDatabaseLinkage::SetSecondaryID(unsigned short id)
{
    SetWordAt(4, id);
}

void CDgnDatabaseLinkage::SetEntityNumber(unsigned short entity)
{
    SetWordAt(6, entity);
}

// The key is split low word first: 0x00012345 is held as 0x2345 at byte 8 and 0x0001 at byte 10.
std::uint32_t CDgnDatabaseLinkage::GetMSLinkKey() const
{
    return static_cast<std::uint32_t>(WordAt(8)) | (static_cast<std::uint32_t>(WordAt(10)) << 16);
}

void CDgnDatabaseLinkage::SetMSLinkKey(std::uint32_t key)
{
    SetWordAt(8, static_cast<std::uint16_t>(key & 0xFFFF));
    SetWordAt(10, static_cast<std::uint16_t>(key >> 16));
}

// Deletes the linkages it skips; the one returned belongs to the caller, and null means that no
// database linkage follows.
CDgnDatabaseLinkage* CDgnDatabaseLinkage::GetNextDatabaseLinkage() const
{
    CDgnLinkage* l = GetNextLinkage();
    while (l && !l->IsDatabaseLinkage())
    {
        CDgnLinkage* next = l->GetNextLinkage();
        delete l;
        l = next;
    }
    return static_cast<CDgnDatabaseLinkage*>(l);
}

void CDgnDatabaseLinkage::AddLinkageToElem(CDgnDisplayElement* element, unsigned short primaryId,
                                           unsigned short secondaryId, unsigned short entityNumber,
                                           std::uint32_t msLinkKey)
{
    if (!element)
        return;
    unsigned short words[8] = {};
    auto* bytes = reinterpret_cast<unsigned char*>(words);
    // The first byte counts the words after the first, so 7 describes all eight words and matches
    // what GetLinkageSize computes.
    bytes[0] = 7;
    // This flag byte makes CreateLinkage read the record as a user linkage; it comes back as a
    // database linkage only if primaryId is one of the ids in IsDatabaseId.
    bytes[1] = 0x10;
    const std::uint16_t values[3] = {primaryId, secondaryId, entityNumber};
    for (int i = 0; i < 3; ++i)
    {
        bytes[2 + 2 * i] = static_cast<unsigned char>(values[i] & 0xFF);
        bytes[3 + 2 * i] = static_cast<unsigned char>(values[i] >> 8);
    }
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<unsigned char>((msLinkKey >> (8 * i)) & 0xFF);
    element->AddLinkage(words, bytes[0] + 1u);
}
