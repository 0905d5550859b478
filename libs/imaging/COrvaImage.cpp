// COrvaImage: opening and reading .oif files, and building them from other images.
#include "imaging/COrvaImage.h"
#include "imaging/CSampleField.h"

#include "core/Collections.h"
#include "core/DurableFile.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Reads and builds .oif files, which hold a header, a chain of tiled image levels at growing
// reduction factors and an optional colour map. Load follows the chain into m_Levels, where the
// front is the full-size level, and ReadLine serves rows from it or from a reduced level that
// suits the caller's step. A build starts with BeginBuild, which opens a temporary file, runs its
// steps inside RunBuild and ends in FinishBuild, which commits and reopens the result or removes
// it. Copies read the source again for each level; transformed images and mosaics fill level 0
// first and reduce it from the file. All levels share m_File and m_Header, and offsets are known
// only after data is written, so headers are written more than once.
std::uint16_t COrvaImage::m_wQuality = 70;

namespace
{
// Halves away from zero.
long Nearest(double v)
{
    // The cast cuts towards zero, so the half is added away from zero first: 2.5 gives 3 and -2.5
    // gives -3.
    return static_cast<long>(v > 0 ? v + 0.5 : v - 0.5);
}

// Keeps every f-th pixel of a row in place.
void ReduceRow(std::uint8_t* row, std::uint32_t width, std::uint32_t f, std::uint32_t bytesPerPixel)
{
    if (f <= 1 || (bytesPerPixel != 1 && bytesPerPixel != 3))
        return;
    // Going left to right is what makes this work in place: pixel j comes from j * f, never to its
    // left, so no pixel is overwritten before it is read. A width of 10 with f 4 keeps pixels 0
    // and 4; the bytes after them stay as they were.
    for (std::uint32_t j = 0; j < width / f; ++j)
        std::memmove(row + static_cast<std::size_t>(j) * bytesPerPixel,
                     row + static_cast<std::size_t>(j) * f * bytesPerPixel, bytesPerPixel);
}

std::uint8_t ClampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}
} // namespace

// Reduction factors from 4 up to limit, each three times the one before, except that the final
// step is a doubling when a tripling no longer fits. A limit of 16 gives 4 and 12, a limit of 30
// gives 4, 12 and 24, and a limit below 4 gives none.
std::vector<std::uint32_t> OifPyramidFactors(std::uint32_t limit)
{
    std::vector<std::uint32_t> factors;
    std::uint32_t factor = 4, step = 3;
    while (factor <= limit)
    {
        bool last = factor * step > limit;
        // Once the step is 2 the loop ends after one more factor: tripling did not fit, so neither
        // does doubling twice.
        if (last && factor * 2 <= limit)
            step = 2;
        factors.push_back(factor);
        factor *= step;
    }
    return factors;
}

COrvaImage::COrvaImage()
{
    m_pfnProgress = nullptr;
    m_nProgressStep = 10;
}

COrvaImage::~COrvaImage()
{
    Close();
}

CString COrvaImage::GetMapDescription()
{
    return IsOpen() ? CString(L"Orva Image Format.") : CString();
}

CString COrvaImage::GetFileName()
{
    const int slash = std::max(m_strPath.ReverseFind(L'\\'), m_strPath.ReverseFind(L'/'));
    return m_strPath.Mid(slash + 1);
}

bool COrvaImage::IsOpen() const
{
    // Also true during a build as soon as level 0 is in m_Levels, since the builders set m_bLoaded
    // themselves.
    return m_bLoaded && m_File.m_hFile != CFile::hFileNull && !m_Levels.empty();
}

void COrvaImage::Reset()
{
    m_Levels.clear();
    m_HeldTiles.clear();
    m_Buffers.clear();
}

bool COrvaImage::Close()
{
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
    Reset();
    m_bLoaded = false;
    return true;
}

bool COrvaImage::Open(const CString& path, bool /*computeHistogram*/)
{
    if (m_File.m_hFile != CFile::hFileNull)
        Close();
    if (!m_File.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    m_strPath = path;
    SetDefaultParameters();
    // A file that fails to load is closed again, so a failed Open leaves no handle and no levels
    // behind.
    if (!Load())
    {
        Close();
        return false;
    }
    return true;
}

bool COrvaImage::Load()
{
    m_bLoaded = false;
    Reset();
    m_ColorMap.clear();
    if (!OifSeekTo(m_File, 0))
        return false;
    if (!OifReadExactly(m_File, &m_Header, sizeof m_Header))
        return false;
    // Versions 0 and 1 are accepted; the builders write 1.
    if (m_Header.magic != kOifMagic || m_Header.version >= 2)
        return false;
    std::uint32_t offset = m_Header.firstLevelOffset;
    // The same variable goes in by value and comes back as the next offset. The level count bounds
    // the walk, so a chain that points back to itself still ends. A bad reduced level ends the
    // chain but keeps the levels before it; a bad level 0 leaves m_bLoaded false and Load fails.
    for (std::uint32_t i = 0; i < kOifMaxLevels && offset != 0; ++i)
        if (!LoadPyramidLevel(offset, offset))
            break;
    // A colour map that cannot be read does not stop the image from opening; it is then shown as
    // having none.
    if (!ReadColorMap())
        m_ColorMap.clear();
    // Room for one full row of level 0 tiles and one more, so that reading along a row can keep
    // its tiles in the pool.
    if (m_bLoaded)
        m_nMaxBuffers = static_cast<int>(m_Levels.front()->TilesAcross()) + 1;
    if (GetBitsPerPixel() < 9)
        ContrastTableLinear();
    return m_bLoaded;
}

bool COrvaImage::LoadPyramidLevel(std::uint32_t offset, std::uint32_t& next)
{
    auto level = std::make_unique<CImageBlock>(this);
    if (!level->Load(m_File, offset))
        return false;
    // Every level shares level 0's tile size and pixel size (the pool's buffers are level-0 tiles),
    // and no reduced level is larger than level 0.
    if (!m_Levels.empty())
    {
        // Factors must rise strictly from level to level; the ReadLine that takes a step searches
        // m_Levels in that order.
        const OIF_LEVEL_HEADER &h0 = m_Levels.front()->m_Header, &h = level->m_Header;
        if (h.tileWidth != h0.tileWidth || h.tileHeight != h0.tileHeight || h.bitsPerPixel != h0.bitsPerPixel ||
            h.columns > h0.columns || h.rows > h0.rows || h.factor <= m_Levels.back()->m_Header.factor)
            return false;
    }
    else if (level->m_Header.factor != 1)
        return false;
    // Set only for an accepted level, so a rejected one leaves the caller's offset alone.
    next = level->m_Header.nextLevelOffset;
    m_Levels.push_back(std::move(level));
    m_bLoaded = true;
    return true;
}

bool COrvaImage::ReadColorMap()
{
    // Offset 0 means the file has no colour map, which counts as success; Load has already emptied
    // m_ColorMap.
    if (m_Header.colorMapOffset == 0)
        return true;
    if (!OifSeekTo(m_File, m_Header.colorMapOffset))
        return false;
    // This counts 32-bit values, not colours: a full map of 256 colours has a count of 768 and
    // takes 3072 bytes after it.
    std::uint32_t count = 0;
    try
    {
        if (m_File.Read(&count, 4) != 4)
            return false;
        m_nContrast = 50;
        m_nBrightness = 50;
        // A colour map holds three values per colour, at most 256 colours.
        if (count == 0 || count % 3 != 0 || count > 3 * 256)
            return false;
        // Read into a local vector first, so m_ColorMap changes only once all values have arrived.
        std::vector<std::uint32_t> values(count);
        if (m_File.Read(values.data(), count * 4) != count * 4)
            return false;
        // Each value takes 32 bits in the file but only its low byte counts.
        for (auto& v : values)
            v &= 0xFF;
        m_ColorMap = std::move(values);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

unsigned long COrvaImage::GetNumColumns() const
{
    return IsOpen() ? m_Levels.front()->m_Header.columns : 0;
}

unsigned long COrvaImage::GetNumRows() const
{
    return IsOpen() ? m_Levels.front()->m_Header.rows : 0;
}

unsigned long COrvaImage::GetBitsPerPixel() const
{
    return IsOpen() ? m_Levels.front()->m_Header.bitsPerPixel : 0;
}

unsigned long COrvaImage::GetNumComponents() const
{
    return IsOpen() ? m_Levels.front()->m_Header.components : 0;
}

bool COrvaImage::GetProjectionInfo(CMapProjection& projection) const
{
    if (!IsOpen())
        return false;
    // The header holds the raw bytes of the object, so the memory layout of CMapProjection, like
    // that of CAffine below, is part of the file format.
    std::memcpy(static_cast<void*>(&projection), m_Header.projection, sizeof projection);
    return projection.IsSet();
}

bool COrvaImage::SetProjectionInfo(const CMapProjection& projection)
{
    if (IsOpen())
        return false;
    // Changes only the header in memory; nothing is written here, and the call is refused while an
    // image is open.
    std::memcpy(m_Header.projection, &projection, sizeof projection);
    return true;
}

bool COrvaImage::GetImageToMapAffine(CAffine& affine) const
{
    if (!IsOpen())
        return false;
    std::memcpy(static_cast<void*>(&affine), m_Header.imageToMap, sizeof affine);
    if (m_LinearUnits != UNITS_NOT_SET)
        ConvertAffineToMap(affine);
    return affine.IsSet();
}

bool COrvaImage::GetMapToImageAffine(CAffine& affine) const
{
    if (!IsOpen())
        return false;
    std::memcpy(static_cast<void*>(&affine), m_Header.mapToImage, sizeof affine);
    return affine.IsSet();
}

PHOTOMETRIC_INTERPRETATION COrvaImage::GetPhotometricInterpretation()
{
    // The colour map is asked first, because palette images also have 8 bits per pixel and would
    // otherwise pass for grey ones.
    if (HasColorMap())
        return PHOTOMETRIC_PALETTE_COLOR;
    return GetBitsPerPixel() <= 8 ? PHOTOMETRIC_MIN_IS_BLACK : PHOTOMETRIC_RGB_COLOR;
}

bool COrvaImage::ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer)
{
    if (buffer == nullptr || !IsOpen())
        return false;
    return m_Levels.front()->ReadRow(m_File, row, firstColumn, count, buffer);
}

bool COrvaImage::ReadLine(std::uint32_t row, void* buffer)
{
    if (buffer == nullptr || !IsOpen())
        return false;
    return m_Levels.front()->ReadRow(m_File, row, 0, m_Levels.front()->m_Header.columns, buffer);
}

bool COrvaImage::ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, double step,
                          int& outStep, void* buffer)
{
    if (buffer == nullptr || !IsOpen())
        return false;
    // Small steps are served at full size, and outStep tells the caller that the pixels were not
    // reduced.
    if (!HasPyramid() || step < 3.0)
    {
        outStep = 1;
        return ReadLine(row, firstColumn, count, buffer);
    }
    // Picks the level before the first one whose factor reaches step + 1, or the last level if
    // none does. With factors 1, 4, 12 and 24, step 5 takes 4, step 11 still takes 4 because 12
    // reaches 12, step 11.5 takes 12 and step 30 takes 24.
    std::size_t chosen = m_Levels.size() - 1;
    for (std::size_t i = 1; i < m_Levels.size(); ++i)
        if (m_Levels[i]->m_Header.factor >= step + 1)
        {
            chosen = i - 1;
            break;
        }
    CImageBlock& level = *m_Levels[chosen];
    const std::uint32_t f = level.m_Header.factor;
    outStep = static_cast<int>(f);
    // Positions are given at full size and divided down: with factor 4, row 50 from column 40 for
    // 200 pixels becomes row 12 from column 10 for 50 pixels. The caller uses outStep to know how
    // many pixels came back.
    return level.ReadRow(m_File, row / f, firstColumn / f, count / f, buffer);
}

// ---- Building --------------------------------------------------------------------------------------

bool COrvaImage::Progress(const wchar_t* text, int percent)
{
    // UpdateProgress takes 16-bit characters, so the text is copied one by one, with its ending
    // zero. The builders treat a false result inside their row and tile loops as a cancel.
    std::vector<unsigned short> wide(text, text + std::wcslen(text) + 1);
    return UpdateProgress(wide.data(), percent);
}

bool COrvaImage::WriteHeaderOnly()
{
    // Stamps magic and version on each write, since BeginBuild zeroes the whole header. A failing
    // Write throws CFileException, which RunBuild turns into a failed build.
    m_Header.magic = kOifMagic;
    m_Header.version = 1;
    if (!OifSeekTo(m_File, 0))
        return false;
    m_File.Write(&m_Header, sizeof m_Header);
    return true;
}

bool COrvaImage::WriteHeaders()
{
    if (!WriteHeaderOnly())
        return false;
    // All levels are saved again, not just the newest, because the link to the next level is
    // filled in after a level's own data.
    for (auto& level : m_Levels)
        if (!level->Save(m_File))
            return false;
    return true;
}

bool COrvaImage::BeginBuild(const CString& path)
{
    if (IsOpen())
        return false;
    Reset();
    m_bLoaded = false;
    m_ColorMap.clear();
    m_bCarriesColorMap = false;
    m_bSampledBuild = false;
    std::memset(&m_Header, 0, sizeof m_Header);
    // The first level follows directly behind the file header, and Load starts its walk from this
    // offset.
    m_Header.unnamed = 1;
    m_Header.firstLevelOffset = kOifHeaderSize;
    // Identity affines stand in until a builder copies its own over them; the mosaic builder sets
    // none and keeps these.
    CAffine identity;
    std::memcpy(m_Header.imageToMap, &identity, sizeof identity);
    std::memcpy(m_Header.mapToImage, &identity, sizeof identity);
    if (m_File.m_hFile != CFile::hFileNull)
        m_File.Close();
    // The file is written under a temporary name beside the target and takes the target's name
    // only when it is complete: a failed or cancelled build leaves nothing that opens as an image.
    m_strPath = path;
    m_strBuildPath = DurableFile::TempPathFor(path.GetString());
    // An empty build path tells FinishBuild that there is no temporary file to commit or remove.
    if (m_strBuildPath.IsEmpty())
        return false;
    // modeCreate empties a file left under this name. Read access is needed as well, because
    // reduced levels can be made by reading level 0 back.
    return m_File.Open(m_strBuildPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone) != FALSE;
}

// Ends a build on success and on failure alike, and is also what callers return when BeginBuild
// fails. A true result means that the finished file is in place under its target name and open for
// reading.
bool COrvaImage::FinishBuild(bool ok)
{
    try
    {
        // Flushing and closing can still report a failed write, and such a file must not be
        // committed, so both can turn ok to false.
        if (ok && m_File.m_hFile != CFile::hFileNull)
            m_File.Flush();
    }
    catch (CFileException* e)
    {
        e->Delete();
        ok = false;
    }
    if (m_File.m_hFile != CFile::hFileNull)
    {
        try
        {
            m_File.Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
            ok = false;
        }
    }
    // Levels and buffers of the build go before the file is opened again, so the reader starts
    // from what is on disk.
    Reset();
    m_bLoaded = false;
    // The member is emptied before anything else can fail, so the temporary name is used up by
    // this one call.
    const CString temp = m_strBuildPath;
    m_strBuildPath.Empty();
    if (temp.IsEmpty())
        return false;
    if (ok && DurableFile::Commit(temp.GetString(), m_strPath.GetString()))
    {
        // Open on the finished file, as a reader would.
        if (Open(m_strPath, false))
            return true;
        // The file was committed but does not load, so it is removed rather than left under the
        // target name.
        try
        {
            CFile::Remove(m_strPath);
        }
        catch (CFileException* e)
        {
            e->Delete();
        }
        return false;
    }
    // Reached when a step failed or the commit did; the temporary file goes and the target name is
    // not touched here.
    try
    {
        CFile::Remove(temp);
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    return false;
}

// Runs the steps of a build and passes their result to FinishBuild. A file error or a lack of
// memory counts as a failed step, so the temporary file is cleaned up in those cases too.
template <typename Steps> bool COrvaImage::RunBuild(Steps&& steps)
{
    bool ok = false;
    try
    {
        ok = steps();
    }
    catch (CFileException* e)
    {
        e->Delete();
        ok = false;
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    return FinishBuild(ok);
}

std::unique_ptr<CImageBlock> COrvaImage::NewLevel(std::uint32_t factor, std::uint32_t columns, std::uint32_t rows,
                                                  std::uint32_t bitsPerPixel, std::uint32_t components)
{
    auto level = std::make_unique<CImageBlock>(this);
    OIF_LEVEL_HEADER& h = level->m_Header;
    h.unnamed = 1;
    h.factor = factor;
    // The tile loops in CreateFromImageTransform use 256 and 32 as fixed numbers, so a change here
    // has to be made there as well.
    h.tileWidth = 256;
    h.tileHeight = 32;
    h.columns = columns;
    h.rows = rows;
    h.bitsPerPixel = bitsPerPixel;
    h.components = components;
    return level;
}

bool COrvaImage::CreateFromImage(const CString& path, CImage& source)
{
    return CreateFromImage(path, source,
                           CRect(0, 0, static_cast<int>(source.GetNumColumns()), static_cast<int>(source.GetNumRows())));
}

bool COrvaImage::CreateFromImage(const CString& path, CImage& source, const CRect& rect)
{
    CAffine affine;
    CMapProjection projection;
    // The results are not checked: a source without a map position still gets copied, with affine
    // and projection as these calls leave them.
    source.GetImageToMapAffine(affine);
    source.GetProjectionInfo(projection);
    return CreateFromImage(path, source, rect, affine, projection);
}

bool COrvaImage::CreateFromImage(const CString& path, CImage& source, const CRect& rect, const CAffine& affine,
                                 const CMapProjection& projection)
{
    return BuildCopy(path, source, nullptr, rect, affine, projection);
}

bool COrvaImage::CreateFromSampledProjection(const CString& path, CImage& source, CSampleField& field,
                                             const CRect& rect, const CAffine& affine,
                                             const CMapProjection& projection)
{
    return BuildCopy(path, source, &field, rect, affine, projection);
}

bool COrvaImage::BuildCopy(const CString& path, CImage& source, CSampleField* field, const CRect& rect,
                           const CAffine& affine, const CMapProjection& projection)
{
    if (IsOpen())
        return false;
    CWaitCursor wait;
    // A sampled build reads its sample field, whose grid has a size of its own.
    const unsigned long columns = field ? field->m_nColumns : source.GetNumColumns();
    const unsigned long rows = field ? field->m_nRows : source.GetNumRows();
    // The rectangle is half open, so right may equal the number of columns and bottom the number
    // of rows. An empty rectangle is refused, which also covers a source that reports no pixels.
    // All this is checked before a file is created.
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
        static_cast<unsigned long>(rect.right) > columns || static_cast<unsigned long>(rect.bottom) > rows ||
        (!field && !source.IsOpen()))
        return false;
    if (!BeginBuild(path))
        return FinishBuild(false);
    return RunBuild([&] {
        // The copy starts at the corner of the rectangle, so the affine is moved by that corner.
        // The reverse is derived after the move, so that both affines in the header describe the
        // same position.
        CAffine moved = affine;
        if (rect.left != 0 || rect.top != 0)
            moved.Move(-static_cast<double>(rect.left), -static_cast<double>(rect.top));
        CAffine reversed = moved;
        reversed.Reverse();
        std::memcpy(m_Header.imageToMap, &moved, sizeof moved);
        std::memcpy(m_Header.mapToImage, &reversed, sizeof reversed);
        std::memcpy(m_Header.projection, &projection, sizeof projection);
        // Samples are red-green-blue whatever the source: the source's colour map stays behind.
        m_bSampledBuild = field != nullptr;
        m_bCarriesColorMap = !field && source.HasColorMap();
        // The header goes out first to take up its place at the start of the file, ahead of the
        // levels.
        bool ok = WriteHeaderOnly() && BuildLevels(source, field, rect);
        // The colour map lands behind all levels, and its offset is known only then, so the header
        // is written a second time.
        if (ok && m_bCarriesColorMap)
            ok = SaveColorMap(source) && WriteHeaderOnly();
        return ok;
    });
}

bool COrvaImage::BuildLevels(CImage& source, CSampleField* field, const CRect& rect)
{
    const std::uint32_t width = static_cast<std::uint32_t>(rect.right - rect.left);
    const std::uint32_t height = static_cast<std::uint32_t>(rect.bottom - rect.top);
    // Dividing by 64 keeps at least 64 pixels on the shorter side of the smallest level. For 2000
    // by 1500 the limit is 23, the factors are 4 and 12, and the last level is 166 by 125.
    const std::uint32_t limit = std::min(width, height) / 64;
    if (!CreatePyramidLevel(source, 1, rect, field, false))
        return false;
    const std::vector<std::uint32_t> factors = OifPyramidFactors(limit);
    for (std::size_t i = 0; i < factors.size(); ++i)
        if (!CreatePyramidLevel(source, factors[i], rect, field, i + 1 == factors.size()))
            return false;
    return true;
}

bool COrvaImage::CreatePyramidLevel(CImage& source, std::uint32_t f, const CRect& rect, CSampleField* field,
                                    bool last)
{
    const std::uint32_t width = static_cast<std::uint32_t>(rect.right - rect.left);
    const std::uint32_t height = static_cast<std::uint32_t>(rect.bottom - rect.top);
    // Left-over pixels are cut off by the division: 1001 columns at factor 4 give 250. Samples
    // from a field are stored as 24 bits in 3 components whatever the source has.
    auto level = NewLevel(f, width / f, height / f,
                          field ? 24 : static_cast<std::uint32_t>(source.GetBitsPerPixel()),
                          field ? 3 : static_cast<std::uint32_t>(source.GetNumComponents()));
    const OIF_LEVEL_HEADER& h = level->m_Header;
    if (h.bitsPerPixel != 8 && h.bitsPerPixel != 24)
        return false;
    if (!level->InitFromImage(m_File, source))
        return false;
    // From here IsOpen is true for the image under construction. The block itself does not move
    // when m_Levels grows, so lv and h stay valid until the level is removed.
    m_bLoaded = true;
    m_Levels.push_back(std::move(level));
    CImageBlock& lv = *m_Levels.back();
    // Takes the unfinished level out again, which destroys it, so lv and h must not be used after
    // this call.
    auto fail = [&] {
        m_Levels.pop_back();
        return false;
    };
    const std::uint32_t bpp = (h.bitsPerPixel + 7) / 8;
    // Sized for the unreduced width, because a full source row is read first and then thinned in
    // place.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * bpp + 8);
    for (std::uint32_t i = 0; i < lv.m_Header.rows; ++i)
    {
        // Multiplied in 64 bits, since a row number times 100 can pass the 32-bit range.
        const int percent = static_cast<int>(static_cast<std::uint64_t>(i) * 100 / lv.m_Header.rows);
        // With step 10 and 1000 rows, rows 0 to 9 all stand at 0 percent and each reports. A step
        // of 0 turns reporting off and keeps the remainder from dividing by zero.
        if (m_nProgressStep > 0 && percent % m_nProgressStep == 0 && !Progress(L"Calculating...", percent))
            return fail();
        // A reduced level takes every f-th row as it is, without averaging: at factor 4, rows 0, 1
        // and 2 come from source rows 0, 4 and 8 of the rectangle.
        const std::uint32_t sourceRow = i * f + static_cast<std::uint32_t>(rect.top);
        if (sourceRow >= (field ? static_cast<std::uint32_t>(rect.bottom) : source.GetNumRows()))
            break;
        const bool read = field ? field->ReadSamples(sourceRow, static_cast<std::uint32_t>(rect.left), width, row.data())
                                : source.ReadLine(sourceRow, static_cast<std::uint32_t>(rect.left), width, row.data());
        if (!read)
            return fail();
        ReduceRow(row.data(), width, f, bpp);
        if (!lv.WriteRow(m_File, i, 0, lv.m_Header.columns, row.data()))
            return fail();
    }
    // Tiles still held in memory must reach the file before its end is taken as the place for the
    // next level.
    if (!lv.FlushTiles(m_File))
        return fail();
    if (!last)
        lv.m_Header.nextLevelOffset = static_cast<std::uint32_t>(m_File.SeekToEnd());
    return WriteHeaders();
}

// Makes a reduced level by reading level 0 back from the file being built. It serves builds whose
// level 0 exists nowhere else, such as transformed images and mosaics. A failure leaves the new
// level in m_Levels, and FinishBuild clears it.
bool COrvaImage::CreatePyramidLevelFromBlock(CImageBlock& level0, std::uint32_t f, bool last)
{
    auto level = NewLevel(f, level0.m_Header.columns / f, level0.m_Header.rows / f, level0.m_Header.bitsPerPixel,
                          level0.m_Header.components);
    const OIF_LEVEL_HEADER& h = level->m_Header;
    if (!level->InitFromBlock(m_File, level0))
        return false;
    m_bLoaded = true;
    m_Levels.push_back(std::move(level));
    CImageBlock& lv = *m_Levels.back();
    const std::uint32_t bpp = (h.bitsPerPixel + 7) / 8;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(level0.m_Header.columns) * bpp + 1);
    for (std::uint32_t i = 0; i < lv.m_Header.rows && i * f < level0.m_Header.rows; ++i)
    {
        if (!level0.ReadRow(m_File, i * f, 0, level0.m_Header.columns, row.data()))
            return false;
        // As in CreatePyramidLevel, every f-th pixel of every f-th row is kept, here from a row of
        // level 0 instead of the source.
        ReduceRow(row.data(), level0.m_Header.columns, f, bpp);
        if (!lv.WriteRow(m_File, i, 0, lv.m_Header.columns, row.data()))
            return false;
    }
    if (!lv.FlushTiles(m_File))
        return false;
    if (!last)
        lv.m_Header.nextLevelOffset = static_cast<std::uint32_t>(m_File.SeekToEnd());
    return WriteHeaders();
}

bool COrvaImage::BuildReducedLevelsFromBlock(std::uint32_t limit)
{
    const std::vector<std::uint32_t> factors = OifPyramidFactors(limit);
    // The front must already be the finished level 0. Its block stays where it is while new levels
    // are added behind it, so the reference passed here remains valid through the call.
    for (std::size_t i = 0; i < factors.size(); ++i)
        if (!CreatePyramidLevelFromBlock(*m_Levels.front(), factors[i], i + 1 == factors.size()))
            return false;
    return true;
}

bool COrvaImage::SaveColorMap(CImage& source)
{
    const std::uint32_t count = static_cast<std::uint32_t>(source.GetColorMapSize());
    // Writes what ReadColorMap expects at this offset: a 32-bit count and then that many 32-bit
    // values. The offset changes only in memory, so the caller has to write the header afterwards.
    m_Header.colorMapOffset = static_cast<std::uint32_t>(m_File.SeekToEnd());
    m_File.Write(&count, 4);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint32_t v = source.GetColorEntry(static_cast<int>(i));
        m_File.Write(&v, 4);
    }
    // A source that claims a colour map but has no entries makes the build fail.
    return count != 0;
}

// Builds an upright image from a part of the source that may lie turned on the map. The four
// corners give the bounding box on the map, and each new pixel is then carried back through the
// affine to the nearest source pixel, so the result has no holes between pixels.
bool COrvaImage::CreateFromImageTransform(const CString& path, CImage& source, const CRect& rect,
                                          const CAffine& affine, const CMapProjection& projection)
{
    if (IsOpen())
        return false;
    CWaitCursor wait;
    // The outline of the rectangle on the map, and the new image's size at the source's pixel size.
    bool first = true;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    const double cx[4] = {double(rect.left), double(rect.left), double(rect.right), double(rect.right)};
    const double cy[4] = {double(rect.top), double(rect.bottom), double(rect.top), double(rect.bottom)};
    // All four corners are needed: under a rotation, any of them can hold the smallest or largest
    // x or y.
    for (int i = 0; i < 4; ++i)
    {
        double x, y;
        if (!affine.ForwardTransform(cx[i], cy[i], x, y))
            return false;
        minX = first ? x : std::min(minX, x);
        maxX = first ? x : std::max(maxX, x);
        minY = first ? y : std::min(minY, y);
        maxY = first ? y : std::max(maxY, y);
        first = false;
    }
    const double sx = source.GetScaleX(), sy = source.GetScaleY();
    if (std::fabs(sx) < 1e-12 || std::fabs(sy) < 1e-12)
        return false;
    // Map extent divided by pixel size: a box 500 units wide at 2 units per pixel gives 250
    // columns.
    const double fc = (maxX - minX) / sx, fr = (maxY - minY) / sy;
    // Written as a negated condition so that a NaN is refused too, along with negative sizes from
    // a negative scale.
    if (!(fc >= 1 && fr >= 1 && fc <= kMaxImageDimension && fr <= kMaxImageDimension))
        return false;
    const std::uint32_t columns = static_cast<std::uint32_t>(fc), rows = static_cast<std::uint32_t>(fr);
    const unsigned long bits = source.GetBitsPerPixel();
    if (bits != 8 && bits != 24)
        return false;
    if (!BeginBuild(path))
        return FinishBuild(false);
    return RunBuild([&] {
        CAffine out;
        // Row 0 lies at the top edge maxY and y falls by sy per row, which is what the pixel loop
        // below uses.
        out.SetScaleAndOffset(sx, -sy, minX, maxY);
        CAffine rev = out;
        rev.Reverse();
        std::memcpy(m_Header.imageToMap, &out, sizeof out);
        std::memcpy(m_Header.mapToImage, &rev, sizeof rev);
        std::memcpy(m_Header.projection, &projection, sizeof projection);
        m_bCarriesColorMap = source.HasColorMap();
        bool ok = WriteHeaderOnly();
        auto level = NewLevel(1, columns, rows, static_cast<std::uint32_t>(bits),
                              static_cast<std::uint32_t>(source.GetNumComponents()));
        ok = ok && level->InitFromImage(m_File, source);
        if (ok)
        {
            m_Levels.push_back(std::move(level));
            m_bLoaded = true;
            CImageBlock& lv = *m_Levels.front();
            const std::uint32_t bpp = (static_cast<std::uint32_t>(bits) + 7) / 8;
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(256) * bpp);
            // Rounded up for progress only: 1000 by 100 pixels count as 4 by 4 tiles. The counter
            // stays below this total, so the percentage stays below 100.
            const std::uint64_t total = static_cast<std::uint64_t>(columns / 256 + 1) * (rows / 32 + 1);
            std::uint64_t counter = 0;
            // Goes tile by tile rather than along whole rows, so that the work stays within one
            // tile of the new level for its 32 rows.
            for (std::uint32_t x0 = 0; ok && x0 < columns; x0 += 256)
                for (std::uint32_t y0 = 0; ok && y0 < rows; y0 += 32)
                {
                    const int percent = static_cast<int>(counter * 100 / total);
                    if (m_nProgressStep > 0 && percent % m_nProgressStep == 0 && !Progress(L"Calculating...", percent))
                    {
                        ok = false;
                        break;
                    }
                    // The last tile column is narrower: at 1000 columns, x0 768 leaves 232 pixels.
                    const std::uint32_t w = std::min<std::uint32_t>(256, columns - x0);
                    for (std::uint32_t r = y0; ok && r < y0 + 32 && r < rows; ++r)
                    {
                        // The row is read before it is filled, so pixels that find no source pixel
                        // keep what the level already holds.
                        ok = lv.ReadRow(m_File, r, x0, w, buffer.data());
                        for (std::uint32_t c = x0; ok && c < x0 + w; ++c)
                        {
                            double px = 0, py = 0;
                            if (!affine.ReverseTransform(minX + c * sx, maxY - r * sy, px, py))
                                continue;
                            // The nearest pixel is taken instead of a blend, which matters for
                            // palette images: a mean of two colour indexes would be an unrelated
                            // colour.
                            const long ix = Nearest(px), iy = Nearest(py);
                            // Rounding can land just outside the rectangle, and a pixel there is
                            // left as it was, even if the source has one at that position.
                            if (ix >= rect.left && ix < rect.right && iy >= rect.top && iy < rect.bottom)
                                ok = source.ReadLine(static_cast<std::uint32_t>(iy), static_cast<std::uint32_t>(ix), 1,
                                                     buffer.data() + static_cast<std::size_t>(c - x0) * bpp);
                        }
                        ok = ok && lv.WriteRow(m_File, r, x0, w, buffer.data());
                    }
                    ++counter;
                }
            ok = ok && lv.FlushTiles(m_File);
            if (ok)
            {
                // Level 0 is flushed and its headers are saved before the reduced levels are made
                // from it.
                lv.m_Header.nextLevelOffset = static_cast<std::uint32_t>(m_File.SeekToEnd());
                ok = WriteHeaders();
            }
            if (ok)
            {
                Progress(L"Computing pyramid images...", 95);
                ok = BuildReducedLevelsFromBlock(std::min(columns, rows) / 64);
            }
            if (ok && source.HasColorMap())
                ok = SaveColorMap(source) && WriteHeaderOnly();
        }
        return ok;
    });
}

// ---- Mosaics ------------------------------------------------------------------------------------------

bool COrvaImage::CreateImageFromImages(const CString& path, const CRect& mosaic, CPtrArray& images, CPtrArray& infos,
                                       SCALING_TYPE scaling)
{
    // The two arrays are read in pairs: infos[i] says where images[i] goes, so their lengths must
    // agree.
    if (IsOpen() || images.GetSize() == 0 || images.GetSize() != infos.GetSize())
        return false;
    CWaitCursor wait;
    // Only the size of the mosaic rectangle is used; destination columns and rows in the infos
    // count from its top left corner.
    const long width = mosaic.right - mosaic.left, height = mosaic.bottom - mosaic.top;
    if (width <= 0 || height <= 0 || width > long(kMaxImageDimension) || height > long(kMaxImageDimension))
        return false;
    CImage* firstSource = static_cast<CImage*>(images[0]);
    if (!firstSource)
        return false;
    if (!BeginBuild(path))
        return FinishBuild(false);
    return RunBuild([&] {
        bool ok = WriteHeaderOnly();
        const std::uint32_t components = static_cast<std::uint32_t>(firstSource->GetNumComponents());
        // Always 24 bits per pixel. The first image supplies the component count, with 3 used if
        // it reports none, and also initialises the level.
        auto level = NewLevel(1, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 24,
                              components ? components : 3);
        ok = ok && level->InitFromImage(m_File, *firstSource);
        if (ok)
        {
            m_Levels.push_back(std::move(level));
            m_bLoaded = true;
            CImageBlock& lv = *m_Levels.front();
            // Images are drawn in array order, so where two overlap the later one replaces the
            // earlier.
            for (INT_PTR i = 0; i < images.GetSize(); ++i)
            {
                CImage* source = static_cast<CImage*>(images[i]);
                const CombineImageInfo* info = static_cast<const CombineImageInfo*>(infos[i]);
                // Only 24-bit sources fill a 24-bit mosaic; others are left out.
                if (!source || !info || source->GetBitsPerPixel() != 24)
                    continue;
                // An image that cannot be placed or read does not end the build; the loop goes on
                // to the next one.
                switch (scaling)
                {
                case SCALING_NEAREST: DoNearestPixel(*source, *info, mosaic, lv); break;
                case SCALING_CUBIC: DoCubicConvolution(*source, *info, mosaic, lv); break;
                case SCALING_BILINEAR: DoBilinearInterpolation(*source, *info, mosaic, lv); break;
                default: break;
                }
            }
            ok = lv.FlushTiles(m_File);
            if (ok)
            {
                lv.m_Header.nextLevelOffset = static_cast<std::uint32_t>(m_File.SeekToEnd());
                ok = WriteHeaders();
            }
            ok = ok && BuildReducedLevelsFromBlock(static_cast<std::uint32_t>(std::min(width, height) / 64));
        }
        return ok;
    });
}

namespace
{
// Where one image goes in a mosaic: left, top, w and h are its part in source pixels, W and H the
// size of that part in the mosaic, s the mosaic pixels per source pixel and bpp the bytes per
// pixel.
struct Placement
{
    long left, top, w, h, W, H, bpp;
    double s;
};

bool Place(CImage& source, const CombineImageInfo& info, const CRect& mosaic, Placement& p)
{
    p.left = info.m_rcSource.left;
    p.top = info.m_rcSource.top;
    p.w = info.m_rcSource.right - info.m_rcSource.left;
    p.h = info.m_rcSource.bottom - info.m_rcSource.top;
    p.s = info.m_dScale;
    p.bpp = static_cast<long>(source.GetBitsPerPixel() / 8);
    const long mw = mosaic.right - mosaic.left;
    // The comparison with s is negated so that a NaN scale is refused as well. The source part
    // must lie fully inside the source, and the destination may not start before the mosaic's
    // first column or row.
    if (p.w <= 0 || p.h <= 0 || !(p.s > 0) || p.left < 0 || p.top < 0 ||
        static_cast<unsigned long>(p.left + p.w) > source.GetNumColumns() ||
        static_cast<unsigned long>(p.top + p.h) > source.GetNumRows() || info.m_nDestColumn < 0 || info.m_nDestRow < 0)
        return false;
    // 100 source columns at scale 1.5 fill 150 in the mosaic.
    p.W = Nearest(p.w * p.s);
    p.H = Nearest(p.h * p.s);
    // Cuts off what passes the right edge: column 900 with W 150 in a mosaic of 1000 leaves 100. A
    // part that begins beyond the edge ends at 0 or less and is refused below. Rows are not cut
    // here; the drawing loops stop at the mosaic's height.
    if (info.m_nDestColumn + p.W > mw)
        p.W = mw - info.m_nDestColumn;
    return p.W > 0 && p.H > 0 && p.bpp == 3;
}
} // namespace

bool COrvaImage::DoNearestPixel(CImage& source, const CombineImageInfo& info, const CRect& mosaic, CImageBlock& level)
{
    Placement p;
    if (!Place(source, info, mosaic, p))
        return false;
    const long mh = mosaic.bottom - mosaic.top;
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(p.W * p.bpp)), line(source.GetLineSizeInBytes() + 8);
    for (long y = 0; y < p.H && info.m_nDestRow + y < mh; ++y)
    {
        // Goes back from mosaic row to source row. At scale 2 with 50 source rows, y 99 gives
        // 49.5, which rounds to 50 and is held at the last row, 49.
        const long sy = std::min(Nearest(y / p.s), p.h - 1);
        if (!source.ReadLine(static_cast<std::uint32_t>(p.top + sy), static_cast<std::uint32_t>(p.left),
                             static_cast<std::uint32_t>(p.w), line.data()))
            return false;
        for (long x = 0; x < p.W; ++x)
        {
            // The last column can round past the source part: keep it on the part's last column.
            const long sx = std::min(Nearest(x / p.s), p.w - 1);
            std::memcpy(&dest[static_cast<std::size_t>(x * p.bpp)], &line[static_cast<std::size_t>(sx * p.bpp)],
                        static_cast<std::size_t>(p.bpp));
        }
        if (!level.WriteRow(m_File, static_cast<std::uint32_t>(info.m_nDestRow + y),
                            static_cast<std::uint32_t>(info.m_nDestColumn), static_cast<std::uint32_t>(p.W), dest.data()))
            return false;
    }
    return true;
}

bool COrvaImage::DoBilinearInterpolation(CImage& source, const CombineImageInfo& info, const CRect& mosaic,
                                         CImageBlock& level)
{
    Placement p;
    if (!Place(source, info, mosaic, p))
        return false;
    const long mh = mosaic.bottom - mosaic.top;
    const std::size_t lineSize = source.GetLineSizeInBytes() + 8;
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(p.W * p.bpp));
    std::vector<std::uint8_t> lines[2] = {std::vector<std::uint8_t>(lineSize), std::vector<std::uint8_t>(lineSize)};
    // The source row in each of the two line buffers, counted from the top of the part; -1 means
    // not filled yet.
    long held[2] = {-1, -1};
    auto fill = [&](int k, long srow) {
        if (held[k] == srow)
            return true;
        // Moving down one row makes the former lower line the upper one, so it is copied instead
        // of read again. This relies on slot 0 being filled before slot 1 is replaced.
        if (k == 0 && held[1] == srow)
            lines[0] = lines[1];
        else if (!source.ReadLine(static_cast<std::uint32_t>(p.top + srow), static_cast<std::uint32_t>(p.left),
                                  static_cast<std::uint32_t>(p.w), lines[k].data()))
            return false;
        held[k] = srow;
        return true;
    };
    for (long y = 0; y < p.H && info.m_nDestRow + y < mh; ++y)
    {
        const double v = y / p.s;
        const long s0 = std::min(static_cast<long>(v), p.h - 1);
        // A whole v needs no second row and uses s0 twice. At scale 2, y 5 gives v 2.5 and rows 2
        // and 3, y 4 gives row 2 for both, and the last row pairs with itself.
        const long s1 = std::min(v == std::floor(v) ? s0 : s0 + 1, p.h - 1);
        if (!fill(0, s0) || !fill(1, s1))
            return false;
        for (long x = 0; x < p.W; ++x)
        {
            int c0 = 0, c1 = 0, c2 = 0;
            // Held at the last column of the part, which x / p.s can pass when enlarging: 50
            // columns at scale 2 give 49.5 for x 99.
            const double u = std::min(x / p.s, static_cast<double>(p.w - 1));
            CImage::InterpolatePixel(u, v, lines[0].data(), lines[1].data(),
                                     static_cast<unsigned long>(p.bpp), c0, c1, c2);
            std::uint8_t* d = &dest[static_cast<std::size_t>(x * p.bpp)];
            d[0] = ClampByte(c0);
            d[1] = ClampByte(c1);
            d[2] = ClampByte(c2);
        }
        if (!level.WriteRow(m_File, static_cast<std::uint32_t>(info.m_nDestRow + y),
                            static_cast<std::uint32_t>(info.m_nDestColumn), static_cast<std::uint32_t>(p.W), dest.data()))
            return false;
    }
    return true;
}

bool COrvaImage::DoCubicConvolution(CImage& source, const CombineImageInfo& info, const CRect& mosaic,
                                    CImageBlock& level)
{
    Placement p;
    if (!Place(source, info, mosaic, p))
        return false;
    const long mh = mosaic.bottom - mosaic.top;
    const std::size_t lineSize = source.GetLineSizeInBytes() + 8;
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(p.W * p.bpp));
    std::vector<std::vector<std::uint8_t>> lines(4, std::vector<std::uint8_t>(lineSize));
    long held[4] = {-1, -1, -1, -1};
    for (long y = 0; y < p.H && info.m_nDestRow + y < mh; ++y)
    {
        const long sy = std::min(static_cast<long>(y / p.s), p.h - 1);
        // One row above and two below the current one, with the edge rows repeated where the part
        // ends. In a part of 50 rows, row 0 uses 0, 0, 1, 2 and row 49 uses 48, 49, 49, 49.
        const long want[4] = {std::max(sy - 1, 0L), sy, std::min(sy + 1, p.h - 1), std::min(sy + 2, p.h - 1)};
        for (int k = 0; k < 4; ++k)
        {
            if (held[k] == want[k])
                continue;
            // Stepping down by one row shifts the lines up a slot, so only the lowest is read from
            // the source. Going from slot 0 upwards matters, because slot k + 1 must still hold
            // its old line when slot k copies it.
            if (k < 3 && held[k + 1] == want[k])
                lines[k] = lines[k + 1];
            else if (!source.ReadLine(static_cast<std::uint32_t>(p.top + want[k]), static_cast<std::uint32_t>(p.left),
                                      static_cast<std::uint32_t>(p.w), lines[k].data()))
                return false;
            held[k] = want[k];
        }
        for (long x = 0; x < p.W; ++x)
        {
            int c0 = 0, c1 = 0, c2 = 0;
            CImage::CubicInterpolatePixel(x / p.s, y / p.s, lines[0].data(), lines[1].data(), lines[2].data(),
                                          lines[3].data(), static_cast<unsigned long>(p.bpp),
                                          static_cast<unsigned long>(p.w), c0, c1, c2);
            // Cubic sums overshoot near edges; bytes hold 0..255 only.
            std::uint8_t* d = &dest[static_cast<std::size_t>(x * p.bpp)];
            d[0] = ClampByte(c0);
            d[1] = ClampByte(c1);
            d[2] = ClampByte(c2);
        }
        if (!level.WriteRow(m_File, static_cast<std::uint32_t>(info.m_nDestRow + y),
                            static_cast<std::uint32_t>(info.m_nDestColumn), static_cast<std::uint32_t>(p.W), dest.data()))
            return false;
    }
    return true;
}
