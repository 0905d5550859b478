// Walks the elements of an open design file one after another, handing out element objects
// (with their components) that the caller deletes.
#pragma once

#include "dgn/DgnTypes.h"

#include <cstdint>

class CDgnFile;
class CDgnElement;

class CDgnElementIterator
{
public:
    explicit CDgnElementIterator(CDgnFile& file);

    // The next element (its components with it), or null where the walk ends: at the end of the
    // design, at the end of the file, or at an element that cannot be read (HowItEnded tells).
    CDgnElement* GetNextElement();
    enum class End
    {
        Design,  // the end-of-design mark
        FileEnd, // the file ends without the mark: cut short
        Damaged, // an element stands there that cannot be read
    };
    End HowItEnded();
    CDgnElement* GetElemAtPos(std::uint32_t pos);
    bool PeekAtNextElement(Elm_hdr& header);
    bool SkipElement(const Elm_hdr& header);
    bool SkipElement();
    double GetFilePosPercentage();
    CDgnFile& GetFile() { return m_File; }
    std::uint32_t GetCurrentPos() const { return m_dwPos; }

private:
    friend class CDgnFile;
    CDgnFile& m_File;
    std::uint32_t m_dwPos;
};
