// The pack file reader. A pack file (".XPK") is a compound file: a "PAK_VERSION" stream and a
// "FILES" storage with one sub-storage per packed file (its NAME, SIZE, SIZE_C, FLAGS_USER, TIME,
// optional DESTINATION, FLAGS and SIZE_B streams and its DATA). Data is stored as it is or as a
// sequence of zlib blocks, each behind its 4-byte length. The reader lists the entries and
// extracts one at a time, streaming through two bounded buffers; an extracted file replaces its
// target only once it is complete. An entry whose data is 4 GiB or more (more than its 4-byte
// "SIZE" can say, and more than the compound-file library reads) is listed with that length and
// refused at extraction, never extracted short.
#pragma once

#include "foundation/CStorageFile.h"

#include "core/CString.h"

#include <cstdint>
#include <vector>

enum PAK_ERROR
{
    PAK_ERROR_NO_ERROR = 0,
    PAK_ERROR_GENERIC = 1,
    PAK_ERROR_NEWER_VERSION = 2,
    PAK_ERROR_COULD_NOT_OPEN = 3,
    PAK_ERROR_PAK_CREATION = 4,
    PAK_ERROR_PAK_READ = 5,
    PAK_ERROR_PAK_WRITE = 6,
    PAK_ERROR_CREATE_DISK_FILE = 7,
    PAK_ERROR_READ_DISK_FILE = 8,
    PAK_ERROR_DELETE_ELEMENT = 9,
    PAK_ERROR_CAN_NOT_ADD_TO_OLDER_VERSION = 10
};

struct CPackEntry
{
    CString m_Name;
    std::uint32_t m_Size = 0;
    std::uint32_t m_CompressedSize = 0;
    std::uint32_t m_Time = 0;
    CString m_StorageName;
    std::uint32_t m_UserFlags = 0;
    CString m_Destination;
    // The full length of the entry's "DATA" stream (0 when it has none). "SIZE" holds 32 bits: for
    // data of 4 GiB or more it cannot be right, and such an entry cannot be extracted.
    std::uint64_t m_DataLength = 0;
};

class CPackFile
{
public:
    explicit CPackFile(const CString& path);
    ~CPackFile();
    CPackFile(const CPackFile&) = delete;
    CPackFile& operator=(const CPackFile&) = delete;

    void SetReadOnly();
    void SetReadWrite();
    CString GetErrorName() const;
    // The last extraction failed because its target is a file this program holds open (the open
    // project): it was not replaced.
    bool WasTargetInUse() const { return m_bTargetInUse; }
    // The last extraction was refused because the entry's data is longer than the pack reader can
    // read (4 GiB or more); nothing was written.
    bool WasEntryTooLong() const { return m_bEntryTooLong; }
    int GetError() const { return m_Error; }
    int GetVersion() const { return m_Version; }

    bool Open();
    bool ReadDirectory(std::vector<CPackEntry>& entries, int& version);
    bool Extract(const CString& storageName, const CString& destination);
    bool ReadValue(const CString& stream, void* buffer, UINT count);

    // The largest block size accepted (a larger "SIZE_B" is refused with code 5): the unpacked
    // and packed buffers stay within a few megabytes whatever a pack claims.
    static const std::uint32_t kMaxBlockSize = 4u * 1024 * 1024;

    int m_Error = PAK_ERROR_NO_ERROR;
    bool m_bTargetInUse = false;
    bool m_bEntryTooLong = false;
    CString m_ErrorNames[11];
    CStorageFile m_Storage;
    CString m_Path;
    int m_Version = 0;
    DWORD m_StorageMode = 18;
    DWORD m_StreamMode = 18;
    // Set for a series of extractions (the Un-Pack dialog): the compound file stays open between
    // them instead of its directory being read again for every entry; the destructor closes it.
    bool m_bKeepOpen = false;

private:
    bool ReadName(const CString& stream, bool wide, CString& name);
    void Fail(int code);
};
