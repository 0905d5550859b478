// The abstract raster image: the one type through which the program reads, georeferences and
// displays a background image, whatever its file format. Each format has a reader derived from
// it; CImage supplies georeferencing, display parameters, contrast tables and the histogram,
// resampling into device bitmaps, opening by extension and world files.
//
// Images created by the library for a caller (OpenImage) belong to the caller and are deleted
// through the virtual destructor.
//
// A reader keeps the state of its last read (the decoder, line caches, tile pools, the cancel
// event of the running read): one image is read by one thread at a time. An image that a worker
// draws (the raster thread's) knows the worker's owner record (SetPassOwner): while a pass runs,
// only the worker's thread reads its pixels or changes what the pass reads (checked in test
// builds, core/PassOwner.h); a window that shows the image itself reads it through a reader of its
// own (OpenFrom). The display parameters are the exception: they may be changed at any time.
#pragma once

#include "core/CString.h"
#include "core/PassOwner.h"
#include "geodetic/Geodetic.h"
#include "geometry/CAffine.h"
#include "geometry/CBoundingBox.h"
#include "geometry/draw/CMapProjection.h"
#include "imaging/CHistogram.h"
#include "imaging/ImagingTypes.h"
#include "ui/GdiApi.h"
#include "ui/Rect.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

class CWnd;

// Images wider or taller than this are refused at Open: their rows could not be addressed safely
// and no device could show them.
constexpr std::uint32_t kMaxImageDimension = 1u << 20;

// A pixel value: up to four bytes (a palette index or colour components) and a word that is
// non-zero when the pixel holds a value.
class CPixel
{
public:
    CPixel() = default;
    CPixel(const CPixel& o) { *this = o; }
    CPixel& operator=(const CPixel& o)
    {
        for (int i = 0; i < 4; ++i)
            m_Value[i] = o.m_Value[i];
        m_nHasValue = o.m_nHasValue;
        return *this;
    }

    std::uint8_t m_Value[4] = {0, 0, 0, 0};
    std::uint8_t m_Reserved[3] = {0, 0, 0};
    std::uint32_t m_nHasValue = 0;
};

// The six numbers of a world file and whether they were read.
class CWorldFileTransformation
{
public:
    // Scale (pixel sizes) and offset (map x, y of the upper-left pixel); the rotation terms are not
    // used. False while not valid.
    bool GetImageToMapAffine(CAffine& affine) const;

    double m_dPixelSizeX = 0.0; // line 1
    double m_dPixelSizeY = 0.0; // line 4
    double m_dRotation1 = 0.0;  // line 2
    double m_dRotation2 = 0.0;  // line 3
    double m_dMapX = 0.0;       // line 5
    double m_dMapY = 0.0;       // line 6
    bool m_bValid = false;
};

class CPtrArray;
class CSampleField;

// One source of a mosaic: where its part lands in the mosaic (column, row), the part of the source
// used (right and bottom exclusive) and the scale (mosaic pixels per source pixel).
class CombineImageInfo
{
public:
    CombineImageInfo() = default;
    CombineImageInfo(int destColumn, int destRow, int left, int top, int right, int bottom, double scale)
        : m_nDestColumn(destColumn), m_nDestRow(destRow), m_rcSource(left, top, right, bottom), m_dScale(scale)
    {
    }
    CombineImageInfo(const CombineImageInfo&) = default;
    CombineImageInfo& operator=(const CombineImageInfo&) = default;

    std::int32_t m_nDestColumn = 0;
    std::int32_t m_nDestRow = 0;
    CRect m_rcSource{0, 0, 0, 0};
    double m_dScale = 1.0;
};

class CImage
{
public:
    CImage();
    CImage(const Input_Trans_Params& forward, const Input_Trans_Params& inverse);
    CImage(const CImage&) = delete;
    virtual ~CImage();

    // Reopens the other image's file in this one and copies its display parameters; false when the
    // other is not open.
    CImage& operator=(const CImage& other)
    {
        OpenFrom(other);
        return *this;
    }
    bool OpenFrom(const CImage& other);
    // Takes the other image's display parameters (contrast, brightness, contrast type and table).
    void CopyDisplayParameters(const CImage& other);
    void SetDefaultParameters();
    // The owner record of the worker whose passes read this image (null: none).
    void SetPassOwner(std::shared_ptr<CPassOwner> owner) { m_pPassOwner = std::move(owner); }
    const CPassOwner* GetPassOwner() const { return m_pPassOwner.get(); }

    // ---- The readers' operations --------------------------------------------------------------
    virtual CString GetMapDescription() { return CString(); }
    virtual CString GetFilePathOnly();
    virtual bool Open(const CString& path, bool computeHistogram) = 0;
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsSupportedFormat() const { return true; }
    virtual CString GetFilePath() = 0;
    virtual CString GetFileName() = 0;
    // True when a span of a row can be read from any column (the stepped read).
    virtual bool HasPixelAccess() const = 0;
    virtual bool HasPyramid() const = 0;
    virtual bool HasViewRenderer() { return false; }
    virtual COMPRESSION_TYPE GetCompressionType() { return 0; }
    virtual unsigned long GetNumColumns() const = 0;
    virtual unsigned long GetNumRows() const = 0;
    virtual unsigned long GetBitsPerPixel() const = 0;
    // Columns x bits per pixel: a generous buffer size for one row (64-bit, never wraps).
    virtual unsigned long GetLineSizeInBytes();
    virtual unsigned long GetNumComponents() const = 0;
    virtual bool GetProjectionInfo(CMapProjection& projection) const = 0;
    // The image's coordinate system as its file names it ("EPSG:32048" from its keys), for
    // comparing by what it is; empty when the file names none by a code.
    virtual std::string GetCoordSysDefinition() const { return std::string(); }
    virtual bool GetImageToMapAffine(CAffine& affine) const = 0;
    virtual bool GetMapRect(CBoundingBox& box);
    virtual bool GetMapRect(double& minX, double& minY, double& maxX, double& maxY);
    virtual double GetScaleX() const;
    virtual double GetScaleY() const;
    virtual double GetScale() const;
    // The stepped read: count pixels of a row from firstColumn; outStep tells how many source
    // columns one buffer pixel stands for (1 unless the reader has a pyramid).
    virtual bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, double step,
                          int& outStep, void* buffer);
    // The span read: count pixels of one row from firstColumn.
    virtual bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer) = 0;
    // The row read: one whole row.
    virtual bool ReadLine(std::uint32_t row, void* buffer) = 0;
    virtual bool ReadViewLine(std::uint32_t line, std::uint32_t top, std::uint32_t left, std::uint32_t height,
                              std::uint32_t width, std::uint32_t viewRows, std::uint32_t viewColumns, void* buffer);
    virtual PHOTOMETRIC_INTERPRETATION GetPhotometricInterpretation() = 0;
    virtual bool HasTransparentColor() const { return m_TransparentColor.m_nHasValue != 0; }
    virtual CPixel GetTransparentColor() { return m_TransparentColor; }
    virtual void SetTransparentColor(const CPixel& pixel) { m_TransparentColor = pixel; }

    // ---- Display parameters -------------------------------------------------------------------
    int GetContrast() const { return m_nContrast.load(); }
    int GetBrigthness() const { return m_nBrightness.load(); }
    // A value outside 1..100 keeps the setting; either way the linear table is rebuilt.
    void SetContrast(int contrast);
    void SetBrigthness(int brightness);
    DISPLAY_TYPE GetDisplayContrastType() const { return m_DisplayType.load(); }
    void SetDisplayContrastType(DISPLAY_TYPE type);
    void SetShow(bool show)
    {
        CheckPassUse(m_pPassOwner.get(), "an image's shown flag");
        m_bShow = show;
    }
    bool IsShown() const { return IsOpen() && m_bShow; }
    LINEAR_UNITS GetLinearUnits() const { return m_LinearUnits; }
    // The unit places the image on the map, which an image pass reads.
    void SetLinearUnits(LINEAR_UNITS units)
    {
        CheckPassUse(m_pPassOwner.get(), "an image's linear unit");
        m_LinearUnits = units;
    }
    int GetHistogramStep() const { return m_nHistogramStep; }
    const CHistogram& GetHistogram() const { return m_Histogram; }
    int GetMaxPixelValue() const { return m_nMaxPixelValue.load(); }

    // ---- Colour map (palette images): 3n values, the n reds, the n greens, the n blues ----------
    bool HasColorMap() const { return !m_ColorMap.empty(); }
    int GetColorMapSize() const { return static_cast<int>(m_ColorMap.size()); }
    int GetColorMapNumColors() const { return GetColorMapSize() / 3; }
    std::uint32_t GetColorEntry(int i) const { return m_ColorMap[static_cast<size_t>(i)]; }
    RGBQUAD GetColor(int i) const;

    bool IsCompressed() { return GetCompressionType() != 0; }
    void SetProgressCallback(IMAGE_PROGRESS_CALLBACK callback, int step)
    {
        m_pfnProgress = callback;
        m_nProgressStep = step;
    }
    bool ThreadTerminated() const { return m_bTerminated.load(); }

    // ---- Georeferencing ---------------------------------------------------------------------
    bool LatLonToMeters(double lat, double lon, double height, double& easting, double& northing,
                        double& outHeight, bool radians);
    // Grid units of the map per unit of the image's coordinates, along its columns or its rows:
    // a linear unit through the geodetic library's one conversion of a source's unit into the
    // map's grid unit; 1 for an image whose unit is not set (taken in the map's unit).
    double GetConversionToMap(CAffine& affine, bool alongColumns) const;
    // Turns an image-to-map affine in the image's linear unit into one in map coordinates: the
    // scales by GetConversionToMap; the corner multiplied by the same factors, or, for an image
    // in degrees, the corner's own position converted (a longitude times grid units per degree is
    // no easting). Every reader places its image through this one conversion.
    void ConvertAffineToMap(CAffine& affine) const;
    static bool GetLong(CString& text, long& value);
    static bool GetInt(CString& text, int& value);
    int GetAutoZone() const { return m_nAutoZone; }
    const Input_Trans_Params& GetForwardParams() const { return m_ForwardParams; }
    const Input_Trans_Params& GetInverseParams() const { return m_InverseParams; }

    // ---- Histogram and contrast tables ------------------------------------------------------
    bool ComputeHistogram(int step);
    bool ContrastTableLinear();
    bool ContrastTableAutoLinear();
    // The display value of a pixel value: the table entry, or the linear formula without a table.
    int ApplyContrastTable(int v) const;
    unsigned char TranslatePixelValue(unsigned char v) const;
    bool HasContrastTable() const;
    // A copy of the current table (empty when there is none).
    std::vector<std::uint8_t> GetContrastTable() const;

    // ---- Device bitmaps ---------------------------------------------------------------------
    // A header with colour table for this image (freed with free()), or null.
    BITMAPINFO* GetBITMAPINFO(unsigned rows, unsigned columns);
    HBITMAP CreateDIB(HDC dc, unsigned rows, unsigned columns, bool align);
    // As CreateDIB; the bits live in the process's own memory, so mapping comes back null.
    HBITMAP CreateMemMappedDIB(HDC dc, HANDLE& mapping, unsigned rows, unsigned columns, bool align);
    bool ReadRectToDIB(HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC, double y0, double x0,
                       double h, double w, double sx, double sy, void* cancelEvent);
    bool ReadRectToDIB(HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC, unsigned y0,
                       unsigned x0, unsigned h, unsigned w, void* cancelEvent);
    void Preview(CWnd& window, int top, int left, double row, double column, double zoom);
    void Preview(CWnd& window, int row, int column, double zoom) { Preview(window, 0, 0, row, column, zoom); }

    static bool InterpolatePixel(double x, double y, BYTE* line0, BYTE* line1, unsigned long bytesPerPixel,
                                 int& c0, int& c1, int& c2);
    static bool CubicInterpolatePixel(double x, double y, BYTE* line0, BYTE* line1, BYTE* line2, BYTE* line3,
                                      unsigned long bytesPerPixel, unsigned long width, int& c0, int& c1, int& c2);
    static double GetCubicInterpolationFactor(double t);

    // ---- Opening by extension, world files, navigator tiles ----------------------------------
    static bool IsImageExtension(CString extension);
    static CImage* OpenImage(const CString& path, Input_Trans_Params forward, Input_Trans_Params inverse);
    // The same; when no image comes back and the reason can be told to the user (a format this
    // system cannot read), reason receives it.
    static CImage* OpenImage(const CString& path, Input_Trans_Params forward, Input_Trans_Params inverse,
                             CString& reason);
    // The reader for the path's extension, not yet opened; null when there is none. reason is set
    // for formats that are refused on this system.
    static CImage* CreateReader(const CString& path, const Input_Trans_Params& forward,
                                const Input_Trans_Params& inverse, CString* reason);
    static void ParsePath(CString path, ORVA_NAV_TILE& tile);

    // ---- Building images in the own tiled format (.oif): each returns the new image, open on
    // its file and owned by the caller, or null (no file left under the path). The callback gets
    // a status text and a percentage every 10 percent; false from it cancels. ----
    static CImage* CreateFrom(const CString& path, CImage& source, IMAGE_PROGRESS_CALLBACK callback);
    static CImage* CreateFrom(const CString& path, CImage& source, const CRect& window,
                              IMAGE_PROGRESS_CALLBACK callback);
    static CImage* CreateFrom(const CString& path, CImage& source, const CRect& window, const CAffine& affine,
                              const CMapProjection& projection, IMAGE_PROGRESS_CALLBACK callback);
    static CImage* TransformFrom(const CString& path, CImage& source, const CRect& window, const CAffine& affine,
                                 const CMapProjection& projection, IMAGE_PROGRESS_CALLBACK callback);
    static CImage* CreateFromImages(const CString& path, CPtrArray& images, CPtrArray& infos, const CRect& extent,
                                    IMAGE_PROGRESS_CALLBACK callback);
    // Resamples an image placed in latitude/longitude (by its world file or its own keys) onto the
    // map projection of the parameter blocks (forward: lat/lon to grid, inverse: grid to lat/lon)
    // as a new .oif: a grid of the source's pixel size through the source's first corner, covering
    // its footprint, each sample the source pixel under its centre.
    static CImage* TransformFromLLToProj(const CString& path, CImage& source, Input_Trans_Params forward,
                                         Input_Trans_Params inverse, IMAGE_PROGRESS_CALLBACK callback);
    // True when the path lies in a tile folder of the sibling map program.
    static bool IsNavigatorPath(const CString& path);
    const CWorldFileTransformation& GetWorldFile() const { return *m_pWorldFile; }

protected:
    // The file a reader was last asked to open: an image whose file did not open keeps its name,
    // so the list shows it and the configuration saves it.
    CString RequestedPath() const { return m_strRequestedPath; }
    CString RequestedName() const;
    bool ReadWorldFile(CAffine& affine) const;
    double PixelSize(const CAffine& affine, bool alongColumns) const;
    bool UpdateProgress(unsigned short* text, int percent);
    friend class COrvaImage;
    friend class CSampleField;
    void* CreateContrastTable(int* maxValue) const;
    void* CopyContrastTable(int* maxValue) const;
    RGBQUAD* CreateGrayScaleColorTable(int n, bool inverted);
    RGBQUAD* CreateColorPallete();
    bool ReadRectToDIB2(HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC, double y0, double x0,
                        double h, double w, double sx, double sy);
    // Frees the contrast table (pixels then go through the formula).
    void FreeContrastTable();
    // True when the cancel event given to the running read is signalled; sets the terminated flag.
    bool CheckCancelled();

    using Table = std::vector<std::uint8_t>;
    std::shared_ptr<const Table> TableSnapshot() const;
    void SwapTable(std::shared_ptr<const Table> table);

    std::unique_ptr<CWorldFileTransformation> m_pWorldFile;
    Input_Trans_Params m_ForwardParams{};
    Input_Trans_Params m_InverseParams{};
    int m_nAutoZone = 0;
    IMAGE_PROGRESS_CALLBACK m_pfnProgress = nullptr;
    int m_nProgressStep = 10;
    std::atomic<int> m_nContrast{50};
    std::atomic<int> m_nBrightness{50};
    std::atomic<int> m_nMaxPixelValue{255};
    CHistogram m_Histogram;
    std::atomic<DISPLAY_TYPE> m_DisplayType{DISPLAY_LINEAR};
    int m_nHistogramStep = 2;
    bool m_bShow = true;
    std::vector<std::uint32_t> m_ColorMap;
    LINEAR_UNITS m_LinearUnits = UNITS_NOT_SET;
    CPixel m_TransparentColor;
    void* m_hCancelEvent = nullptr;
    std::atomic<bool> m_bTerminated{false};
    CString m_strRequestedPath;
    std::shared_ptr<CPassOwner> m_pPassOwner;

private:
    // The contrast table is replaced whole: a reader on another thread keeps the table it took
    // until its read ends, so a table is never freed under it.
    mutable std::mutex m_TableLock;
    std::shared_ptr<const Table> m_pContrastTable;
    // The last placement ConvertAffineToMap made, and what it was made from (the image's affine,
    // its unit and the transformation record without its coordinates): the map asks for an
    // image's corners on every redraw, and the unit's conversion (for an image in degrees, five
    // transformations) is made again only when one of those changed.
    struct MapPlacement
    {
        bool made = false;
        LINEAR_UNITS units = UNITS_NOT_SET;
        CAffine from;
        Input_Trans_Params params{};
        CAffine to;
    };
    mutable std::mutex m_PlacementLock;
    mutable MapPlacement m_Placement;
};
