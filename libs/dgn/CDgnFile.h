// A DGN (version 7, two-dimensional) design file: word-addressed reading and writing, the walk
// that keeps the design-file control block and the colour table, deleted elements passed over,
// delete marks, creation from a seed and the end-of-design marker kept up to date on close.
#pragma once

#include "core/CString.h"
#include "dgn/DgnTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CDgnElement;
class CDgnElementIterator;
class CDgnFileDesign2d;
class CDgnColorTable;

class CDgnFile
{
public:
    CDgnFile();
    virtual ~CDgnFile();
    CDgnFile(const CDgnFile&) = delete;
    CDgnFile& operator=(const CDgnFile&) = delete;

    // Opens an existing design (read-only, or read/write without sharing) and walks it once.
    bool OpenFile(const CString& path, bool readWrite);
    // Creates a design at the path and leaves it open for reading and writing. The seed is the
    // handheld path of a design whose leading control elements (types 8, 9, 10) are copied, null
    // for a file holding only the end-of-design word, or DGN_BUILTIN_SEED for the library's own
    // two-dimensional seed (a default control block).
    [[nodiscard]] bool CreateFileW(const CString& path, const char* seed);
    [[nodiscard]] bool CloseFile();

    CDgnElementIterator* AllocateElementIterator();

    bool GetExtents(double& xLow, double& yLow, double& xHigh, double& yHigh);
    [[nodiscard]] bool SetExtents(double xLow, double yLow, double xHigh, double yHigh);
    void SetFileDesign(CDgnFileDesign2d* design);
    void SetColorTable(CDgnColorTable* table);
    CDgnFileDesign2d* GetFileDesign() const { return m_pFileDesign; }
    // True when the open design is three-dimensional (its control block says so). Its elements
    // have three-dimensional layouts, which the element classes do not decode: their
    // two-dimensional coordinates read as NaN, their texts as empty and their outlines as no
    // points; the element headers, ranges and symbology are shared and read as usual.
    bool Is3D() const { return m_pDesignBytes != nullptr && (m_pDesignBytes[0] & 0x80) != 0; }
    CDgnColorTable* GetColorTable() const { return m_pColorTable; }

    std::uint32_t GetFileSize() const { return m_dwFileSize; }
    std::uint32_t GetFilePos() const { return m_dwCurPos; }
    // Units of resolution per master unit and the global origin (master units) in force.
    double GetScale() const { return m_dScale; }
    double GetOriginX() const { return m_dOriginX; }
    double GetOriginY() const { return m_dOriginY; }
    double GetOriginZ() const { return m_dOriginZ; }
    std::uint32_t GetEndOfDesignPos() const { return m_dwEndOfDesign; }
    bool IsOpen() const;

    bool ReadDataFromFile(std::uint32_t pos, void* buffer, std::uint32_t words)
    {
        // Words already in the read-ahead block are copied from it here, without a call.
        if (m_dwAheadBytes != 0 && pos >= m_dwAheadPos &&
            (static_cast<std::uint64_t>(pos) - m_dwAheadPos + words) * 2 <= m_dwAheadBytes)
        {
            std::memcpy(buffer, m_ReadAhead.data() + (static_cast<std::size_t>(pos) - m_dwAheadPos) * 2,
                        static_cast<std::size_t>(words) * 2);
            m_dwCurPos = pos + words;
            return true;
        }
        return ReadDataFromFileAt(pos, buffer, words);
    }
    [[nodiscard]] bool WriteDataToFile(std::uint32_t pos, const void* buffer, std::uint32_t words);
    bool ReadNextElementHeader(std::uint32_t& pos, Elm_hdr& header);
    [[nodiscard]] bool DeleteElement(std::uint32_t pos);

private:
    bool GotoFilePos(std::uint32_t pos);
    void ResetDesignState();
    [[nodiscard]] bool WriteBuiltinSeed(const CString& path);

    // Serves a read from the read-ahead block, filling it from `pos` on when it does not hold
    // the words; false when the read must go straight to the file.
    bool ReadAhead(std::uint32_t pos, void* buffer, std::uint32_t words, bool& ok);
    bool ReadDataFromFileAt(std::uint32_t pos, void* buffer, std::uint32_t words);
    void DropReadAhead() { m_dwAheadBytes = 0; }

    void* m_hFile;               // platform file handle, null while closed
    std::uint32_t m_dwCurPos;    // word position after the last read or write
    std::uint32_t m_dwOsPos = 0; // word position of the platform file pointer
    // Bytes of the file from word m_dwAheadPos on, read in one block, so that walking a design
    // costs one system call per block instead of several per element. Dropped by every write,
    // open and close (the file is opened denying writes to others).
    std::vector<unsigned char> m_ReadAhead;
    std::uint32_t m_dwAheadPos = 0;
    std::uint32_t m_dwAheadBytes = 0;
    std::uint32_t m_dwHighWater; // furthest position reached by a write since the open

public:
    bool m_bReady; // true from construction on; tested by the basemap driver

private:
    double m_dScale;   // UORs per master unit
    double m_dOriginX; // global origin, master units
    double m_dOriginY;
    double m_dOriginZ;
    std::uint32_t m_dwFileSize;    // words
    std::uint32_t m_dwEndOfDesign; // where the open walk stopped
    bool m_bComponentsDrawn;       // default of complex chains and shapes made for this file
    CDgnFileDesign2d* m_pFileDesign;
    // The stored bytes of m_pFileDesign (null without one): its first byte says 2D or 3D.
    const unsigned char* m_pDesignBytes = nullptr;
    CDgnColorTable* m_pColorTable;

    friend class CDgnElement;
    friend class CDgnComplexString2d;
};

// Seed argument of CDgnFile::CreateFileW that asks for the library's own seed design.
#define DGN_BUILTIN_SEED (reinterpret_cast<const char*>(static_cast<std::intptr_t>(-1)))
