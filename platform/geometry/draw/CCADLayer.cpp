/*
 * Keeps a set of elements by 16-bit id, owns them, and draws, searches and stores them. The id
 * order of the map is the stacking order: Draw goes upwards, HitTest downwards, so the element
 * drawn last is hit first. Each entry caches its element's extents, filled in on first need, and
 * carries a serial that tells one occupant of an id from a later one. Elements leave through
 * Discard, which deletes them or keeps them until FreeRetired. The redlining file is the whole
 * layer as one byte buffer, and m_FileBytes remembers the last known stored form so that unchanged
 * layers need no writing.
 */
#include "geometry/draw/CCADLayer.h"

#include "core/DevicePath.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CTransformer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Eight bytes without a terminating null, written and compared by size.
constexpr char kMagic[8] = {'O', 'R', 'V', 'A', 'R', 'E', 'D', '1'};
constexpr uint32_t kVersion = 1;
// A layer file larger than this is not a layer file.
constexpr off_t kMaxFileSize = 256 * 1024 * 1024;

// The serials of the elements of every layer of the run, never given twice.
std::atomic<uint32_t> g_nextSerial{1};

// Counting starts at 1, which leaves 0 free to mean "no element" in GetSerial and Lookup. The
// atomic step lets layers on different threads draw from the same counter.
uint32_t NewSerial()
{
    return g_nextSerial.fetch_add(1);
}

// Both rectangles must be normalised. Touching edges count, so extents of zero size can still meet
// an area.
bool RectsMeet(const CRect2D& a, const CRect2D& b)
{
    return a.m_dMinX <= b.m_dMaxX && a.m_dMaxX >= b.m_dMinX && a.m_dMinY <= b.m_dMaxY &&
           a.m_dMaxY >= b.m_dMinY;
}

// write may take fewer bytes than it was given, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated; another error ends it.
bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
} // namespace

// Retiring is switched off first so that Clear deletes the elements at once; those retired earlier
// are then freed separately.
CCADLayer::~CCADLayer()
{
    m_bRetire = false;
    Clear();
    FreeRetired();
}

// While m_bRetire is set, a removed element stays allocated, so pointers to it remain usable until
// FreeRetired runs.
void CCADLayer::Discard(CCADElement* element)
{
    if (!element)
        return;
    if (m_bRetire)
        m_Retired.push_back(element);
    else
        delete element;
}

void CCADLayer::FreeRetired()
{
    // The list is emptied before the first delete, so nothing reached from a destructor can find a
    // half-deleted list.
    std::vector<CCADElement*> retired;
    retired.swap(m_Retired);
    for (CCADElement* element : retired)
        delete element;
}

uint32_t CCADLayer::GetSerial(uint16_t id) const
{
    auto it = m_Elements.find(id);
    return it == m_Elements.end() ? 0 : it->second.serial;
}

// The serial protects a remembered id against reuse. If element 5 is deleted and another is added
// as 5, the new one has a new serial, and the old pair gives null instead of the wrong element.
CCADElement* CCADLayer::Lookup(uint16_t id, uint32_t serial) const
{
    auto it = m_Elements.find(id);
    return it != m_Elements.end() && serial != 0 && it->second.serial == serial ? it->second.element
                                                                                : nullptr;
}

// Caches the extents as they are now. An element changed directly afterwards is still searched and
// culled by its old box until SearchTreeUpdate is called or it is added again under its id.
void CCADLayer::Index(Entry& entry) const
{
    entry.hasExtents = entry.element->GetExtents(entry.extents);
    if (entry.hasExtents)
        entry.extents.Normalize();
    entry.indexed = true;
}

// The layer takes ownership. A different element already under the id is discarded, and the new
// one gets a new serial and moves to the end of the order of addition; a selection on that id
// stays and now means the new element.
bool CCADLayer::Add(uint16_t id, CCADElement* element, bool index)
{
    if (!element)
        return false;
    auto it = m_Elements.find(id);
    if (it != m_Elements.end())
    {
        // The same element added again must not reach Discard, which would delete the very object
        // being kept. Its serial and place in the order remain, and just the cached extents are
        // marked stale.
        if (it->second.element == element)
        {
            it->second.indexed = false;
            return true;
        }
        Discard(it->second.element);
        m_Elements.erase(it);
        ForgetOrder(id);
    }
    m_AddOrder.push_back(id);
    Entry& e = m_Elements[id];
    e.element = element;
    e.serial = NewSerial();
    // Without index the extents are worked out by the first search or drawing that needs them,
    // which suits adding many elements at once.
    if (index)
        Index(e);
    return true;
}

void CCADLayer::ForgetOrder(uint16_t id)
{
    const auto it = std::find(m_AddOrder.begin(), m_AddOrder.end(), id);
    if (it != m_AddOrder.end())
        m_AddOrder.erase(it);
}

// After the newest element is removed, this gives the one added before it.
int CCADLayer::GetLastAddedID() const
{
    return m_AddOrder.empty() ? -1 : m_AddOrder.back();
}

// Prefers the id above the highest, so that a new element lies on top: ids 0 and 5 give 6, not 1.
// Once 65535 is taken, the lowest gap is used: 0, 1, 3, 65535 give 2. With all 65536 ids in use,
// expected ends at 65536 and the result is -1.
int CCADLayer::GetNextID() const
{
    if (m_Elements.empty())
        return 0;
    const int highest = m_Elements.rbegin()->first;
    if (highest < 0xFFFF)
        return highest + 1;
    int expected = 0;
    for (const auto& [id, entry] : m_Elements)
    {
        if (id != expected)
            return expected;
        ++expected;
    }
    return expected <= 0xFFFF ? expected : -1;
}

// Takes ownership even when it fails: with no id left the element is deleted, so the caller must
// not use it after a result of -1.
int CCADLayer::AppendObject(CCADElement* element, bool index)
{
    const int id = GetNextID();
    if (!element || id < 0)
    {
        delete element;
        return -1;
    }
    Add(static_cast<uint16_t>(id), element, index);
    return id;
}

int CCADLayer::AppendObject(const CPolyline& points, COLORREF colour, double width)
{
    auto* line = new CCADPolyline(points);
    line->SetFgColor(colour);
    line->SetLineWidth(width);
    return AppendObject(line, true);
}

CCADElement* CCADLayer::GetElement(uint16_t id) const
{
    auto it = m_Elements.find(id);
    return it == m_Elements.end() ? nullptr : it->second.element;
}

// Discard accepts null, so an unknown id simply gives false.
bool CCADLayer::Delete(uint16_t id)
{
    CCADElement* e = Detach(id);
    Discard(e);
    return e != nullptr;
}

// Passes ownership to the caller, even while m_bRetire is set. The selection is dropped with the
// element; otherwise a later element under the same id would appear selected.
CCADElement* CCADLayer::Detach(uint16_t id)
{
    auto it = m_Elements.find(id);
    if (it == m_Elements.end())
        return nullptr;
    CCADElement* e = it->second.element;
    m_Elements.erase(it);
    ForgetOrder(id);
    if (m_nSelection == id)
        m_nSelection = -1;
    return e;
}

// Returns whether there was anything to remove. The file name and the note texts are kept.
bool CCADLayer::Clear()
{
    const bool any = !m_Elements.empty();
    for (auto& [id, entry] : m_Elements)
        Discard(entry.element);
    m_Elements.clear();
    m_AddOrder.clear();
    m_nSelection = -1;
    return any;
}

void CCADLayer::GetIDs(CUIntArray& ids) const
{
    ids.RemoveAll();
    for (const auto& [id, entry] : m_Elements)
        ids.Add(id);
}

// Leaves rect untouched when no element has extents. The first box found starts the union, so a
// default rectangle does not pull the origin into it.
bool CCADLayer::GetExtents(CRect2D& rect) const
{
    bool any = false;
    CRect2D out;
    for (auto& [id, entry] : m_Elements)
    {
        if (!entry.indexed)
            Index(entry);
        if (!entry.hasExtents)
            continue;
        if (!any)
            out = entry.extents, any = true;
        else
        {
            out.m_dMinX = std::min(out.m_dMinX, entry.extents.m_dMinX);
            out.m_dMinY = std::min(out.m_dMinY, entry.extents.m_dMinY);
            out.m_dMaxX = std::max(out.m_dMaxX, entry.extents.m_dMaxX);
            out.m_dMaxY = std::max(out.m_dMaxY, entry.extents.m_dMaxY);
        }
    }
    if (any)
        rect = out;
    return any;
}

bool CCADLayer::Find(const CRect2D& rect, CUIntArray& ids) const
{
    ids.RemoveAll();
    CRect2D area = rect;
    area.Normalize();
    for (auto& [id, entry] : m_Elements)
    {
        if (!entry.indexed)
            Index(entry);
        // The cached box is tested first because it is cheap; the element's own IsInRect then
        // decides. Ids come out in ascending order.
        if (entry.hasExtents && RectsMeet(entry.extents, area) && entry.element->IsInRect(area))
            ids.Add(id);
    }
    return ids.GetSize() > 0;
}

int CCADLayer::HitTest(const CPoint2D& point, double tolerance) const
{
    // Written as a negation so that NaN, which fails every comparison, becomes 0 along with
    // negative values.
    if (!(tolerance >= 0))
        tolerance = 0;
    for (auto it = m_Elements.rbegin(); it != m_Elements.rend(); ++it)
    {
        Entry& entry = it->second;
        if (!entry.indexed)
            Index(entry);
        if (!entry.hasExtents)
            continue;
        // The box is grown by the tolerance because a point just outside it can still be near
        // enough to the outline. Elements without extents cannot be hit.
        CRect2D near = entry.extents;
        near.InflateRect(tolerance, tolerance);
        if (near.PtInRect(point) && entry.element->HitTest(point, tolerance))
            return it->first;
    }
    return -1;
}

// A miss keeps the previous selection; SetSelection with -1 clears it.
bool CCADLayer::SelectObject(const CPoint2D& point, double tolerance)
{
    const int id = HitTest(point, tolerance);
    if (id < 0)
        return false;
    m_nSelection = id;
    return true;
}

int CCADLayer::SetSelection(int id)
{
    // The range is tested before the cast, since 65536 would otherwise turn into id 0. An id that
    // is not in the layer clears the selection.
    m_nSelection = (id >= 0 && id <= 0xFFFF && m_Elements.count(static_cast<uint16_t>(id))) ? id : -1;
    return m_nSelection;
}

CCADElement* CCADLayer::GetSelectedElement() const
{
    return m_nSelection < 0 ? nullptr : GetElement(static_cast<uint16_t>(m_nSelection));
}

void CCADLayer::SearchTreeUpdate(int id)
{
    if (id < 0 || id > 0xFFFF)
        return;
    auto it = m_Elements.find(static_cast<uint16_t>(id));
    if (it != m_Elements.end())
        Index(it->second);
}

void CCADLayer::Draw(const CTransformer& transformer, CDC* pDC, CADDRAWCALLBACK callback, void* user)
{
    if (!m_bVisible || !pDC || !transformer.IsValid())
        return;
    const CRect2D view = transformer.GetClipRect();
    // Grown so that wide pens and symbols at the edge still show. Elements whose drawing is sized
    // in pixels (point symbols, notes) report only their position, and their drawing reaches
    // further from it: they get a wider margin.
    const double pixel = transformer.GetPixelSize();
    // The margins are fixed in pixels and so grow in world units as the view zooms out: at 2 units
    // per pixel they are 32 and 1024 units.
    CRect2D near = view, far = view;
    near.InflateRect(16 * pixel, 16 * pixel);
    far.InflateRect(512 * pixel, 512 * pixel);
    for (auto& [id, entry] : m_Elements)
    {
        if (!entry.indexed)
            Index(entry);
        // An element without extents cannot be judged here and is passed to Draw regardless of the
        // view.
        if (entry.hasExtents)
        {
            const bool pointLike = entry.extents.GetWidth() == 0 && entry.extents.GetHeight() == 0;
            if (!RectsMeet(entry.extents, pointLike ? far : near))
                continue;
        }
        // Drawn as not selected; the marks come from DrawSelection, which can be called afterwards
        // so that they lie above the whole layer.
        entry.element->Draw(transformer, pDC, false, callback, user);
    }
}

void CCADLayer::DrawSelection(const CTransformer& transformer, CDC* pDC)
{
    CCADElement* e = GetSelectedElement();
    if (e && pDC && transformer.IsValid())
        e->DrawSelection(transformer, pDC);
}

// ---- The redlining file ----

void CCADLayer::SetRedliningFilename(const CString& name)
{
    // The remembered bytes belong to the old file. Kept under a new name, they could make
    // SaveRedliningLayerIfChanged take the new file as already written.
    if (name != m_strFilename)
        m_FileBytes.clear();
    m_strFilename = name;
}

// Swaps the extension for ".red". A dot counts only after the last separator: "\Maps\town.map"
// gives "\Maps\town.red", while "\v1.2\town" keeps its folder and gives "\v1.2\town.red".
// "\Maps\.map" has no name left and gives an empty path, which loading and saving treat as
// failure.
CString CCADLayer::GetRedliningPath() const
{
    std::wstring path(m_strFilename.GetString(), static_cast<size_t>(m_strFilename.GetLength()));
    if (path.empty() || path.back() == L'\\' || path.back() == L'/')
        return CString(); // no name, or a folder
    const size_t sep = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    if (dot != std::wstring::npos && (sep == std::wstring::npos || dot > sep))
        path.erase(dot);
    if (path.empty() || (sep != std::wstring::npos && path.size() == sep + 1))
        return CString(); // nothing left to name the file after
    path += L".red";
    return CString(path);
}

// The map is walked in id order, so the same content gives the same bytes, which the comparison in
// SaveRedliningLayerIfChanged depends on. The caller's vector is replaced only on success.
bool CCADLayer::SaveToBuffer(std::vector<unsigned char>& bytes) const
{
    CCADFile file;
    bool ok = file.WriteBytes(kMagic, sizeof kMagic) && file.WriteUInt32(kVersion) &&
              file.WriteUInt32(static_cast<uint32_t>(m_Elements.size())) && file.WriteInt32(m_nSelection) &&
              file.WriteUInt32(m_bVisible ? 1 : 0);
    for (const auto& [id, entry] : m_Elements)
        ok = ok && file.WriteUInt16(id) && CCADElement::SaveRecord(file, *entry.element);
    ok = ok && file.WriteUInt32(static_cast<uint32_t>(m_NoteTexts.GetSize()));
    for (int i = 0; ok && i < m_NoteTexts.GetSize(); ++i)
        ok = file.WriteString(m_NoteTexts[i]);
    if (ok)
        bytes = file.GetBuffer();
    return ok;
}

// Builds elements and notes in locals and touches the layer only after the whole buffer has proved
// readable, so a failed load leaves the current content in place.
bool CCADLayer::LoadFromBuffer(const unsigned char* data, size_t size)
{
    if (!data)
        return false;
    CCADFile file(data, size);
    char magic[8];
    uint32_t version, count, visible;
    int32_t selection;
    if (!file.ReadBytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
        !file.ReadUInt32(version) || version != kVersion || !file.ReadUInt32(count) ||
        !file.ReadInt32(selection) || !file.ReadUInt32(visible))
        return false;
    // Each element takes at least 10 bytes (id and record head).
    if (count > file.GetRemaining() / 10 || count > 0x10000)
        return false;
    std::map<uint16_t, Entry> elements;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        uint16_t id;
        bool skipped = false;
        if (!file.ReadUInt16(id))
        {
            ok = false;
            break;
        }
        CCADElement* e = CCADElement::ReadRecord(file, 0, &skipped);
        if (!e)
        {
            // A record of an unknown type is passed over and reading goes on; a damaged one ends
            // the loop and fails the load.
            ok = skipped;
            continue;
        }
        if (elements.count(id))
        {
            // The duplicate is not in the map yet, so it is deleted here; the elements already
            // there are deleted by the common failure path below.
            delete e;
            ok = false;
            break;
        }
        elements[id].element = e;
        elements[id].serial = NewSerial();
    }
    uint32_t notes = 0;
    CStringArray texts;
    // Each text takes at least the 4 bytes of its length, which bounds the count by what is left.
    if (ok)
        ok = file.ReadUInt32(notes) && notes <= file.GetRemaining() / 4;
    for (uint32_t i = 0; ok && i < notes; ++i)
    {
        CString text;
        ok = file.ReadString(text);
        if (ok)
            texts.Add(text);
    }
    // Bytes left over after the notes also count as damage.
    if (!ok || file.GetRemaining() != 0)
    {
        for (auto& [id, entry] : elements)
            delete entry.element;
        return false;
    }
    // Clear must come before the move: it passes the old elements to Discard, which keeps them
    // when the layer retires its elements.
    Clear();
    m_Elements = std::move(elements);
    // A file keeps no order of addition: its elements count as added in the order of their ids.
    m_AddOrder.clear();
    for (const auto& [id, entry] : m_Elements)
        m_AddOrder.push_back(id);
    // The stored selection may name an element that was passed over, so it is checked against what
    // was actually loaded.
    m_nSelection =
        (selection >= 0 && selection <= 0xFFFF && m_Elements.count(static_cast<uint16_t>(selection)))
            ? selection
            : -1;
    m_bVisible = visible != 0;
    m_NoteTexts.Copy(texts);
    return true;
}

// Fails without changing the layer when the file cannot be opened or read. On success m_FileBytes
// is made from the layer, not copied from the file, so records passed over while loading do not
// make the layer look changed.
bool CCADLayer::LoadRedliningLayer()
{
    const CString path = GetRedliningPath();
    std::filesystem::path host;
    if (path.IsEmpty() || !DevicePath::ToHost(path.GetString(), host))
        return false;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    std::vector<unsigned char> bytes;
    // The size is checked before memory is taken for it, and only a regular file has a size that
    // can be relied on here.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size())
        {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // An end of file before the expected size means the file became shorter meanwhile; the
            // byte count test below then rejects it.
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        ok = got == bytes.size();
    }
    ::close(fd);
    if (!ok || !LoadFromBuffer(bytes.data(), bytes.size()))
        return false;
    // Compared in the layer's own stored form, so that only a change writes the file again.
    if (!SaveToBuffer(m_FileBytes))
        m_FileBytes.clear();
    return true;
}

// Writes even if nothing changed. m_FileBytes is updated only after the write succeeded, so
// SaveRedliningLayerIfChanged still sees a difference after a failure.
bool CCADLayer::SaveRedliningLayer() const
{
    std::vector<unsigned char> bytes;
    if (!SaveToBuffer(bytes) || !WriteFileBytes(bytes))
        return false;
    m_FileBytes = std::move(bytes);
    return true;
}

bool CCADLayer::SaveRedliningLayerIfChanged() const
{
    std::vector<unsigned char> bytes;
    if (!SaveToBuffer(bytes))
        return false;
    // Empty m_FileBytes means no stored form is known; a layer without elements then creates no
    // file. A layer that was loaded with elements and emptied since differs from its bytes and is
    // written.
    if (bytes == m_FileBytes || (m_FileBytes.empty() && m_Elements.empty()))
        return true;
    if (!WriteFileBytes(bytes))
        return false;
    m_FileBytes = std::move(bytes);
    return true;
}

// Writes a temporary file and renames it over the target, so a reader finds either the old or the
// new content, and a failure before the rename leaves the old file alone.
bool CCADLayer::WriteFileBytes(const std::vector<unsigned char>& bytes) const
{
    const CString path = GetRedliningPath();
    std::filesystem::path host;
    if (path.IsEmpty() || !DevicePath::ToHost(path.GetString(), host))
        return false;
    const std::filesystem::path folder = host.parent_path();
    // The temporary file lies in the target's folder because rename cannot cross file systems.
    // mkstemp fills in the X's: "town.red" is written as ".town.red." plus six characters.
    std::string temp = (folder / ("." + host.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // The data must be on disk before the rename, or a power loss could leave the new name on
    // incomplete content.
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write; its own error counts as a
    // failure too.
    ok = (::close(fd) == 0) && ok;
    // mkstemp creates the file for its owner alone, so the mode is widened before the file takes
    // its final name.
    if (ok)
    {
        ::chmod(temp.c_str(), 0644);
        ok = ::rename(temp.c_str(), host.c_str()) == 0;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a folder that cannot be opened or synced does not
    // turn the result into a failure.
    if (dirfd >= 0)
    {
        ::fsync(dirfd);
        ::close(dirfd);
    }
    return true;
}
