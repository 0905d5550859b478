// CJpegFile: sequential decoding with restarts and the line cache.
#include "imaging/CJpegFile.h"

#include <cstring>

// Reads rows of a JPEG through libjpeg, which delivers lines only from the top down. Open reads
// the header, starts decoding and records the size. ReadLine then runs ReadNext down to the wanted
// row, or goes back through ReadFirst and Reinit when that row lies behind the decoder. The
// part-row ReadLine decodes into the shared m_pLineBuffer, keeps rows of a backward pass in the
// line cache and asks that cache first. Guard turns a fatal library error in a decoding step into
// false and sets m_bBroken, which makes ReadFirst start over.
bool CLineCache::Add(int index, const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1 || bytes == nullptr)
        return false;
    // When full, the oldest entry leaves in either case: its buffer is taken over if it is large
    // enough, otherwise it is dropped and a new entry is allocated below.
    if (static_cast<int>(m_Entries.size()) >= m_nCapacity && !m_Entries.empty())
    {
        Entry oldest = std::move(m_Entries.front());
        m_Entries.pop_front();
        if (oldest.bytes.size() >= size)
        {
            std::memcpy(oldest.bytes.data(), bytes, size);
            oldest.index = index;
            m_Entries.push_back(std::move(oldest));
            return true;
        }
    }
    Entry entry;
    entry.bytes.assign(bytes, bytes + size);
    entry.index = index;
    m_Entries.push_back(std::move(entry));
    return true;
}

const std::uint8_t* CLineCache::Find(int index) const
{
    for (const Entry& e : m_Entries)
        if (e.index == index)
            return e.bytes.data();
    return nullptr;
}

CJpegFile::CJpegFile() = default;

CJpegFile::CJpegFile(const Input_Trans_Params& forward, const Input_Trans_Params& inverse) : CImage(forward, inverse)
{
}

namespace
{
// Restarts of one reader keep counting warnings, so a damaged stream is reported once per reader
// and not once for every restart from the top.
void KeepWarningCount(j_common_ptr cinfo)
{
    // Only the message code is cleared; num_warnings, which libjpeg's standard reset also zeroes,
    // keeps its value.
    cinfo->err->msg_code = 0;
}
} // namespace

CJpegFile::~CJpegFile()
{
    Close();
}

template <typename F> bool CJpegFile::Guard(F&& step)
{
    // A fatal error jumps back here, where setjmp then gives non-zero. The jump runs no
    // destructors, so a step must not hold locals that need them.
    if (setjmp(m_Error.jump))
    {
        // The library gave up on this stream: the next read starts again from the top.
        jpeg_abort_decompress(&m_Decompressor);
        m_bBroken = true;
        return false;
    }
    return step();
}

unsigned long CJpegFile::GetNumColumns() const
{
    return m_Mode == JPEG_DECOMPRESSING ? m_nColumns : 0;
}

unsigned long CJpegFile::GetNumRows() const
{
    return m_Mode == JPEG_DECOMPRESSING ? m_nRows : 0;
}

unsigned long CJpegFile::GetNumComponents() const
{
    return m_Mode == JPEG_DECOMPRESSING ? m_nComponents : 0;
}

bool CJpegFile::Open(const CString& path, bool /*computeHistogram*/)
{
    // A failed open leaves the mode at not started, so another path can be tried on the same
    // object.
    if (m_Mode != JPEG_NOT_STARTED)
        return false;
    m_strRequestedPath = path;
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
    if (!m_File.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    // The error manager goes in before jpeg_create_decompress, which already reports through it
    // and clears the rest of the struct. The source is attached afterwards, or that clearing would
    // lose it.
    m_Decompressor.err = OrvaJpeg::Install(m_Error);
    m_Error.pub.reset_error_mgr = KeepWarningCount;
    jpeg_create_decompress(&m_Decompressor);
    OrvaJpeg::AttachFileSource(&m_Decompressor, &m_File);
    const bool ok = Guard([&] {
        if (jpeg_read_header(&m_Decompressor, TRUE) != JPEG_HEADER_OK)
            return false;
        if (m_Decompressor.num_components != 1 && m_Decompressor.num_components != 3)
            return false;
        // Has to stand between reading the header, which fills in a default colour space, and
        // starting, which fixes the output format.
        m_Decompressor.out_color_space = m_Decompressor.num_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
        jpeg_start_decompress(&m_Decompressor);
        return m_Decompressor.output_width <= kMaxImageDimension && m_Decompressor.output_height <= kMaxImageDimension;
    });
    if (!ok)
    {
        jpeg_destroy_decompress(&m_Decompressor);
        m_File.Close();
        return false;
    }
    // Size and mode are set before the line buffer is allocated, because the size getters give 0
    // until the mode is JPEG_DECOMPRESSING.
    m_nColumns = m_Decompressor.output_width;
    m_nRows = m_Decompressor.output_height;
    m_nComponents = static_cast<unsigned long>(m_Decompressor.output_components);
    m_Mode = JPEG_DECOMPRESSING;
    m_bBroken = false;
    ++m_nRestarts;
    m_pLineBuffer.reset(new std::uint8_t[GetLineSizeInBytes()]());
    ComputeHistogram(m_nHistogramStep);
    return true;
}

bool CJpegFile::Close()
{
    if (m_Mode != JPEG_DECOMPRESSING)
        return false;
    // jpeg_destroy_decompress sets mem to null, so a second Close, such as the destructor's, does
    // not destroy it again.
    if (m_Decompressor.mem != nullptr)
        jpeg_destroy_decompress(&m_Decompressor);
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
    m_pLineBuffer.reset();
    return true;
}

bool CJpegFile::Reinit()
{
    // Starts over with the same decompressor, which must have been aborted or finished before:
    // jpeg_read_header accepts it only in its starting state.
    if (m_Decompressor.mem == nullptr || m_File.m_hFile == CFile::hFileNull)
        return false;
    try
    {
        m_File.SeekToBegin();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    OrvaJpeg::AttachFileSource(&m_Decompressor, &m_File);
    const bool ok = Guard([&] {
        if (jpeg_read_header(&m_Decompressor, TRUE) != JPEG_HEADER_OK)
            return false;
        m_Decompressor.out_color_space = m_Decompressor.num_components == 3 ? JCS_RGB : JCS_GRAYSCALE;
        jpeg_start_decompress(&m_Decompressor);
        return true;
    });
    if (ok)
    {
        m_bBroken = false;
        ++m_nRestarts;
    }
    return ok;
}

bool CJpegFile::ReadFirst(void* buffer)
{
    if (m_Mode != JPEG_DECOMPRESSING || m_Decompressor.mem == nullptr)
        return false;
    // With output_scanline at 0 and no error pending, the decoder already stands at the top and
    // the first row is read without a restart.
    const JDIMENSION next = m_Decompressor.output_scanline;
    const JDIMENSION height = m_Decompressor.output_height;
    if (m_bBroken)
    {
        if (!Reinit())
            return false;
    }
    else if (next > 0 && next < height)
    {
        // jpeg_finish_decompress treats unread lines as an error, so a pass stopped midway is
        // aborted instead.
        jpeg_abort_decompress(&m_Decompressor);
        if (!Reinit())
            return false;
    }
    else if (next >= height)
    {
        // The result is not needed: if finishing fails, Guard has aborted the decompressor and
        // Reinit can start it all the same.
        Guard([&] { return jpeg_finish_decompress(&m_Decompressor) != 0; });
        if (!Reinit())
            return false;
    }
    JSAMPROW row = static_cast<JSAMPROW>(buffer);
    return Guard([&] { return jpeg_read_scanlines(&m_Decompressor, &row, 1) == 1; });
}

bool CJpegFile::ReadNext(void* buffer)
{
    if (m_Mode != JPEG_DECOMPRESSING || m_bBroken || m_Decompressor.mem == nullptr ||
        m_Decompressor.output_scanline >= m_Decompressor.output_height)
        return false;
    JSAMPROW row = static_cast<JSAMPROW>(buffer);
    return Guard([&] { return jpeg_read_scanlines(&m_Decompressor, &row, 1) == 1; });
}

bool CJpegFile::ReadLine(std::uint32_t row, void* buffer)
{
    if (buffer == nullptr || !IsOpen() || row >= GetNumRows())
        return false;
    bool ok = true;
    if (row == 0 || row < GetNextLine() || m_bBroken)
        ok = ReadFirst(buffer);
    while (ok && GetNextLine() <= row)
        ok = ReadNext(buffer);
    return ok;
}

bool CJpegFile::ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer)
{
    if (buffer == nullptr || !IsOpen() || row >= GetNumRows() || !m_pLineBuffer)
        return false;
    const unsigned long bits = GetBitsPerPixel();
    if (static_cast<std::uint64_t>(firstColumn) + count > GetNumColumns())
        return false;
    const std::size_t from = (static_cast<std::size_t>(firstColumn) * bits + 7) / 8;
    const std::size_t bytes = (static_cast<std::size_t>(count) * bits + 7) / 8;
    const std::size_t lineSize = GetLineSizeInBytes();
    const std::uint8_t* cached = m_LineCache.Find(static_cast<int>(row));
    if (cached)
    {
        std::memcpy(buffer, cached + from, bytes);
        return true;
    }
    // Taken before ReadFirst, which moves the next line back to 1.
    const bool backward = row < GetNextLine() && row != 0;
    bool ok = true;
    if (row == 0 || backward || m_bBroken)
    {
        ok = ReadFirst(m_pLineBuffer.get());
        if (ok && backward)
            m_LineCache.Add(0, m_pLineBuffer.get(), lineSize);
    }
    while (ok && GetNextLine() <= row)
    {
        ok = ReadNext(m_pLineBuffer.get());
        const int index = static_cast<int>(GetNextLine()) - 1;
        // For row 100 and a capacity of 64 this keeps rows 37 to 100, so a caller going upwards
        // needs no new restart until row 36.
        if (ok && backward && static_cast<int>(row) - index < m_LineCache.GetCapacity())
            m_LineCache.Add(index, m_pLineBuffer.get(), lineSize);
    }
    std::memcpy(buffer, m_pLineBuffer.get() + from, bytes);
    return ok;
}

bool CJpegFile::GetImageToMapAffine(CAffine& affine) const
{
    affine.SetToIdentity();
    if (!ReadWorldFile(affine))
        return false;
    if (m_LinearUnits != UNITS_NOT_SET)
        ConvertAffineToMap(affine);
    return true;
}
