#include "basemap/CDgnBasemapFile.h"

#include "basemap/CBasemapElement.h"

#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnElement.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/DgnMessage.h"

#include <memory>

namespace
{
// Colour numbers 0 to 8; 9 to 255 take the last of them, for a file without a colour table.
const uint32_t kDefaultColours[9] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF,
                                     0xFF00FF, 0x0080FF, 0xFFFF00, 0x808080};
} // namespace

CDgnBasemapFile::CDgnBasemapFile()
{
    for (int i = 0; i < 256; ++i)
        m_colorTable[i] = kDefaultColours[i < 9 ? i : 8];
}

CDgnBasemapFile::~CDgnBasemapFile()
{
    Close();
}

bool CDgnBasemapFile::Open(const CString& path)
{
    SetReadError(CString());
    if (path.IsEmpty())
        return false;
    m_strPath = path;
    DgnTakeLastMessage();
    if (!m_dgnFile.OpenFile(path, false))
    {
        // The library's own words ("Unable to open file") are the layer's reason, shown with the
        // file's name.
        SetReadError(DgnTakeLastMessage());
        return false;
    }
    if (m_dgnFile.Is3D())
    {
        Close();
        // The layer that opens the file tells the user, with the file's name.
        SetReadError(L"It is a three-dimensional design file; only two-dimensional DGN files can be "
                     L"loaded as basemap layers.");
        return false;
    }
    // The file's colour table, read with the file, colours every element, also those stored
    // ahead of it; without one the default colours are used.
    for (int i = 0; i < 256; ++i)
        m_colorTable[i] = kDefaultColours[i < 9 ? i : 8];
    if (CDgnColorTable* colours = m_dgnFile.GetColorTable())
        for (unsigned i = 0; i < 256; ++i)
            m_colorTable[i] = colours->GetRGB(i);
    m_fileSize = m_dgnFile.GetFileSize();
    // The extents grow from the elements as they are read. The design range of the file's header
    // is not taken: programs leave it stale or far wider than the drawing, and the layer's
    // extents (Zoom to All) would follow it.
    m_extents.Reset();
    auto* table = new CDgnAttrTable;
    table->m_strPath = path;
    SetAttrTable(table);
    delete m_pIterator;
    m_pIterator = m_dgnFile.AllocateElementIterator();
    m_nDelivered = 0;
    return true;
}

bool CDgnBasemapFile::Close()
{
    delete m_pIterator;
    m_pIterator = nullptr;
    return m_dgnFile.CloseFile();
}

CBoundingBox& CDgnBasemapFile::GetExtents(CBoundingBox& box)
{
    box = m_extents;
    return box;
}

int CDgnBasemapFile::GetProgress()
{
    if (m_fileSize == 0)
        return 0;
    return static_cast<int>(
        static_cast<uint32_t>(static_cast<uint64_t>(m_dgnFile.GetFilePos()) * 100u / m_fileSize));
}

CBasemapElement* CDgnBasemapFile::ReadNextElement()
{
    if (!m_pIterator)
        return nullptr;
    for (;;)
    {
        std::unique_ptr<CDgnElement> element(m_pIterator->GetNextElement());
        if (!element)
        {
            // Neither a design-file control block nor any element: the file is no design file
            // (or is empty). It is refused with a reason instead of showing as an empty layer.
            if (m_nDelivered == 0 && !m_dgnFile.GetFileDesign() && GetReadError().IsEmpty())
            {
                SetReadError(L"It is not a design file, or it is damaged: no element could be read.");
                return BasemapEndMarker();
            }
            const std::uint32_t at = m_pIterator->GetCurrentPos();
            switch (m_pIterator->HowItEnded())
            {
            case CDgnElementIterator::End::Design:
                break;
            case CDgnElementIterator::End::FileEnd:
            {
                // A design ends with its end-of-design mark: without it the file was cut short,
                // and what is missing cannot be told.
                CString text;
                text.Format(L"The file ends at byte %u without the end-of-design mark: it is cut short.",
                            2 * at);
                SetReadError(text);
                break;
            }
            case CDgnElementIterator::End::Damaged:
            {
                // An element that cannot be read is passed over where its header gives its
                // length, and the elements after it are read.
                CString text;
                text.Format(L"The element at byte %u could not be read", 2 * at);
                if (m_pIterator->SkipElement() && m_pIterator->GetCurrentPos() > at)
                {
                    AddLoadNote(text + L" and was passed over.");
                    continue;
                }
                SetReadError(text + L": nothing after it could be read.");
                break;
            }
            }
            return BasemapEndMarker();
        }
        if (CBasemapElement* made = ConvertElement(element.get()))
        {
            ++m_nDelivered;
            return made;
        }
    }
}
