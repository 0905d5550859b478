// A compound file (a file system inside one file: storages holding streams and further storages)
// with a stack of open storages, so that its user can step into a sub-storage, read or write its
// streams and step out again, always working on the current storage. Opening reads the file's
// directory; a stream's bytes are read from the file as its reader asks for them, so memory does
// not grow with the file. A file opened for writing reads its streams at the open; changes are kept
// in memory and written back, through a temporary file that replaces the old one, when the file is
// closed. A file past 4 GiB is read, directory and streams, by a reader of this program's own
// (CCompoundDirectory), with 64-bit sizes and offsets. A stream longer than kMaxStreamRead (a
// file of 4096-byte sectors can hold one) is listed with its full length but cannot be opened for
// reading. Names of storages and streams are compared without regard to letter case and hold at
// most 31 characters, as the compound-file format allows.
#pragma once

#include "core/CFile.h"
#include "core/CString.h"

#include <memory>
#include <utility>
#include <vector>

// Access modes of compound files and their streams.
#ifndef STGM_READ
#define STGM_READ 0x00000000
#define STGM_WRITE 0x00000001
#define STGM_READWRITE 0x00000002
#define STGM_SHARE_DENY_NONE 0x00000040
#define STGM_SHARE_DENY_READ 0x00000030
#define STGM_SHARE_DENY_WRITE 0x00000020
#define STGM_SHARE_EXCLUSIVE 0x00000010
#define STGM_CREATE 0x00001000
#define STGM_FAILIFTHERE 0x00000000
#endif

// One storage of an open compound file (the interface that OpenStorage hands out).
struct CStorageNode;
// A stream of the file on disk as its reader reads it.
struct CStorageSource;

// A file object over one stream of a storage.
class CStorageStreamFile : public CFile
{
public:
    CStorageStreamFile();
    ~CStorageStreamFile() override;

    // Creates (replacing one of the same name) or opens the named stream of the storage.
    BOOL CreateStream(CStorageNode* storage, LPCTSTR name, DWORD mode, CFileException* error = nullptr);
    BOOL OpenStream(CStorageNode* storage, LPCTSTR name, DWORD mode, CFileException* error = nullptr);
    bool IsOpen() const { return m_stream != nullptr; }

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG length) override;
    void Flush() override {}
    void Close() override;
    void Abort() override;

private:
    std::shared_ptr<CStorageNode> m_stream;
    std::shared_ptr<CStorageSource> m_source;
    bool m_writable = false;
    ULONGLONG m_position = 0;
};

class CStorageFile
{
public:
    // The longest stream that can be read (the compound-file library keeps a stream's size in
    // 32 bits).
    static const ULONGLONG kMaxStreamRead = 0xFFFFFFFFull;

    CStorageFile();
    CStorageFile(const CStorageFile&) = delete;
    CStorageFile& operator=(const CStorageFile&) = delete;
    virtual ~CStorageFile();

    bool Open(const CString& path, DWORD mode);
    bool Create(const CString& path, DWORD mode);
    // Closes every storage; changes made with write access are written back first. Returns false
    // when they could not be written (the old file is then left as it was).
    bool Close();
    bool OpenStorage(const CString& name, DWORD mode);
    bool CloseStorage();
    void CloseAllStorages();
    bool DeleteElement(const CString& name);
    bool CreateStream(const CString& name, CStorageStreamFile& file, DWORD mode);
    bool OpenStream(const CString& name, CStorageStreamFile& file, DWORD mode);
    bool IsOpen() const { return m_bOpen; }
    CStorageNode* GetCurrentStorage() const;
    // The elements of the current storage in stored order: each name and whether it is a
    // storage (false for a stream); false when no storage is open.
    bool EnumElements(std::vector<std::pair<CString, bool>>& elements) const;
    // The full length of a stream of the current storage, also of one too long to be read; false
    // when there is no such stream.
    bool GetStreamLength(const CString& name, ULONGLONG& length) const;
    // Depth of the stack of open storages (1 with only the root open; 0 when closed).
    int GetStorageDepth() const { return static_cast<int>(m_Stack.size()); }

    struct StackNode
    {
        std::shared_ptr<CStorageNode> storage;
    };

    bool m_bOpen = false;
    CString m_strPath;
    StackNode* m_pCurrent = nullptr;
    std::vector<std::unique_ptr<StackNode>> m_Stack;

private:
    bool Start(const CString& path, DWORD mode, std::shared_ptr<CStorageNode> root);
    std::shared_ptr<CStorageNode> m_root;
};
