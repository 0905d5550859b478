#include "dgn/CDgnElementIterator.h"

#include "dgn/CDgnElement.h"
#include "dgn/CDgnFile.h"
#include "dgn/DgnCodec.h"

namespace
{
// Where an element read from the file ends: after its own words or after its last component,
// whichever lies further. Components that follow deleted elements lie further on than the sum of
// their sizes says.
std::uint64_t EndOfElement(const CDgnElement* e)
{
    std::uint64_t end = static_cast<std::uint64_t>(e->GetFilePos()) + e->GetSize();
    const unsigned n = e->GetNumSubElems();
    if (n > 0)
    {
        const std::uint64_t last = EndOfElement(e->GetSubElem(n - 1));
        if (last > end)
            end = last;
    }
    return end;
}
} // namespace

CDgnElementIterator::CDgnElementIterator(CDgnFile& file) : m_File(file), m_dwPos(0) {}

CDgnElement* CDgnElementIterator::GetNextElement()
{
    for (;;)
    {
        CDgnElement* e = CDgnElement::CreateFromFile(m_File, m_dwPos, true);
        if (e)
        {
            std::uint64_t next = static_cast<std::uint64_t>(e->GetFilePos()) + e->FullSize32();
            const std::uint64_t end = EndOfElement(e);
            if (end > next)
                next = end;
            m_dwPos = next >= DGN_APPEND_POS ? DGN_APPEND_POS - 1 : static_cast<std::uint32_t>(next);
            return e;
        }
        // An element longer than the 768 words an element object holds is passed over; any
        // other failure (end of design, end of file, an element shorter than its own header)
        // ends the walk.
        Elm_hdr header;
        std::uint32_t pos = m_dwPos;
        if (!m_File.ReadNextElementHeader(pos, header))
            return nullptr;
        if (header.words <= DGN_MAX_ELEMENT_WORDS - 2)
            return nullptr;
        m_dwPos = pos;
        if (!SkipElement(header))
            return nullptr;
    }
}

CDgnElementIterator::End CDgnElementIterator::HowItEnded()
{
    // Deleted elements are passed over as the walk passes over them.
    std::uint32_t pos = m_dwPos;
    for (int guard = 0; guard < 1000000; ++guard)
    {
        unsigned char word[2];
        if (pos == DGN_APPEND_POS || !m_File.ReadDataFromFile(pos, word, 1))
            return End::FileEnd;
        const unsigned w0 = word[0] | (word[1] << 8);
        if (w0 == 0xFFFF)
            return End::Design;
        unsigned char wtf[2];
        if (!(w0 & 0x8000))
        {
            // An element whose length runs past the end of the file was cut short with it.
            if (!m_File.ReadDataFromFile(pos + 1, wtf, 1) ||
                static_cast<std::uint64_t>(pos) + (wtf[0] | (wtf[1] << 8)) + 2 > m_File.GetFileSize())
                return End::FileEnd;
            return End::Damaged;
        }
        if (!m_File.ReadDataFromFile(pos + 1, wtf, 1))
            return End::FileEnd;
        const std::uint64_t next = static_cast<std::uint64_t>(pos) + (wtf[0] | (wtf[1] << 8)) + 2;
        if (next >= DGN_APPEND_POS)
            return End::Damaged;
        pos = static_cast<std::uint32_t>(next);
    }
    return End::Damaged;
}

CDgnElement* CDgnElementIterator::GetElemAtPos(std::uint32_t pos)
{
    m_dwPos = pos;
    return GetNextElement();
}

bool CDgnElementIterator::PeekAtNextElement(Elm_hdr& header)
{
    return m_File.ReadNextElementHeader(m_dwPos, header);
}

bool CDgnElementIterator::SkipElement(const Elm_hdr& header)
{
    const unsigned type = header.type & 0x7F;
    std::uint64_t next;
    if (CDgnElement::IsComplexHeader(static_cast<unsigned short>(type)))
    {
        unsigned char raw[4];
        if (type == 24 || type == 27)
        {
            if (!m_File.ReadDataFromFile(m_dwPos + 18, raw, 2))
                return false;
            next = static_cast<std::uint64_t>(m_dwPos) + DgnGetLong(DgnLoadRaw32(raw)) + 20;
        }
        else
        {
            if (!m_File.ReadDataFromFile(m_dwPos + 18, raw, 1))
                return false;
            next = static_cast<std::uint64_t>(m_dwPos) + (raw[0] | (raw[1] << 8)) + 19;
        }
    }
    else
        next = static_cast<std::uint64_t>(m_dwPos) + header.words + 2;
    // Positions stay below the append marker: a complex length running past every possible word
    // position cannot wrap the walk back to the start.
    if (next >= DGN_APPEND_POS)
        return false;
    m_dwPos = static_cast<std::uint32_t>(next);
    return true;
}

bool CDgnElementIterator::SkipElement()
{
    Elm_hdr header;
    if (!PeekAtNextElement(header))
        return false;
    return SkipElement(header);
}

double CDgnElementIterator::GetFilePosPercentage()
{
    if (m_File.GetFileSize() == 0)
        return 1.0;
    return static_cast<double>(m_File.GetFilePos()) / static_cast<double>(m_File.GetFileSize());
}
