#include "dgn/CDgnElement.h"

#include "dgn/CDgnArc2d.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnBSplineKnot.h"
#include "dgn/CDgnBSplinePole.h"
#include "dgn/CDgnBSplineWeight.h"
#include "dgn/CDgnCell2d.h"
#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnEllipse2d.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnFileDesign2d.h"
#include "dgn/CDgnLibraryCell2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnMSNames.h"
#include "dgn/CDgnText2d.h"
#include "dgn/CDgnTextNode2d.h"
#include "dgn/DgnCodec.h"

#include <limits>
#include <cstring>
#include <new>

namespace
{
// (value + origin) x scale truncated toward zero to a signed 32-bit integer, clamped at the ends
// of the range so that out-of-range positions never reach undefined conversions.
std::int32_t ToUor(double value, double origin, double scale)
{
    return DgnTruncToInt32((value + origin) * scale);
}

bool Uses32BitComplexLength(unsigned type)
{
    return type == 24 || type == 27;
}
} // namespace

namespace
{
// Freed elements' blocks, kept per thread by size in steps of 16 bytes, a few of each size. Under
// the address sanitizer every element gets fresh memory, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
constexpr std::size_t kStep = 16;
constexpr std::size_t kSizes = 256; // blocks up to 4 KB
constexpr unsigned kKeptPerSize = 16;

struct FreeBlock
{
    FreeBlock* next;
};

// Trivially destructible, so that it stays usable while the thread's other objects are destroyed;
// "closed" turns keeping off once the blocks were given back.
struct KeptBlocks
{
    FreeBlock* head[kSizes];
    unsigned count[kSizes];
    bool closed;
};
// The library is loaded with the program, so its few thread variables sit in the static block.
[[gnu::tls_model("initial-exec")]] thread_local KeptBlocks t_kept;

struct KeptBlocksRelease
{
    ~KeptBlocksRelease()
    {
        t_kept.closed = true;
        for (std::size_t i = 0; i < kSizes; ++i)
            while (FreeBlock* b = t_kept.head[i])
            {
                t_kept.head[i] = b->next;
                ::operator delete(b);
            }
    }
};
thread_local KeptBlocksRelease t_keptRelease;

// Set while CreateFromFile makes an element that InitFromFile fills next.
[[gnu::tls_model("initial-exec")]] thread_local bool t_madeForRead = false;
struct MadeForRead
{
    MadeForRead() { t_madeForRead = true; }
    ~MadeForRead() { t_madeForRead = false; }
};
} // namespace

void* CDgnElement::operator new(std::size_t size)
{
    const std::size_t c = (size + kStep - 1) / kStep;
    if (!kKeepBlocks || c >= kSizes)
        return ::operator new(size);
    if (FreeBlock* b = t_kept.head[c])
    {
        t_kept.head[c] = b->next;
        --t_kept.count[c];
        return b;
    }
    return ::operator new(c * kStep);
}

void* CDgnElement::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Only called when a constructor throws after the nothrow form; the block goes straight back.
void CDgnElement::operator delete(void* p, const std::nothrow_t&) noexcept
{
    ::operator delete(p);
}

void CDgnElement::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    const std::size_t c = (size + kStep - 1) / kStep;
    if (!kKeepBlocks || c >= kSizes || t_kept.closed || t_kept.count[c] >= kKeptPerSize)
    {
        ::operator delete(p);
        return;
    }
    if (t_kept.count[c] == 0)
        (void)&t_keptRelease; // gives the kept blocks back when the thread ends
    auto* b = static_cast<FreeBlock*>(p);
    b->next = t_kept.head[c];
    t_kept.head[c] = b;
    ++t_kept.count[c];
}

CDgnElement::CDgnElement(CDgnFile& file, unsigned type, unsigned sizeInBytes)
    : m_File(file), m_dwFilePos(DGN_APPEND_POS), m_bResized(false), m_bAddSubElemsToDrawing(false),
      m_bModified(false)
{
    // An element made to be read from the file gets every word from InitFromFile (the stored
    // words, zeros after them), so its buffer is not cleared twice.
    if (!t_madeForRead)
        std::memset(m_wBuffer, 0, sizeof m_wBuffer);
    m_SubElements.SetSize(0, 10);
    const unsigned words = (sizeInBytes + 1) / 2;
    m_wBuffer[1] = static_cast<std::uint16_t>(words - 2);
    m_wBuffer[0] = static_cast<std::uint16_t>((type & 0x7F) << 8);
    if (IsComplexHeader(static_cast<unsigned short>(type)))
        SetComplexWTF(words - (Uses32BitComplexLength(type) ? 20u : 19u));
}

CDgnElement::~CDgnElement()
{
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        delete m_SubElements[i];
    m_SubElements.RemoveAll();
}

bool CDgnElement::IsClassTypeOf(DGN_ELEMCLASSTYPE type)
{
    return type == DGN_ELEMCLASS_ELEMENT;
}

bool CDgnElement::IsComplexHeader(unsigned short type)
{
    switch (type)
    {
    case 1:
    case 2:
    case 7:
    case 12:
    case 14:
    case 18:
    case 19:
    case 24:
    case 27:
    case 34:
        return true;
    default:
        return false;
    }
}

CDgnElement* CDgnElement::CreateElement(CDgnFile& file, unsigned type, unsigned level)
{
    switch (type)
    {
    case 1:
        return new (std::nothrow) CDgnLibraryCell2d(file);
    case 2:
        return new (std::nothrow) CDgnCell2d(file);
    case 3:
        return new (std::nothrow) CDgnLine2d(file);
    case 4:
    case 6:
    case 11:
        return new (std::nothrow) CDgnLineString2d(file, type);
    case 5:
        if (level == 1)
            return new (std::nothrow) CDgnColorTable(file);
        break;
    case 7:
        return new (std::nothrow) CDgnTextNode2d(file);
    case 9:
        return new (std::nothrow) CDgnFileDesign2d(file);
    case 12:
        return new (std::nothrow) CDgnComplexString2d(file, true);
    case 14:
        return new (std::nothrow) CDgnComplexString2d(file, false);
    case 15:
        return new (std::nothrow) CDgnEllipse2d(file);
    case 16:
        return new (std::nothrow) CDgnArc2d(file);
    case 17:
        return new (std::nothrow) CDgnText2d(file);
    case 21:
        return new (std::nothrow) CDgnBSplinePole(file, type);
    case 26:
        return new (std::nothrow) CDgnBSplineKnot(file, type);
    case 27:
        return new (std::nothrow) CDgnBSplineCurve(file, type);
    case 28:
        return new (std::nothrow) CDgnBSplineWeight(file, type);
    case 66:
        if (level == 6)
            return new (std::nothrow) CDgnMSNames(file);
        break;
    default:
        break;
    }
    return new (std::nothrow) CDgnElement(file, type, 0);
}

CDgnElement* CDgnElement::CreateNew(CDgnFile& file, unsigned type, unsigned level)
{
    CDgnElement* e = CreateElement(file, type, level);
    if (e)
        e->SetModified();
    return e;
}

CDgnElement* CDgnElement::CreateFromFile(CDgnFile& file, std::uint32_t pos, bool withComponents)
{
    return CreateFromFile(file, pos, withComponents, 0);
}

CDgnElement* CDgnElement::CreateFromFile(CDgnFile& file, std::uint32_t pos, bool withComponents, int depth)
{
    std::uint32_t p = pos;
    Elm_hdr header;
    if (!file.ReadNextElementHeader(p, header))
        return nullptr;
    // An element longer than the buffer or shorter than its own header cannot be held.
    if (header.words < 12 || header.words > DGN_MAX_ELEMENT_WORDS - 2)
        return nullptr;
    CDgnElement* e;
    {
        MadeForRead reading;
        e = CreateElement(file, header.type & 0x7F, header.level & 0x3F);
    }
    if (!e)
        return nullptr;
    if (!e->InitFromFile(header, p))
    {
        delete e;
        return nullptr;
    }
    // Components are read to a bounded depth, so that a design nesting complex elements without
    // end cannot exhaust the stack; deeper components are left unread.
    if (withComponents && e->IsComplexHeader() && depth < kMaxNesting)
    {
        const std::uint64_t start = static_cast<std::uint64_t>(p) + e->GetSize();
        const std::uint64_t end = start + e->GetSubElemsSize();
        std::uint64_t q = start;
        while (q >= start && q < end && q < DGN_APPEND_POS)
        {
            CDgnElement* c = CreateFromFile(file, static_cast<std::uint32_t>(q), true, depth + 1);
            if (!c)
                break;
            e->m_SubElements.Add(c);
            const std::uint64_t next = static_cast<std::uint64_t>(c->GetFilePos()) + c->FullSize32();
            if (next <= q)
                break;
            q = next;
        }
    }
    e->m_bModified = false;
    return e;
}

bool CDgnElement::InitFromFile(const Elm_hdr& header, std::uint32_t pos)
{
    if (header.words < 12 || header.words > DGN_MAX_ELEMENT_WORDS - 2)
        return false;
    m_dwFilePos = pos;
    std::memcpy(m_wBuffer, &header, sizeof header);
    const unsigned rest = header.words - 12u;
    // Words past the element's end read as zero, whatever the constructor put there.
    std::memset(m_wBuffer + 14 + rest, 0, (DGN_MAX_ELEMENT_WORDS - 14 - rest) * 2);
    if (rest == 0)
        return true;
    return m_File.ReadDataFromFile(pos + 14, m_wBuffer + 14, rest);
}

unsigned short CDgnElement::GetFullSize() const
{
    unsigned short size = GetSize();
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        size = static_cast<unsigned short>(size + m_SubElements[i]->GetFullSize());
    return size;
}

std::uint64_t CDgnElement::FullSize32() const
{
    std::uint64_t size = GetSize();
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        size += m_SubElements[i]->FullSize32();
    return size;
}

CDgnElement* CDgnElement::GetSubElem(unsigned index) const
{
    if (index >= GetNumSubElems())
        return nullptr;
    return m_SubElements[static_cast<int>(index)];
}

unsigned CDgnElement::GetComplexWTF() const
{
    if (Uses32BitComplexLength(Type()))
        return DgnGetLong(GetRaw32At(36));
    return GetWordAt(36);
}

void CDgnElement::SetComplexWTF(unsigned length)
{
    if (Uses32BitComplexLength(Type()))
        SetRaw32At(36, DgnPutLong(length));
    else
        SetWordAt(36, static_cast<std::uint16_t>(length));
}

unsigned CDgnElement::GetSubElemsSize() const
{
    const std::uint64_t announced =
        static_cast<std::uint64_t>(GetComplexWTF()) + (Uses32BitComplexLength(Type()) ? 20u : 19u);
    // A complex length shorter than the header itself announces no components.
    if (announced <= GetSize())
        return 0;
    const std::uint64_t rest = announced - GetSize();
    return rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(rest);
}

void CDgnElement::AddToSubElemsSize(int delta)
{
    SetComplexWTF(GetComplexWTF() + static_cast<unsigned>(delta));
}

void CDgnElement::AddSubElement(CDgnElement* component)
{
    if (!component)
        return;
    component->m_wBuffer[0] |= 0x80;
    m_SubElements.Add(component);
    AddToSubElemsSize(static_cast<int>(component->FullSize32()));
    SetModified();
    // The header now announces more words than its copy in the file covers: it has to move to the
    // end of the design with all its components, as any element whose length changed.
    if (m_dwFilePos != DGN_APPEND_POS)
        m_bResized = true;
}

bool CDgnElement::_Save(bool force)
{
    if (m_dwFilePos == DGN_APPEND_POS)
        force = true;
    else if (force)
        m_dwFilePos = DGN_APPEND_POS;
    if (force || m_bModified)
    {
        const unsigned size = GetSize();
        if (size > DGN_MAX_ELEMENT_WORDS)
            return false;
        if (!m_File.WriteDataToFile(m_dwFilePos, m_wBuffer, size))
            return false;
        m_dwFilePos = m_File.GetFilePos() - size;
        m_bModified = false;
    }
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        if (!m_SubElements[i]->_Save(force))
            return false;
    return true;
}

bool CDgnElement::Save()
{
    bool isNew = m_dwFilePos == DGN_APPEND_POS;
    if (!isNew && WasResized())
    {
        // An element that no longer fits its place is written anew at the end before its old
        // copy is marked deleted: a write that fails never leaves the design without it.
        const std::uint32_t old = m_dwFilePos;
        return _Save(true) && m_File.DeleteElement(old);
    }
    return _Save(isNew);
}

bool CDgnElement::Add()
{
    m_dwFilePos = DGN_APPEND_POS;
    return Save();
}

bool CDgnElement::AddToFile(CDgnFile& other)
{
    const unsigned size = GetSize();
    if (size > DGN_MAX_ELEMENT_WORDS)
        return false;
    if (!other.WriteDataToFile(DGN_APPEND_POS, m_wBuffer, size))
        return false;
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        if (!m_SubElements[i]->AddToFile(other))
            return false;
    return true;
}

bool CDgnElement::WasModified()
{
    if (m_bModified)
        return true;
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        if (m_SubElements[i]->WasModified())
            return true;
    return false;
}

bool CDgnElement::WasResized() const
{
    if (m_bResized)
        return true;
    for (int i = 0; i < m_SubElements.GetSize(); ++i)
        if (m_SubElements[i]->WasResized())
            return true;
    return false;
}

void CDgnElement::SetLevel(unsigned level)
{
    m_wBuffer[0] = static_cast<std::uint16_t>((m_wBuffer[0] & ~0x3Fu) | (level & 0x3F));
}

double CDgnElement::GetZCoord(std::int32_t raw) const
{
    return static_cast<std::int32_t>(DgnGetLong(static_cast<std::uint32_t>(raw))) / m_File.m_dScale -
           m_File.m_dOriginZ;
}

// The range in the element header has the same layout in both kinds of design.
double CDgnElement::GetXRange(std::uint32_t raw) const
{
    return static_cast<std::int32_t>(DgnGetLong(raw)) / m_File.m_dScale - m_File.m_dOriginX;
}

double CDgnElement::GetYRange(std::uint32_t raw) const
{
    return static_cast<std::int32_t>(DgnGetLong(raw)) / m_File.m_dScale - m_File.m_dOriginY;
}

double CDgnElement::GetZRange(std::uint32_t raw) const
{
    return GetZCoord(static_cast<std::int32_t>(raw));
}

double CDgnElement::GetRevXRange(std::uint32_t raw) const
{
    return DgnGetRangeLong(raw) / m_File.m_dScale - m_File.m_dOriginX;
}

double CDgnElement::GetRevYRange(std::uint32_t raw) const
{
    return DgnGetRangeLong(raw) / m_File.m_dScale - m_File.m_dOriginY;
}

double CDgnElement::GetRevZRange(std::uint32_t raw) const
{
    return DgnGetRangeLong(raw) / m_File.m_dScale - m_File.m_dOriginZ;
}

std::int32_t CDgnElement::PutXLong(double x) const
{
    return static_cast<std::int32_t>(
        DgnPutLong(static_cast<std::uint32_t>(ToUor(x, m_File.m_dOriginX, m_File.m_dScale))));
}

std::int32_t CDgnElement::PutYLong(double y) const
{
    return static_cast<std::int32_t>(
        DgnPutLong(static_cast<std::uint32_t>(ToUor(y, m_File.m_dOriginY, m_File.m_dScale))));
}

std::int32_t CDgnElement::PutZLong(double z) const
{
    return static_cast<std::int32_t>(
        DgnPutLong(static_cast<std::uint32_t>(ToUor(z, m_File.m_dOriginZ, m_File.m_dScale))));
}

std::uint32_t CDgnElement::PutXRange(double x) const
{
    return static_cast<std::uint32_t>(PutXLong(x));
}

std::uint32_t CDgnElement::PutYRange(double y) const
{
    return static_cast<std::uint32_t>(PutYLong(y));
}

std::uint32_t CDgnElement::PutZRange(double z) const
{
    return static_cast<std::uint32_t>(PutZLong(z));
}

std::uint32_t CDgnElement::PutRevXRange(double x) const
{
    return DgnPutRangeLong(static_cast<std::uint32_t>(ToUor(x, m_File.m_dOriginX, m_File.m_dScale)));
}

std::uint32_t CDgnElement::PutRevYRange(double y) const
{
    return DgnPutRangeLong(static_cast<std::uint32_t>(ToUor(y, m_File.m_dOriginY, m_File.m_dScale)));
}

std::uint32_t CDgnElement::PutRevZRange(double z) const
{
    return DgnPutRangeLong(static_cast<std::uint32_t>(ToUor(z, m_File.m_dOriginZ, m_File.m_dScale)));
}

double CDgnElement::PutXDouble(double x) const
{
    return DgnPutDouble((x + m_File.m_dOriginX) * m_File.m_dScale);
}

double CDgnElement::PutYDouble(double y) const
{
    return DgnPutDouble((y + m_File.m_dOriginY) * m_File.m_dScale);
}

double CDgnElement::PutZDouble(double z) const
{
    return DgnPutDouble((z + m_File.m_dOriginZ) * m_File.m_dScale);
}

void CDgnElement::GetExtents(double& xLow, double& yLow, double& xHigh, double& yHigh) const
{
    xLow = GetRevXRange(GetRaw32At(4));
    yLow = GetRevYRange(GetRaw32At(8));
    xHigh = GetRevXRange(GetRaw32At(16));
    yHigh = GetRevYRange(GetRaw32At(20));
}

void CDgnElement::SetExtents(double xLow, double yLow, double xHigh, double yHigh)
{
    SetRaw32At(4, PutRevXRange(xLow));
    SetRaw32At(8, PutRevYRange(yLow));
    SetRaw32At(16, PutRevXRange(xHigh));
    SetRaw32At(20, PutRevYRange(yHigh));
    SetModified();
}

void CDgnElement::SetByteAt(unsigned offset, std::uint8_t value)
{
    if (offset < kBufferBytes)
        Bytes()[offset] = value;
}

void CDgnElement::SetWordAt(unsigned offset, std::uint16_t value)
{
    if (offset + 2 > kBufferBytes)
        return;
    unsigned char* b = Bytes() + offset;
    b[0] = static_cast<unsigned char>(value & 0xFF);
    b[1] = static_cast<unsigned char>(value >> 8);
}

void CDgnElement::SetRaw32At(unsigned offset, std::uint32_t raw)
{
    if (offset + 4 <= kBufferBytes)
        DgnStoreRaw32(Bytes() + offset, raw);
}

double CDgnElement::GetRaw64At(unsigned offset) const
{
    if (offset + 8 > kBufferBytes)
        return 0.0;
    return DgnLoadRaw64(Bytes() + offset);
}

void CDgnElement::SetRaw64At(unsigned offset, double raw)
{
    if (offset + 8 <= kBufferBytes)
        DgnStoreRaw64(Bytes() + offset, raw);
}

std::int32_t CDgnElement::GetLongAt(unsigned offset) const
{
    return static_cast<std::int32_t>(DgnGetLong(GetRaw32At(offset)));
}

void CDgnElement::SetLongAt(unsigned offset, std::int32_t value)
{
    SetRaw32At(offset, DgnPutLong(static_cast<std::uint32_t>(value)));
}

double CDgnElement::GetVaxAt(unsigned offset) const
{
    return DgnGetDouble(GetRaw64At(offset));
}

void CDgnElement::SetVaxAt(unsigned offset, double value)
{
    SetRaw64At(offset, DgnPutDouble(value));
}
