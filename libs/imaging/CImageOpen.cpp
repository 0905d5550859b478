// CImage: choosing the reader by extension, world files beside images, and the tile paths of the
// sibling map program.
#include "imaging/CDOQImage.h"
#include "imaging/CImage.h"
#include "imaging/CJpeg2000File.h"
#include "imaging/CJpegFile.h"
#include "imaging/COrvaImage.h"
#include "imaging/TIFFImage.h"

#include "core/CFile.h"
#include "geometry/CTextFile.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace
{
// The folder name of the sibling map program's tiles. Older descriptions of the tile layout name
// it in other spellings ("OrvaNav"); it is one name, compared without regard to case.
const wchar_t kNavigatorName[] = L"ORVA Navigator";

// Compares upper-cased copies and returns the position of the first match in text, or -1.
// SplitTilePath uses that position as an index into the original path.
int FindNoCase(const CString& text, const wchar_t* what)
{
    CString upperText(text), upperWhat(what);
    upperText.MakeUpper();
    upperWhat.MakeUpper();
    return upperText.Find(upperWhat);
}

CString ExtensionOf(const CString& path)
{
    const int dot = path.ReverseFind(L'.');
    const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    // A dot before the last separator belongs to a folder name: in C:\v1.2\scan the dot is at 5
    // and the last backslash at 7, so there is no extension.
    if (dot < 0 || dot < slash)
        return CString();
    CString ext = path.Mid(dot + 1);
    // CreateReader compares with upper-case literals, so "tif" and "TIF" must come out the same
    // here.
    ext.MakeUpper();
    return ext;
}

// The five folder parts that follow the navigator folder: kind, scale folder, sub-folder, column,
// and the row (the file name without its extension). False when the path has fewer backslashes.
bool SplitTilePath(const CString& path, CString parts[5])
{
    // For ...\ORVA Navigator\2\Scale4m\10\25\30.jpg the parts are "2", "Scale4m", "10", "25" and
    // "30". They are only cut out here; the callers turn them into numbers and may still refuse
    // them.
    const int at = FindNoCase(path, kNavigatorName);
    if (at < 0)
        return false;
    int slashes[5];
    int from = at;
    for (int i = 0; i < 5; ++i)
    {
        // The first backslash found ends the navigator folder's own name, and the fifth stands
        // before the file name. Each search starts one past the previous hit, or it would find the
        // same backslash again.
        slashes[i] = path.Find(L'\\', from);
        if (slashes[i] < 0)
            return false;
        from = slashes[i] + 1;
    }
    for (int i = 0; i < 4; ++i)
        parts[i] = path.Mid(slashes[i] + 1, slashes[i + 1] - slashes[i] - 1);
    // The extension is taken to be a dot and three letters, so rowEnd is the index of the dot. A
    // file name shorter than four characters is refused below, which keeps the length given to Mid
    // from going negative.
    const int rowEnd = path.GetLength() - 4;
    if (rowEnd < slashes[4] + 1)
        return false;
    parts[4] = path.Mid(slashes[4] + 1, rowEnd - slashes[4] - 1);
    return true;
}

float ScaleOfFolder(const CString& folder)
{
    static const struct
    {
        const wchar_t* name;
        float scale;
    } kScales[] = {{L"Scale250mm", 0.25f}, {L"Scale1m", 1.0f}, {L"Scale4m", 4.0f}, {L"Scale16m", 16.0f},
                   {L"Scale64m", 64.0f}};
    for (const auto& s : kScales)
        if (folder.CompareNoCase(s.name) == 0)
            return s.scale;
    // An unknown folder name counts as one unit per pixel, so callers cannot tell it from Scale1m.
    return 1.0f;
}

// The leading numbers of a world-file line, split at commas.
void CollectNumbers(const CString& line, std::vector<double>& numbers)
{
    int start = 0;
    const int length = line.GetLength();
    while (start <= length)
    {
        int comma = line.Find(L',', start);
        if (comma < 0)
            comma = length;
        const CString piece = line.Mid(start, comma - start);
        const wchar_t* s = piece.GetString();
        wchar_t* end = nullptr;
        const double v = std::wcstod(s, &end);
        // Stops at the first piece that does not begin with a finite number: "1.5,2,abc" adds 1.5
        // and 2, and a blank line adds nothing.
        if (end == s || !std::isfinite(v))
            return;
        numbers.push_back(v);
        // After the last piece comma equals length, so start becomes length + 1 and the loop ends.
        start = comma + 1;
    }
}
} // namespace

bool CImage::IsNavigatorPath(const CString& path)
{
    // Tests only for the name. A path can pass here and still have too few folders for
    // SplitTilePath.
    return FindNoCase(path, kNavigatorName) >= 0;
}

// Expects the extension without its dot. SID and MRSID are known here although CreateReader
// returns no reader for them, so true does not promise that the file can be opened.
bool CImage::IsImageExtension(CString extension)
{
    extension.MakeUpper();
    static const wchar_t* const kKnown[] = {L"TIF", L"JPG", L"DOQ", L"OIF", L"JP2",
                                            L"JPX", L"JPF", L"ECW", L"SID", L"MRSID"};
    for (const wchar_t* k : kKnown)
        if (extension == k)
            return true;
    return false;
}

// Goes by the extension alone and does not touch the file. The caller owns the returned reader and
// must still open it. For an unknown extension the result is null and reason stays as it was.
CImage* CImage::CreateReader(const CString& path, const Input_Trans_Params& forward,
                             const Input_Trans_Params& inverse, CString* reason)
{
    const CString ext = ExtensionOf(path);
    if (ext == L"TIF")
        return new TIFFImage(forward, inverse);
    if (ext == L"DOQ")
        return new CDOQImage(forward, inverse);
    if (ext == L"JPG")
        return new CJpegFile(forward, inverse);
    if (ext == L"OIF")
        return new COrvaImage();
    if (ext == L"JP2" || ext == L"JPX" || ext == L"JPF" || ext == L"ECW")
        return new CJpeg2000File(forward, inverse);
    // MrSID has no decoder on this system: say so instead of failing silently.
    if (ext == L"SID" || ext == L"MRSID")
    {
        if (reason)
            *reason = L"MrSID images cannot be read on this system";
        return nullptr;
    }
    return nullptr;
}

CImage* CImage::OpenImage(const CString& path, Input_Trans_Params forward, Input_Trans_Params inverse)
{
    CString reason;
    return OpenImage(path, forward, inverse, reason);
}

// Returns an image that is open and of a supported format, and that the caller must delete, or
// null. The reason stays empty for failures other than MrSID and the decoder's ECW refusal.
CImage* CImage::OpenImage(const CString& path, Input_Trans_Params forward, Input_Trans_Params inverse,
                          CString& reason)
{
    reason.Empty();
    CImage* image = CreateReader(path, forward, inverse, &reason);
    if (!image)
        return nullptr;
    if (!image->Open(path, true) || !image->IsSupportedFormat())
    {
        // The decoding library's reason for a format it cannot read on this system (ECW).
        if (auto* j2k = dynamic_cast<CJpeg2000File*>(image); j2k && j2k->GetLastError() == NCS_ECW_NOT_SUPPORTED)
            reason = j2k->GetLastErrorText();
        // The error text must be taken before this, because j2k points to the same object.
        delete image;
        return nullptr;
    }
    return image;
}

bool CImage::ReadWorldFile(CAffine& affine) const
{
    CImage& self = const_cast<CImage&>(*this);
    const CString path = self.GetFilePath();
    if (path.GetLength() <= 3)
        return false;
    // Cuts three letters and keeps the dot, so "map.tif" becomes "map." and the extensions below
    // are added without one.
    const CString base = path.Left(path.GetLength() - 3);
    static const wchar_t* const kExtensions[] = {L"tfw", L"jgw", L"jpw", L"j2w", L"jxw", L"jfw"};
    for (const wchar_t* ext : kExtensions)
    {
        CTextFile file;
        if (!file.Open(base + ext, CFile::modeRead | CFile::shareDenyNone))
            continue;
        std::vector<double> numbers;
        try
        {
            CString line;
            // Reading goes on past six numbers so that a file with a seventh can be told from one
            // with exactly six.
            while (numbers.size() <= 6 && file.ReadString(line))
                CollectNumbers(line, numbers);
        }
        catch (CFileException* e)
        {
            // The exception is thrown by pointer and the catcher must release it. Numbers
            // collected before the failure are kept and counted below.
            e->Delete();
        }
        file.Close();
        if (numbers.size() == 6)
        {
            CWorldFileTransformation& w = *m_pWorldFile;
            w.m_dPixelSizeX = numbers[0];
            w.m_dRotation1 = numbers[1];
            w.m_dRotation2 = numbers[2];
            w.m_dPixelSizeY = numbers[3];
            w.m_dMapX = numbers[4];
            w.m_dMapY = numbers[5];
            w.m_bValid = true;
            w.GetImageToMapAffine(affine);
        }
        return true;
    }

    // No world file: a tile of the sibling map program is placed by its path.
    CString parts[5];
    if (!SplitTilePath(path, parts))
        return false;
    int kind, subFolder, column, row;
    if (!GetInt(parts[0], kind) || !GetInt(parts[2], subFolder) || !GetInt(parts[3], column) ||
        !GetInt(parts[4], row))
        return false;
    const float scale = ScaleOfFolder(parts[1]);
    // A tile is 200 pixels wide and scale is the size of a pixel: for Scale4m the size is 800, so
    // column 25 starts at x = 20000.
    const float size = 200.0f * scale;
    const double x = std::trunc(static_cast<double>(size * static_cast<float>(column)));
    const double y = std::trunc(static_cast<double>(size * static_cast<float>(row)));
    affine.SetScaleAndOffset(scale, -scale, x, y);
    CWorldFileTransformation& w = *m_pWorldFile;
    w.m_dPixelSizeX = scale;
    w.m_dPixelSizeY = -scale;
    w.m_dMapX = x;
    w.m_dMapY = y;
    w.m_bValid = true;
    return true;
}

// Fills the tile step by step and returns at the first part that fails, leaving the earlier fields
// set. Only a complete parse sets bParsed, so the caller has to pass in a zeroed tile to be able
// to rely on it.
void CImage::ParsePath(CString path, ORVA_NAV_TILE& tile)
{
    CString parts[5];
    if (!SplitTilePath(path, parts))
        return;
    int value;
    if (!GetInt(parts[0], value))
        return;
    tile.nKind = value;
    tile.fScale = ScaleOfFolder(parts[1]);
    if (!GetInt(parts[2], value))
        return;
    tile.nSubFolder = value;
    if (!GetInt(parts[3], value))
        return;
    // Holds the column number for now; the map coordinate replaces it once the range check has
    // passed.
    tile.nLeft = value;
    int row;
    if (!GetInt(parts[4], row))
        return;
    const float size = 200.0f * tile.fScale;
    const float left = size * static_cast<float>(tile.nLeft);
    // The top edge is where the next row begins: with size 800, row 30 gives 800 * 31 = 24800.
    // Widening to 64 bits first keeps the + 1 from overflowing for the largest row.
    const float top = size * static_cast<float>(static_cast<std::int64_t>(row) + 1);
    // A column or row whose place lies outside the coordinates leaves the tile unparsed.
    auto fits = [](float v) { return v >= -2147483648.0f && v < 2147483648.0f; };
    // Converting a float outside the range of a 32-bit integer is undefined, so this test must
    // come before the casts.
    if (!fits(left) || !fits(top))
        return;
    tile.nLeft = static_cast<std::int32_t>(left);
    tile.nTop = static_cast<std::int32_t>(top);
    tile.bMark = false;
    tile.bParsed = true;
}
