// Attribute linkages: light views of the tagged records at the end of a graphic element, each
// naming its element and a word offset into the element's words. Linkage objects belong to the
// caller and stay valid until the element's words move.
#pragma once

#include "dgn/DgnTypes.h"

#include <cstdint>

class CDgnDisplayElement;

class CDgnLinkage
{
public:
    CDgnLinkage() : m_wOffset(0), m_pElement(nullptr) {}
    CDgnLinkage(const CDgnLinkage&) = default;
    CDgnLinkage& operator=(const CDgnLinkage&) = default;

    virtual bool IsUserLinkage() const { return false; }
    virtual bool IsDatabaseLinkage() const { return false; }
    virtual bool IsDMRSLinkage() const { return false; }
    virtual unsigned short GetLinkageSize() const = 0;
    // Callers delete linkage objects through CDgnLinkage pointers.
    virtual ~CDgnLinkage() = default;

    static CDgnLinkage* CreateLinkage(CDgnDisplayElement* element, unsigned short offset);
    void Init(CDgnDisplayElement* element, unsigned short offset);
    unsigned short GetOffset() const { return m_wOffset; }
    unsigned short* GetData() const;
    Linkage_hdr* GetHeader() const { return reinterpret_cast<Linkage_hdr*>(GetData()); }
    CDgnLinkage* GetNextLinkage() const;
    CDgnDisplayElement* GetElement() const { return m_pElement; }

protected:
    // Bounds-checked access to the linkage's bytes inside the element buffer.
    std::uint8_t ByteAt(unsigned byteInLinkage) const;
    std::uint16_t WordAt(unsigned byteInLinkage) const;
    void SetWordAt(unsigned byteInLinkage, std::uint16_t value);

    unsigned short m_wOffset;
    CDgnDisplayElement* m_pElement;
};

class CDgnUserLinkage : public CDgnLinkage
{
public:
    bool IsUserLinkage() const override { return true; }
    unsigned short GetLinkageSize() const override
    {
        return static_cast<unsigned short>(GetWordsToFollow() + 1);
    }
    unsigned short GetID() const { return WordAt(2); }
    unsigned char GetWordsToFollow() const { return ByteAt(0); }
};

class CDgnDatabaseLinkage : public CDgnUserLinkage
{
public:
    bool IsDatabaseLinkage() const override { return true; }

    unsigned short GetPrimaryID() const { return WordAt(2); }
    void SetPrimaryID(unsigned short id);
    unsigned short GetSecondaryID() const { return WordAt(4); }
    void SetSecondaryID(unsigned short id);
    unsigned short GetEntityNumber() const { return WordAt(6); }
    void SetEntityNumber(unsigned short entity);
    std::uint32_t GetMSLinkKey() const;
    void SetMSLinkKey(std::uint32_t key);
    CDgnDatabaseLinkage* GetNextDatabaseLinkage() const;

    static void AddLinkageToElem(CDgnDisplayElement* element, unsigned short primaryId,
                                 unsigned short secondaryId, unsigned short entityNumber,
                                 std::uint32_t msLinkKey);
};

class CDgnDMRSLinkage : public CDgnLinkage
{
public:
    bool IsDMRSLinkage() const override { return true; }
    unsigned short GetLinkageSize() const override { return 4; }
};
