// TIFFImage: the header, the first image file directory and its tags.
#include "imaging/TIFFImage.h"

#include "TIFFG4.h"

#include <algorithm>
#include <cstring>

namespace
{
// TIFF field types.
enum : std::uint16_t
{
    // These numbers are stored in the file and compared directly with the type field of a
    // directory entry, so they can't be renumbered.
    T_BYTE = 1,
    T_ASCII = 2,
    T_SHORT = 3,
    T_LONG = 4,
    T_RATIONAL = 5,
    T_SBYTE = 6,
    T_UNDEFINED = 7,
    T_SSHORT = 8,
    T_SLONG = 9,
    T_SRATIONAL = 10,
    T_FLOAT = 11,
    T_DOUBLE = 12
};

// With `swap` the bytes are taken as big-endian: 12 34 gives 0x1234, and 0x3412 without it.
// Putting the value together byte by byte also means that p needs no alignment.
std::uint16_t Get16(const std::uint8_t* p, bool swap)
{
    return swap ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

std::uint32_t Get32(const std::uint8_t* p, bool swap)
{
    // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would be
    // shifted into the sign bit.
    return swap ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
}
} // namespace

// ---- IFDEntry -----------------------------------------------------------------------------------

std::uint32_t IFDEntry::GetBytesPerElement() const
{
    switch (m_nType)
    {
    case T_BYTE:
    case T_ASCII:
    case T_SBYTE:
        return 1;
    case T_SHORT:
    case T_SSHORT:
        return 2;
    case T_LONG:
    case T_SLONG:
    case T_FLOAT:
        return 4;
    case T_RATIONAL:
    case T_SRATIONAL:
    case T_DOUBLE:
        return 8;
    default:
        // T_UNDEFINED ends up here along with unknown types. ReadArrayInteger takes a size of 0 as
        // a type it can't read.
        return 0;
    }
}

// The return value is true only for a signed value held in the entry itself. When the four bytes
// are a file offset, or the type is not an integer, it is false.
bool IFDEntry::SetValueOffset(const std::uint8_t raw[4], bool swap)
{
    // m_nValueOffset can hold only the first element, but four bytes may carry two SHORTs or four
    // BYTEs. The array readers take such values from this copy.
    std::memcpy(m_Raw, raw, 4);
    if (IsOffset())
    {
        m_nValueOffset = Get32(raw, swap);
        return false;
    }
    switch (m_nType)
    {
    case T_BYTE:
        m_nValueOffset = raw[0];
        return false;
    case T_SBYTE:
        // The sign is extended to 32 bits, so the byte 0xFF is stored as 0xFFFFFFFF, which is -1.
        m_nValueOffset =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(raw[0])));
        return true;
    case T_SHORT:
    case T_SSHORT:
        m_nValueOffset = Get16(raw, swap);
        return m_nType == T_SSHORT;
    case T_LONG:
    case T_SLONG:
        m_nValueOffset = Get32(raw, swap);
        return m_nType == T_SLONG;
    default:
        m_nValueOffset = 0;
        return false;
    }
}

// ---- ImageFileDirectory -----------------------------------------------------------------------

ImageFileDirectory::ImageFileDirectory(TIFFImage& image, std::uint32_t offset)
{
    // Each early return leaves the entry list empty, and ReadStructure takes a directory without
    // entries as a failure.
    std::uint8_t countBytes[2];
    if (image.ReadAt(offset, countBytes, 2) != 2)
        return;
    const std::uint32_t count = image.ConvertINT16(countBytes);
    // An entry is 12 bytes, and the offset of the next directory follows in 4 more: 10 entries
    // need 124 bytes.
    const size_t size = static_cast<size_t>(count) * 12 + 4;
    // The sum is made in 64 bits, so an offset close to 4 GB can't wrap round and pass. The check
    // also comes before the buffer is allocated.
    if (count == 0 || offset + 2ull + size > image.GetFileSize())
        return;
    std::vector<std::uint8_t> bytes(size);
    if (image.ReadAt(offset + 2ull, bytes.data(), size) != size)
        return;
    m_Entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint8_t* p = bytes.data() + static_cast<size_t>(i) * 12;
        IFDEntry& e = m_Entries[i];
        e.m_nTag = image.ConvertINT16(p);
        e.m_nType = image.ConvertINT16(p + 2);
        e.m_nCount = image.ConvertINT32(p + 4);
        // This has to follow the assignment of the type, which SetValueOffset reads to decode the
        // value.
        e.SetValueOffset(p + 8, image.HasToSwap());
    }
    m_nNextOffset = image.ConvertINT32(bytes.data() + static_cast<size_t>(count) * 12);
}

// Returning false past the end is what stops the loop in ReadStructure.
bool ImageFileDirectory::GetEntry(IFDEntry& entry, std::uint32_t index) const
{
    if (index >= m_Entries.size())
        return false;
    entry = m_Entries[index];
    return true;
}

std::unique_ptr<ImageFileDirectory> ImageFileDirectory::GetNextDirectory(TIFFImage& image) const
{
    // Each call reads the file again and hands a new directory to the caller. If that directory
    // can't be read, the pointer is not null but the directory has no entries.
    if (IsLast())
        return nullptr;
    return std::make_unique<ImageFileDirectory>(image, m_nNextOffset);
}

// ---- TIFFImage --------------------------------------------------------------------------------

TIFFImage::TIFFImage()
{
    Invalidate();
}

TIFFImage::TIFFImage(const Input_Trans_Params& forward, const Input_Trans_Params& inverse)
    : CImage(forward, inverse)
{
    Invalidate();
}

TIFFImage::~TIFFImage()
{
    Close();
}

std::uint16_t TIFFImage::ConvertINT16(const std::uint8_t* p) const
{
    return Get16(p, HasToSwap());
}

std::uint32_t TIFFImage::ConvertINT32(const std::uint8_t* p) const
{
    return Get32(p, HasToSwap());
}

float TIFFImage::ConvertFloat(const std::uint8_t* p) const
{
    // Swapping is done on the integer, and the finished bits are then copied, so no float is ever
    // made from bytes in the wrong order.
    const std::uint32_t bits = ConvertINT32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double TIFFImage::ConvertDouble(const std::uint8_t* p) const
{
    std::uint8_t b[8];
    // The bytes are brought into little-endian order, that of the Windows host, before they are
    // copied into the double.
    for (int i = 0; i < 8; ++i)
        b[i] = HasToSwap() ? p[7 - i] : p[i];
    double d;
    std::memcpy(&d, b, 8);
    return d;
}

// Returns the number of bytes read, which may be less than asked for: 8 bytes at offset 96 of a
// 100-byte file give 4. It is 0 when the image is closed, the offset is past the end or the file
// fails. Callers must therefore compare the result with the size they wanted.
size_t TIFFImage::ReadAt(std::uint64_t offset, void* buffer, size_t size)
{
    if (!m_bOpen || offset >= m_nFileSize || size == 0)
        return 0;
    size = static_cast<size_t>(std::min<std::uint64_t>(size, m_nFileSize - offset));
    // A non-empty m_Memory marks an image opened by OpenMemory; otherwise the bytes come from
    // m_File.
    if (!m_Memory.empty())
    {
        std::memcpy(buffer, m_Memory.data() + offset, size);
        return size;
    }
    try
    {
        m_File.Seek(static_cast<LONGLONG>(offset), CFile::begin);
        size_t done = 0;
        while (done < size)
        {
            // CFile::Read takes a 32-bit count, so a large request is split into pieces of at most
            // 1 GB.
            const UINT chunk = static_cast<UINT>(std::min<size_t>(size - done, 0x40000000u));
            const UINT got = m_File.Read(static_cast<std::uint8_t*>(buffer) + done, chunk);
            // A read of zero bytes means the end of the file; without this exit the loop would
            // never finish.
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }
    catch (CFileException* e)
    {
        e->Delete();
        // An error in a later piece also discards the count of the earlier ones, although their
        // bytes are already in the buffer.
        return 0;
    }
}

// Sets the values that hold when a tag is absent, such as one sample of 1 bit. Tags that fail to
// parse leave these values standing. The open flag, the file and the memory copy are not touched
// here; Close deals with those.
void TIFFImage::Invalidate()
{
    m_nBigEndian = 0;
    m_nFirstIFDOffset = 0;
    m_nImageWidth = m_nImageLength = 0;
    m_nTileWidth = m_nTileLength = 0;
    m_TileOffsets.clear();
    m_Photometric = PHOTOMETRIC_MIN_IS_BLACK;
    m_nCompression = 0;
    m_nBitsPerSample = 1;
    m_nSamplesPerPixel = 1;
    m_nRowsPerStrip = 0;
    m_nPlanarConfig = 1;
    m_nCurrentStrip = 0xFFFFFFFFu;
    m_nBitsPerPixel = 0;
    m_nLineSize = 0;
    m_nCacheSize = 16384;
    m_nFillOrder = 1;
    m_Cache.Flush();
    m_StripOffsets.clear();
    m_StripByteCounts.clear();
    m_BitsPerSampleValues.clear();
    m_TiePoints.clear();
    m_PixelScale.clear();
    m_Transformation.clear();
    m_GeoText.clear();
    std::fill(std::begin(m_GeoKeyHeader), std::end(m_GeoKeyHeader), 0);
    m_GeoInfo.Clear();
    m_DoubleKeys.clear();
    m_GeoDoubles.clear();
    m_ColorMap.clear();
    m_pG4.reset();
    m_nPosition = 0;
    // Because the size is reset here, the open methods set it only after calling Invalidate; with
    // a size of 0 ReadAt returns nothing.
    m_nFileSize = 0;
    SetDefaultParameters();
}

// May be called repeatedly, and returns whether the image was open. The fields are reset even if
// it was not.
bool TIFFImage::Close()
{
    const bool wasOpen = m_bOpen;
    if (m_bOpen)
    {
        FreeContrastTable();
        m_Memory.clear();
        try
        {
            // An image held in memory never opened m_File, so there is no handle to close.
            if (m_File.m_hFile != CFile::hFileNull)
                m_File.Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
        }
        m_bOpen = false;
    }
    Invalidate();
    return wasOpen;
}

bool TIFFImage::IsSupportedFormat() const
{
    // 1 is uncompressed, 4 is CCITT Group 4 and 32773 is PackBits. Opening a file does not make
    // this test, so an image can be open and still not be supported.
    if (m_nCompression != 1 && m_nCompression != 4 && m_nCompression != 32773)
        return false;
    // The pixels are drawn from 1, 4 or 8 bits of one sample (grey or palette) or from 8-bit RGB;
    // any other layout (16-bit samples, an alpha channel) would come out as a black rectangle, so
    // the file is refused and the caller says so.
    if (m_nSamplesPerPixel == 1)
        return m_nBitsPerSample == 1 || m_nBitsPerSample == 4 || m_nBitsPerSample == 8;
    return m_nSamplesPerPixel == 3 && m_nBitsPerSample == 8;
}

bool TIFFImage::Open(const CString& path, bool computeHistogram)
{
    if (m_bOpen)
        Close();
    Invalidate();
    m_strRequestedPath = path;
    if (!m_File.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return false;
    // The flag must be set before ReadStructure, since ReadAt refuses a closed image and Close
    // releases the file only when the flag is set.
    m_bOpen = true;
    try
    {
        m_nFileSize = m_File.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
        Close();
        return false;
    }
    // ReadStructure has already closed the image when it fails, so nothing is left to undo here.
    if (!ReadStructure())
        return false;
    if (computeHistogram)
    {
        ComputeHistogram(m_nHistogramStep);
        ContrastTableLinear();
    }
    return true;
}

bool TIFFImage::OpenMemory(const std::uint8_t* data, std::uint64_t size)
{
    if (m_bOpen)
        Close();
    Invalidate();
    // A TIFF header is 8 bytes, so anything shorter is refused before it is copied.
    if (!data || size < 8)
        return false;
    // The data is copied, so the caller may free its buffer as soon as this returns.
    m_Memory.assign(data, data + size);
    m_nFileSize = size;
    m_bOpen = true;
    return ReadStructure();
}

bool TIFFImage::ReadStructure()
{
    std::uint8_t header[8];
    if (ReadAt(0, header, 8) != 8)
    {
        Close();
        return false;
    }
    // The two bytes of each mark are equal ("II" or "MM"), so it can be read before the byte order
    // is known.
    const std::uint16_t mark = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    if (mark == 0x4949)
        m_nBigEndian = 0;
    else if (mark == 0x4D4D)
        m_nBigEndian = 1;
    else
    {
        Close();
        return false;
    }
    // The number 42 is read in the byte order just set. BigTIFF files carry 43 and are refused
    // here.
    if (ConvertINT16(header + 2) != 42)
    {
        Close();
        return false;
    }
    m_nFirstIFDOffset = ConvertINT32(header + 4);
    ImageFileDirectory directory(*this, m_nFirstIFDOffset);
    if (directory.GetNumEntries() == 0)
    {
        Close();
        return false;
    }
    IFDEntry entry;
    // The result is ignored on purpose of the loop: an unknown or unreadable tag doesn't stop the
    // file from opening.
    for (std::uint32_t i = 0; directory.GetEntry(entry, i); ++i)
        ParseTIFFTag(entry);

    // Sizes that could not be addressed are refused here rather than wrapping later.
    m_nBitsPerPixel = m_nBitsPerSample * m_nSamplesPerPixel;
    // The product above can wrap in 32 bits: 65536 x 65536 gives 0. Testing each factor against 64
    // as well catches this, since factors within that limit multiply to 4096 at most.
    if (m_nImageWidth > kMaxImageDimension || m_nImageLength > kMaxImageDimension || m_nBitsPerSample > 64 ||
        m_nSamplesPerPixel > 64 || m_nBitsPerPixel > 128 || m_nTileWidth > kMaxImageDimension ||
        m_nTileLength > kMaxImageDimension)
    {
        Close();
        return false;
    }
    // Rows are padded to whole bytes: 100 pixels of 1 bit need (100 + 7) / 8 = 13 bytes. The cast
    // keeps the product in 64 bits.
    m_nLineSize = (static_cast<std::uint64_t>(m_nImageWidth) * m_nBitsPerPixel + 7) / 8;
    return true;
}

// Reads one integer in the file's byte order; p must point at a whole element. For types that are
// not integers it returns false and leaves `value` alone.
bool TIFFImage::ConvertElement(const IFDEntry& entry, const std::uint8_t* p, std::uint32_t& value) const
{
    switch (entry.m_nType)
    {
    case T_BYTE:
        value = p[0];
        return true;
    case T_SBYTE:
        value = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(p[0])));
        return true;
    case T_SHORT:
    case T_SSHORT:
        value = ConvertINT16(p);
        return true;
    case T_LONG:
    case T_SLONG:
        value = ConvertINT32(p);
        return true;
    default:
        return false;
    }
}

// On failure `value` is not changed, so a bad tag leaves the default from Invalidate in force.
// Exactly one element is accepted.
bool TIFFImage::ReadSingleInteger(const IFDEntry& entry, std::uint32_t& value)
{
    if (entry.m_nCount != 1)
        return false;
    if (!entry.IsOffset())
        return ConvertElement(entry, entry.m_Raw, value);
    std::uint8_t bytes[4];
    const std::uint32_t size = entry.GetBytesPerElement();
    // The size test protects the 4-byte buffer from 8-byte types such as RATIONAL.
    if (size > 4 || ReadAt(entry.GetValueOffset(), bytes, size) != size)
        return false;
    return ConvertElement(entry, bytes, value);
}

bool TIFFImage::ReadArrayInteger(const IFDEntry& entry, std::vector<std::uint32_t>& values)
{
    values.clear();
    if (entry.m_nCount == 0)
        return false;
    const std::uint32_t element = entry.GetBytesPerElement();
    std::uint32_t probe;
    // The trial conversion checks only the type, before any file access; its value is not used. It
    // turns away FLOAT, which has a fitting size of 4 but is no integer.
    if (element == 0 || element > 4 || !ConvertElement(entry, entry.m_Raw, probe))
        return false;
    const std::uint64_t total = entry.GetTotalNumBytes();
    std::vector<std::uint8_t> bytes;
    const std::uint8_t* p = entry.m_Raw;
    if (entry.IsOffset())
    {
        // A count that claims more bytes than the file holds is a lie: take nothing.
        if (entry.GetValueOffset() + total > m_nFileSize)
            return false;
        bytes.resize(static_cast<size_t>(total));
        if (ReadAt(entry.GetValueOffset(), bytes.data(), bytes.size()) != bytes.size())
            return false;
        p = bytes.data();
    }
    values.reserve(entry.m_nCount);
    for (std::uint32_t i = 0; i < entry.m_nCount; ++i)
    {
        std::uint32_t v = 0;
        ConvertElement(entry, p + static_cast<size_t>(i) * element, v);
        values.push_back(v);
    }
    return true;
}

bool TIFFImage::ReadColorMap(const IFDEntry& entry)
{
    std::vector<std::uint32_t> values;
    if (!ReadArrayInteger(entry, values))
    {
        m_ColorMap.clear();
        return false;
    }
    // Wider entries hold 16-bit colours and are scaled to 0..255: 65535 gives 255 and 32768 gives
    // 127. Byte entries are already in that range.
    if (entry.m_nType != T_BYTE && entry.m_nType != T_SBYTE)
        for (std::uint32_t& v : values)
            v = static_cast<std::uint32_t>((static_cast<std::uint64_t>(v & 0xFFFFu) * 255) / 65535);
    m_ColorMap = std::move(values);
    return true;
}

bool TIFFImage::ReadArrayDouble(const IFDEntry& entry, std::vector<double>& values)
{
    values.clear();
    if (entry.m_nCount == 0)
        return false;
    const std::uint64_t n = std::min<std::uint64_t>(entry.GetTotalNumBytes() / 8, entry.m_nCount);
    // A double takes 8 bytes and can't fit in the entry's 4, so values that are not at an offset
    // are refused. The size is checked against the file before the buffer is made.
    if (n == 0 || !entry.IsOffset() || entry.GetValueOffset() + n * 8 > m_nFileSize)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<size_t>(n * 8));
    if (ReadAt(entry.GetValueOffset(), bytes.data(), bytes.size()) != bytes.size())
        return false;
    values.reserve(static_cast<size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i)
        values.push_back(ConvertDouble(bytes.data() + i * 8));
    return true;
}

bool TIFFImage::ReadArrayASCII(const IFDEntry& entry)
{
    m_GeoText.clear();
    if (entry.m_nCount == 0)
        return false;
    // A text that runs off the file is refused before its buffer is made: a lying count would
    // otherwise allocate and clear gigabytes.
    if (entry.IsOffset() && entry.GetValueOffset() + static_cast<std::uint64_t>(entry.m_nCount) > m_nFileSize)
        return false;
    // The extra zero byte ends the text even if the file's own string has no terminator;
    // GetMapDescription relies on it.
    std::vector<char> text(entry.m_nCount + 1u, '\0');
    if (entry.IsOffset())
    {
        if (ReadAt(entry.GetValueOffset(), text.data(), entry.m_nCount) != entry.m_nCount)
            return false;
    }
    else
        std::memcpy(text.data(), entry.m_Raw, std::min<std::uint32_t>(entry.m_nCount, 4));
    m_GeoText = std::move(text);
    return true;
}

// Returns true when the tag was read or is one that is knowingly passed over, and false when it is
// unknown or its value can't be read. Values go straight into the members, so a repeated tag
// replaces the earlier one.
bool TIFFImage::ParseTIFFTag(const IFDEntry& entry)
{
    std::uint32_t v = 0;
    switch (entry.m_nTag)
    {
    case 254:
    case 255:
    case 263:
    case 270:
    case 271:
    case 272:
    case 274: // images are always read top row first
    case 282:
    case 283:
    case 290:
    case 291:
    case 296:
    case 305:
    case 306:
    case 325:
    case 338:
    case 33432:
        return true;
    case 34736:
        // A file whose parameters do not read is placed all the same; only its own system is
        // not known.
        if (!ReadArrayDouble(entry, m_GeoDoubles))
            m_GeoDoubles.clear();
        return true;
    case 256:
        return ReadSingleInteger(entry, m_nImageWidth);
    case 257:
        return ReadSingleInteger(entry, m_nImageLength);
    case 258:
        if (!ReadArrayInteger(entry, m_BitsPerSampleValues))
            return false;
        // The tag has one value for each sample, and the first stands for all of them: 8, 8, 8
        // gives 8. A successful read has at least one element, so front() exists.
        m_nBitsPerSample = m_BitsPerSampleValues.front();
        return true;
    case 259:
        return ReadSingleInteger(entry, m_nCompression);
    case 262:
        if (!ReadSingleInteger(entry, v))
            return false;
        m_Photometric = static_cast<PHOTOMETRIC_INTERPRETATION>(v);
        return true;
    case 266:
        return ReadSingleInteger(entry, m_nFillOrder);
    case 273:
        return ReadArrayInteger(entry, m_StripOffsets);
    case 279:
        // Group 4 strips are read by their byte counts; without usable counts the reader falls
        // back on a bound from the strip's raw size.
        if (!ReadArrayInteger(entry, m_StripByteCounts))
            m_StripByteCounts.clear();
        return true;
    case 277:
        return ReadSingleInteger(entry, m_nSamplesPerPixel);
    case 278:
        return ReadSingleInteger(entry, m_nRowsPerStrip);
    case 284:
        return ReadSingleInteger(entry, m_nPlanarConfig);
    case 320:
        return ReadColorMap(entry);
    case 322:
        return ReadSingleInteger(entry, m_nTileWidth);
    case 323:
        return ReadSingleInteger(entry, m_nTileLength);
    case 324:
        return ReadArrayInteger(entry, m_TileOffsets);
    case 33550:
        return ReadArrayDouble(entry, m_PixelScale);
    case 33922:
        return ReadArrayDouble(entry, m_TiePoints);
    case 34264:
        return ReadArrayDouble(entry, m_Transformation);
    case 34735:
        return ReadGeoDirectory(entry);
    case 34737:
        return ReadArrayASCII(entry);
    default:
        return false;
    }
}

CString TIFFImage::GetMapDescription()
{
    if (m_GeoText.empty())
        return CString();
    CString text(m_GeoText.data());
    // Line feeds must be replaced before the bars. The other way round, the line feed of each
    // "\r\n" put in for a bar would be replaced again, giving "\r\r\n".
    text.Replace(L"\n", L"\r\n");
    text.Replace(L"|", L"\r\n");
    return text;
}
