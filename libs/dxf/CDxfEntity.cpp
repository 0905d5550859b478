/*
 * Provides what the entity classes share: memory, colours and the common groups of a record.
 * Objects come from one private heap, made when the first entity is allocated and destroyed by
 * FreeHeap once the count of live entities is zero; a single lock guards both heap and count.
 * While reading, a derived class passes the groups it does not handle itself to ReadBasePair, and
 * while writing it calls WriteEntityStart before its own groups.
 */
#include "dxf/CDxfEntity.h"

#include "core/Heap.h"
#include "dxf/CDxfLayer.h"
#include "dxf/DxfRead.h"

#include <cstdlib>
#include <mutex>

HANDLE CDxfEntity::m_hHeap = nullptr;
// FreeHeap relies on this count, so it may change only in operator new and operator delete, under
// the lock.
DWORD CDxfEntity::m_dwCounter = 0;

namespace
{
// Entities are made and deleted on the drawing thread and the user-interface thread alike: the
// heap's creation and destruction and the count of live entities change under this lock.
std::mutex& HeapLock()
{
    // A local static is built on first use, so the lock is ready even for an entity created during
    // static initialisation.
    static std::mutex lock;
    return lock;
}

// Colour-index palette as 0xBBGGRR values; index 7 is black, 250 to 254 are greys, 255 and 256
// (colour by layer) are black.
const DWORD kPalette[257] = {
    0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x000000, 0x808080, 0xC0C0C0,
    0x0000FF, 0x8080FF, 0x0000A6, 0x5353A6, 0x000080, 0x404080, 0x00004D, 0x26264D, 0x000026, 0x131326,
    0x0040FF, 0x809FFF, 0x0029A6, 0x5368A6, 0x002080, 0x405080, 0x00134D, 0x26304D, 0x000A26, 0x131826,
    0x0080FF, 0x80BFFF, 0x0053A6, 0x537CA6, 0x004080, 0x406080, 0x00264D, 0x26394D, 0x001326, 0x131D26,
    0x00BFFF, 0x80DFFF, 0x007CA6, 0x5391A6, 0x006080, 0x407080, 0x00394D, 0x26434D, 0x001D26, 0x132126,
    0x00FFFF, 0x80FFFF, 0x00A6A6, 0x53A6A6, 0x008080, 0x408080, 0x004D4D, 0x264D4D, 0x002626, 0x132626,
    0x00FFBF, 0x80FFDF, 0x00A67C, 0x53A691, 0x008060, 0x408070, 0x004D39, 0x264D43, 0x00261D, 0x132621,
    0x00FF80, 0x80FFBF, 0x00A653, 0x53A67C, 0x008040, 0x408060, 0x004D26, 0x264D39, 0x002613, 0x13261D,
    0x00FF40, 0x80FF9F, 0x00A629, 0x53A668, 0x008020, 0x408050, 0x004D13, 0x264D30, 0x00260A, 0x132618,
    0x00FF00, 0x80FF80, 0x00A600, 0x53A653, 0x008000, 0x408040, 0x004D00, 0x264D26, 0x002600, 0x132613,
    0x40FF00, 0x9FFF80, 0x29A600, 0x68A653, 0x208000, 0x508040, 0x134D00, 0x304D26, 0x0A2600, 0x182613,
    0x80FF00, 0xBFFF80, 0x53A600, 0x7CA653, 0x408000, 0x608040, 0x264D00, 0x394D26, 0x132600, 0x1D2613,
    0xBFFF00, 0xDFFF80, 0x7CA600, 0x91A653, 0x608000, 0x708040, 0x394D00, 0x434D26, 0x1D2600, 0x212613,
    0xFFFF00, 0xFFFF80, 0xA6A600, 0xA6A653, 0x808000, 0x808040, 0x4D4D00, 0x4D4D26, 0x262600, 0x262613,
    0xFFBF00, 0xFFDF80, 0xA67C00, 0xA69153, 0x806000, 0x807040, 0x4D3900, 0x4D4326, 0x261D00, 0x262113,
    0xFF8000, 0xFFBF80, 0xA65300, 0xA67C53, 0x804000, 0x806040, 0x4D2600, 0x4D3926, 0x261300, 0x261D13,
    0xFF4000, 0xFF9F80, 0xA62900, 0xA66853, 0x802000, 0x805040, 0x4D1300, 0x4D3026, 0x260A00, 0x261813,
    0xFF0000, 0xFF8080, 0xA60000, 0xA65353, 0x800000, 0x804040, 0x4D0000, 0x4D2626, 0x260000, 0x261313,
    0xFF0040, 0xFF809F, 0xA60029, 0xA65368, 0x800020, 0x804050, 0x4D0013, 0x4D2630, 0x26000A, 0x261318,
    0xFF0080, 0xFF80BF, 0xA60053, 0xA6537C, 0x800040, 0x804060, 0x4D0026, 0x4D2639, 0x260013, 0x26131D,
    0xFF00BF, 0xFF80DF, 0xA6007C, 0xA65391, 0x800060, 0x804070, 0x4D0039, 0x4D2643, 0x26001D, 0x261321,
    0xFF00FF, 0xFF80FF, 0xA600A6, 0xA653A6, 0x800080, 0x804080, 0x4D004D, 0x4D264D, 0x260026, 0x261326,
    0xBF00FF, 0xDF80FF, 0x7C00A6, 0x9153A6, 0x600080, 0x704080, 0x39004D, 0x43264D, 0x1D0026, 0x211326,
    0x8000FF, 0xBF80FF, 0x5300A6, 0x7C53A6, 0x400080, 0x604080, 0x26004D, 0x39264D, 0x130026, 0x1D1326,
    0x4000FF, 0x9F80FF, 0x2900A6, 0x6853A6, 0x200080, 0x504080, 0x13004D, 0x30264D, 0x0A0026, 0x181326,
    0x545454, 0x767676, 0x989898, 0xBBBBBB, 0xDDDDDD, 0x000000, 0x000000};
} // namespace

// The destructor is pure virtual to keep the class abstract, but derived destructors still call
// it, so it needs a body.
CDxfEntity::~CDxfEntity() = default;

void CDxfEntity::SetLayer(const CDxfLayer* layer)
{
    // A null layer leaves the present name unchanged.
    if (layer)
        m_strLayerName = layer->GetName();
}

DWORD CDxfEntity::IndexToColor(int index)
{
    // A negative index marks a layer that is switched off; it maps like its positive value.
    long long i = index < 0 ? -static_cast<long long>(index) : index;
    // The index was widened before its sign was changed, so even the smallest int can be negated
    // without overflow. Index -5 reads entry 5; 257 and above give 0, which is black.
    if (i >= 257)
        return 0;
    return kPalette[i];
}

// Because it is noexcept, a new expression checks the result and skips the constructor on null.
// Callers must therefore test the pointer instead of expecting an exception.
void* CDxfEntity::operator new(std::size_t size) noexcept
{
    std::lock_guard<std::mutex> lock(HeapLock());
    if (!m_hHeap)
    {
        // A maximum size of 0 lets the heap grow as needed. This also runs again for the first
        // entity made after FreeHeap has destroyed the heap.
        m_hHeap = HeapCreate(0, 4096, 0);
        if (!m_hHeap)
            return nullptr;
    }
    ++m_dwCounter;
    return HeapAlloc(m_hHeap, 0, size);
}

void CDxfEntity::operator delete(void* p) noexcept
{
    std::lock_guard<std::mutex> lock(HeapLock());
    if (!m_hHeap)
        return;
    if (p)
        HeapFree(m_hHeap, 0, p);
    --m_dwCounter;
}

void CDxfEntity::FreeHeap()
{
    std::lock_guard<std::mutex> lock(HeapLock());
    // Destroying the heap releases all its memory at once, so a single live entity is enough to
    // keep it.
    if (m_hHeap && m_dwCounter == 0)
    {
        HeapDestroy(m_hHeap);
        // Cleared so that the next operator new creates a heap instead of using the destroyed
        // handle.
        m_hHeap = nullptr;
    }
}

// The mask decides whether a common group is kept. CDxfCircle passes 63, so code 8 (bit 2) is
// stored, while code 370 (bit 64) answers false and leaves the field as it was.
BOOL CDxfEntity::ReadBasePair(int code, const CString& value, int known)
{
    switch (code)
    {
    case 5:
        if (!(known & BASE_HANDLE))
            return FALSE;
        m_strHandle = value;
        return TRUE;
    case 8:
        if (!(known & BASE_LAYER))
            return FALSE;
        m_strLayerName = value;
        return TRUE;
    case 39:
        if (!(known & BASE_THICKNESS))
            return FALSE;
        m_dThickness = dxf::Real(value);
        return TRUE;
    case 62:
        if (!(known & BASE_COLOR))
            return FALSE;
        dxf::Int(value, m_nColorIndex);
        return TRUE;
    case 100:
        if (!(known & BASE_SUBCLASS))
            return FALSE;
        m_strSubclass = value;
        return TRUE;
    case 330:
        if (!(known & BASE_OWNER))
            return FALSE;
        m_strOwnerHandle = value;
        return TRUE;
    case 370:
        if (!(known & BASE_LINEWEIGHT))
            return FALSE;
        dxf::Int(value, m_nLineWeight);
        return TRUE;
    default:
        return FALSE;
    }
}

void CDxfEntity::WriteEntityStart(CTextFile& file, const CString& keyword) const
{
    CString text;
    // Each pair takes two lines, the code and then the value. The casts are there because a
    // variable argument list needs a plain character pointer for %s.
    text.Format(_T(" %d\n%s\n %d\n%s\n"), 0, static_cast<LPCTSTR>(keyword), 8,
                static_cast<LPCTSTR>(m_strLayerName));
    file.WriteString(text);
    // Leaving the pair out loses nothing for a class that starts from SetDrawingDefaults: its
    // index is already 256 when no 62 is read.
    if (m_nColorIndex != 256)
    {
        text.Format(_T(" %d\n%d\n"), 62, m_nColorIndex);
        file.WriteString(text);
    }
}
