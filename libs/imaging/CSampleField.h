// The output grid of the reprojection of a latitude/longitude image: rows x columns samples of
// three bytes, held in the cache file "\imageCash.bin" in the program's folder and written
// through a page buffer sized from the free memory. While it is filled a "Cancel" button over the
// main window shows the progress; a tap on it cancels.
#pragma once

#include "core/CFile.h"
#include "core/CString.h"
#include "ui/Controls.h"

#include <cstdint>
#include <memory>

class CImage;

class CSampleField
{
public:
    CSampleField() = default;
    virtual ~CSampleField();
    CSampleField(const CSampleField&) = delete;
    CSampleField& operator=(const CSampleField&) = delete;

    // Takes the source's size and shows the "Cancel" button.
    bool Start(CImage& source);
    // Fills the grid with one colour (opening the cache file when needed).
    bool Fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Stores a sample, paging the grid.
    bool SetSample(std::uint32_t row, std::uint32_t column, const std::uint8_t* rgb);
    // Writes the page back and flushes the file.
    bool WriteBack();
    bool ReadSamples(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer);
    // Shows the text with the percent on the button; false when the user tapped the button.
    bool Progress(const CString& text, int percent);
    void CloseCache();

    // The cache file: "\imageCash.bin" in the folder of the program's executable.
    static CString CachePath();
    std::uint32_t GetPageSize() const { return m_nPageSize; }
    // Overrides the memory status for tests: page sizes are chosen as if this much were free
    // (0: the real memory status). Process-wide.
    static void SetAvailableMemoryForTest(std::uint64_t bytes) { s_nTestAvailable = bytes; }
    bool HasButton() const { return m_Progress.GetSafeHwnd() != nullptr; }
    CString GetButtonText() const;

    std::uint32_t m_nRows = 0;
    std::uint32_t m_nColumns = 0;
    double m_dMinX = 0, m_dMaxX = 0, m_dMinY = 0, m_dMaxY = 0;

private:
    bool OpenCache();
    bool ChoosePage();
    bool LoadPage(std::uint32_t firstRow);
    std::uint64_t RowBytes() const { return static_cast<std::uint64_t>(m_nColumns) * 3; }

    CButton m_Progress;
    std::uint32_t m_nPageSize = 0;
    std::uint32_t m_nPageValid = 0;
    std::uint32_t m_nPageFirstRow = 0xFFFFFFFFu;
    std::unique_ptr<std::uint8_t[]> m_pPage;
    bool m_bPageChosen = false;
    CFile m_Cache;
    bool m_bCacheOpen = false;
    static inline std::uint64_t s_nTestAvailable = 0;
};
