// JPEG 2000 (and, where a decoder exists, ECW) images as background images, read through the
// view calls of the decoding library: a view renderer that asks for a window of the image at the
// screen's size and reads it line by line.
#pragma once

#include "ecw/NCSEcw.h"
#include "imaging/CImage.h"
#include "imaging/CJpegFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CJpeg2000File : public CImage
{
public:
    CJpeg2000File();
    CJpeg2000File(const Input_Trans_Params& forward, const Input_Trans_Params& inverse);
    ~CJpeg2000File() override;
    CJpeg2000File(const CJpeg2000File&) = delete;
    CJpeg2000File& operator=(const CJpeg2000File&) = delete;

    CString GetMapDescription() override { return IsOpen() ? CString(L"JPEG 2000 Image") : CString(); }
    bool Open(const CString& path, bool computeHistogram) override;
    bool Close() override;
    bool IsOpen() const override { return m_pView != nullptr; }
    bool IsSupportedFormat() const override { return true; }
    CString GetFilePath() override { return m_strPath; }
    CString GetFileName() override;
    bool HasPixelAccess() const override { return true; }
    bool HasPyramid() const override { return false; }
    bool HasViewRenderer() override { return true; }
    COMPRESSION_TYPE GetCompressionType() override { return 3; }
    unsigned long GetNumColumns() const override { return IsOpen() ? m_nColumns : 0; }
    unsigned long GetNumRows() const override { return IsOpen() ? m_nRows : 0; }
    unsigned long GetBitsPerPixel() const override { return IsOpen() ? 24 : 0; }
    unsigned long GetNumComponents() const override { return m_nBands; }
    bool GetProjectionInfo(CMapProjection& projection) const override;
    std::string GetCoordSysDefinition() const override;
    bool GetImageToMapAffine(CAffine& affine) const override;
    bool ReadLine(std::uint32_t, std::uint32_t, std::uint32_t, double, int&, void*) override { return false; }
    bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer) override;
    bool ReadLine(std::uint32_t row, void* buffer) override { return ReadLine(row, 0, 0, buffer); }
    bool ReadViewLine(std::uint32_t line, std::uint32_t top, std::uint32_t left, std::uint32_t height,
                      std::uint32_t width, std::uint32_t viewRows, std::uint32_t viewColumns,
                      void* buffer) override;
    PHOTOMETRIC_INTERPRETATION GetPhotometricInterpretation() override { return PHOTOMETRIC_RGB_COLOR; }
    bool HasTransparentColor() const override { return false; }

    // The decoding library's text for the last error (empty after success).
    CString GetLastErrorText() const { return m_strLastError; }
    NCSError GetLastError() const { return m_nLastError; }
    // The extended file information the reader works with: the library's, or the one it made from
    // the file's georeferencing boxes; null without either.
    const NCSFileViewFileInfoEx* GetFileInfoEx() const { return m_pFileInfoEx; }
    // Lines delivered since the view last returned to its first line.
    std::uint64_t GetLinesRead() const { return m_nLinesRead; }
    // Times a view was set (for tests of the reading rules).
    int GetViewsSet() const { return m_nViewsSet; }

private:
    void HandleErrorCode(NCSError error, bool close);
    // Without an extended record from the library: the file's own georeferencing (a GeoJP2 box
    // read with the GeoTIFF reader, else a GMLJP2 grid) in a record of the reader's.
    void ReadGeoreferencingBoxes();
    bool ReadGeoJp2(const std::uint8_t* data, std::uint64_t size);
    bool ReadGmlJp2(const std::string& gml);
    bool ReadFirst(void* buffer);
    bool ReadNext(void* buffer);
    bool ReadRow(std::uint32_t row, void* buffer);
    bool SetView(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
                 std::uint32_t columns, std::uint32_t rows);

    std::uint64_t m_nLinesRead = 0;
    bool m_bFlag = false;
    CLineCache m_LineCache{64};
    std::unique_ptr<std::uint8_t[]> m_pLineBuffer;
    NCSFileView* m_pView = nullptr;
    NCSFileViewFileInfo* m_pFileInfo = nullptr;
    NCSFileViewFileInfoEx* m_pFileInfoEx = nullptr;
    NCSFileViewSetInfo* m_pViewInfo = nullptr;
    NCSFileViewSetInfo m_RecordedView{};
    bool m_bViewRecorded = false;
    CString m_strPath;
    NCSError m_nLastError = NCS_SUCCESS;
    CString m_strLastError;
    std::uint32_t m_nColumns = 0, m_nRows = 0;
    std::uint32_t m_nFirstColumn = 0, m_nFirstRow = 0;
    std::uint32_t m_nBands = 0;
    std::vector<std::uint32_t> m_BandList;
    mutable bool m_bCellsInDegrees = false;
    // The extended record made from the georeferencing boxes, its texts, and the EPSG code of a
    // projected system they named (0 for none).
    NCSFileViewFileInfoEx m_BoxInfo{};
    std::string m_strBoxDatum, m_strBoxProjection;
    int m_nBoxEpsg = 0;
    // The GeoJP2 keys name the international foot (9002), not the US survey foot (9003).
    bool m_bBoxInternationalFeet = false;
    // The projected system the GeoJP2 box's keys define (empty for none, or a geographic one).
    std::string m_strBoxDefinition;
    int m_nViewsSet = 0;
};
