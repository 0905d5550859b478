// The user symbol file "usersymbols.dat" in the program folder: records of 4096 bytes, one symbol
// of 32 x 32 pixels each, stored column by column as little-endian 0x00BBGGRR colours; the colour
// 0x00C0FFC0 marks a transparent pixel. The symbols become icons that follow the built-in ones in
// the program's symbol list.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "ui/WndTypes.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr COLORREF kSymbolTransparent = 0x00C0FFC0;
constexpr size_t kSymbolRecordBytes = 4096;
// The most user symbols read from a file, whatever its length.
constexpr size_t kMaxUserSymbols = 4096;

class CUserSymbolFile
{
public:
    using Record = std::array<uint32_t, 1024>;

    CUserSymbolFile() = default;
    explicit CUserSymbolFile(const CString& path) : m_strPath(path) {}
    CUserSymbolFile(const CUserSymbolFile&) = delete;
    CUserSymbolFile& operator=(const CUserSymbolFile&) = delete;
    ~CUserSymbolFile();

    // Opens (creating it empty when missing, never truncating) and reads the whole records;
    // true when the file is open after the call.
    bool Load();
    // Reads the records of a block of bytes as the file holds them (a short tail is ignored).
    void ReadRecords(const unsigned char* data, size_t size);
    // An icon of the record (null when no drawing context could be made).
    static HICON MakeIcon(const Record& record);
    // Loads the file when needed and appends one icon per record (null where none could be
    // made, so later indexes stay in place).
    void LoadSymbols(std::vector<HICON>& symbols);

    // The colour of pixel (x column, y row) of a record.
    static COLORREF Pixel(const Record& record, int x, int y) { return record[static_cast<size_t>(32 * x + y)]; }
    // A record not read from a file: every pixel transparent.
    static Record EmptyRecord();

    const std::vector<Record>& GetRecords() const { return m_Records; }
    bool IsOpen() const { return m_hFile != nullptr; }

private:
    CString m_strPath;
    HANDLE m_hFile = nullptr;
    std::vector<Record> m_Records;
};

// The path of "usersymbols.dat" in the program folder.
CString UserSymbolFilePath();
