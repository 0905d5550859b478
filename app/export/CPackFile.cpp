/*
 * Reads a pack file and unpacks its entries, using the compound file held in m_Storage. Open
 * checks the version, and both ReadDirectory and Extract reach the pack through it. ReadDirectory
 * closes the pack when it is done. Extract may find the pack still open from an earlier extraction
 * when m_bKeepOpen is set, and then starts again from the root. ReadValue and ReadName look up
 * their streams in whichever storage is current, so the matching OpenStorage has to come first.
 * Failures end as a false result, with the first error code kept in m_Error.
 */
#include "export/CPackFile.h"

#include "core/CodePage.h"
#include "export/CExportFile.h"
#include "foundation/FileHelpers.h"

#include <zlib.h>

#include <memory>
#include <new>

CPackFile::CPackFile(const CString& path) : m_Path(path)
{
    // The position in this table is the PAK_ERROR value, so a new code needs its name at the same
    // index, and a larger count here, in the loop, in m_ErrorNames and in GetErrorName.
    static const wchar_t* names[11] = {L"PAK_ERROR_NO_ERROR",
                                       L"PAK_ERROR_GENERIC",
                                       L"PAK_ERROR_NEWER_VERSION",
                                       L"PAK_ERROR_COULD_NOT_OPEN",
                                       L"PAK_ERROR_PAK_CREATION",
                                       L"PAK_ERROR_PAK_READ",
                                       L"PAK_ERROR_PAK_WRITE",
                                       L"PAK_ERROR_CREATE_DISK_FILE",
                                       L"PAK_ERROR_READ_DISK_FILE",
                                       L"PAK_ERROR_DELETE_ELEMENT",
                                       L"PAK_ERROR_CAN_NOT_ADD_TO_OLDER_VERSION"};
    for (int i = 0; i < 11; ++i)
        m_ErrorNames[i] = names[i];
}

CPackFile::~CPackFile()
{
    m_Storage.Close();
}

// The modes are read at each open call, so set them before Open: a pack that is already open keeps
// the mode it was opened with.
void CPackFile::SetReadOnly()
{
    m_StorageMode = m_StreamMode = 16;
}

void CPackFile::SetReadWrite()
{
    m_StorageMode = m_StreamMode = 18;
}

// Gives an empty string for a code outside 0 to 10 instead of reading past the table.
CString CPackFile::GetErrorName() const
{
    return m_Error >= 0 && m_Error < 11 ? m_ErrorNames[m_Error] : CString();
}

// The first failure wins, which lets callers report a general code at the end without hiding the
// specific one: when Extract cannot create its target, m_Error stays 7 although
// Fail(PAK_ERROR_PAK_READ) follows.
void CPackFile::Fail(int code)
{
    if (m_Error == PAK_ERROR_NO_ERROR)
        m_Error = code;
}

// Succeeds only when the stream gives exactly count bytes. When the stream cannot be opened the
// buffer is untouched, so a default placed there by the caller survives.
bool CPackFile::ReadValue(const CString& stream, void* buffer, UINT count)
{
    CStorageStreamFile file;
    if (!m_Storage.OpenStream(stream, file, m_StreamMode))
        return false;
    UINT read = 0;
    try
    {
        read = file.Read(buffer, count);
    }
    catch (CFileException* e)
    {
        // The stream is read from the pack as it goes: a read the pack cannot give is a failure.
        e->Delete();
        return false;
    }
    file.Close();
    return read == count;
}

bool CPackFile::Open()
{
    m_Error = PAK_ERROR_NO_ERROR;
    if (m_Path.IsEmpty())
        return false;
    m_Storage.Close();
    if (!m_Storage.Open(m_Path, m_StorageMode))
    {
        m_Error = PAK_ERROR_COULD_NOT_OPEN;
        return false;
    }
    std::uint32_t version = 0;
    // A compound file without a full 4-byte version stream is not taken as a pack.
    if (!ReadValue(L"PAK_VERSION", &version, 4))
    {
        Fail(PAK_ERROR_GENERIC);
        m_Storage.Close();
        return false;
    }
    m_Version = static_cast<int>(version);
    // The test uses the unsigned value: a stored version of 0x80000000 or more would turn negative
    // in m_Version and slip past a signed comparison. m_Version is already set here, so GetVersion
    // still tells which version was refused.
    if (version > 2)
    {
        m_Error = PAK_ERROR_NEWER_VERSION;
        m_Storage.Close();
        return false;
    }
    return true;
}

// Reads at most 260 characters, two bytes each when wide and one byte otherwise, and stops at the
// first zero. A missing zero is accepted, as the count read also ends the text.
bool CPackFile::ReadName(const CString& stream, bool wide, CString& name)
{
    name.Empty();
    CStorageStreamFile file;
    if (!m_Storage.OpenStream(stream, file, m_StreamMode))
        return false;
    unsigned char bytes[520];
    UINT read = 0;
    try
    {
        read = file.Read(bytes, wide ? 520 : 260);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    file.Close();
    if (wide)
    {
        std::wstring text;
        // Characters are put together low byte first, so 0x41 0x00 gives "A". The bound i + 1 <
        // read drops an odd last byte: with 5 bytes read, only the pairs at 0 and 2 are used.
        for (UINT i = 0; i + 1 < read; i += 2)
        {
            const wchar_t c = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
            if (c == 0)
                break;
            text += c;
        }
        name = text.c_str();
    }
    else
    {
        size_t n = 0;
        while (n < read && bytes[n] != 0)
            ++n;
        name = CodePage::AnsiToWide(std::string_view(reinterpret_cast<const char*>(bytes), n)).c_str();
    }
    return true;
}

bool CPackFile::ReadDirectory(std::vector<CPackEntry>& entries, int& version)
{
    m_Error = PAK_ERROR_NO_ERROR;
    version = 0;
    entries.clear();
    if (m_Path.IsEmpty())
        return false;
    if (!Open())
        return false;
    version = m_Version;
    bool ok = m_Storage.OpenStorage(L"FILES", m_StorageMode);
    std::vector<std::pair<CString, bool>> elements;
    ok = ok && m_Storage.EnumElements(elements);
    try
    {
        // The first bad entry ends the loop through ok. The entries listed before it stay in the
        // vector even though the result is false.
        for (size_t i = 0; ok && i < elements.size(); ++i)
        {
            if (!elements[i].second)
                continue;
            if (!m_Storage.OpenStorage(elements[i].first, m_StorageMode))
            {
                ok = false;
                break;
            }
            CPackEntry entry;
            entry.m_StorageName = elements[i].first;
            // Version 1 packs hold the name as 8-bit text, other accepted versions as wide text;
            // DESTINATION is read as wide in all of them. An entry without a name fails the whole
            // listing.
            if (!ReadName(L"NAME", m_Version != 1, entry.m_Name) || entry.m_Name.IsEmpty())
                ok = false;
            else
            {
                // These results are ignored on purpose of the listing: a stream that is absent
                // leaves its field at 0 and the entry is still listed.
                ReadValue(L"SIZE", &entry.m_Size, 4);
                ReadValue(L"SIZE_C", &entry.m_CompressedSize, 4);
                ReadValue(L"FLAGS_USER", &entry.m_UserFlags, 4);
                ReadValue(L"TIME", &entry.m_Time, 4);
                CString destination;
                if (ReadName(L"DESTINATION", true, destination) && !destination.IsEmpty())
                    entry.m_Destination = destination;
                ULONGLONG dataLength = 0;
                if (m_Storage.GetStreamLength(L"DATA", dataLength))
                    entry.m_DataLength = dataLength;
                entries.push_back(entry);
            }
            // Steps back to "FILES", where the next entry's storage name is looked up.
            m_Storage.CloseStorage();
        }
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (!ok)
        Fail(PAK_ERROR_PAK_READ);
    m_Storage.Close();
    return ok;
}

bool CPackFile::Extract(const CString& storageName, const CString& destination)
{
    m_Error = PAK_ERROR_NO_ERROR;
    m_bTargetInUse = false;
    m_bEntryTooLong = false;
    if (m_Path.IsEmpty())
        return false;
    if (!m_Storage.IsOpen() && !Open())
        return false;
    bool ok = false;
    CExportFile out(false);
    try
    {
        // With m_bKeepOpen the pack may already be open, and "FILES" is found only from the root.
        m_Storage.CloseAllStorages();
        CStorageStreamFile data;
        ULONGLONG dataLength = 0;
        const bool inEntry = m_Storage.OpenStorage(L"FILES", m_StorageMode) &&
                             m_Storage.OpenStorage(storageName, m_StorageMode);
        // Data of 4 GiB or more cannot be read whole: refused before anything is written, rather
        // than extracted short.
        if (inEntry && m_Storage.GetStreamLength(L"DATA", dataLength) &&
            dataLength > CStorageFile::kMaxStreamRead)
            m_bEntryTooLong = true;
        else if (inEntry && m_Storage.OpenStream(L"DATA", data, m_StreamMode))
        {
            // Reached only once the entry's data stream is open, so an unknown entry creates
            // neither a folder nor a file.
            CreateFolder(GetFolderFromPath(destination));
            if (!out.Open(destination, 0x1002))
                Fail(PAK_ERROR_CREATE_DISK_FILE);
            else
            {
                // Without a FLAGS stream the value stays 0 and the data is copied as stored. Bit 0
                // marks zlib blocks, which need a valid SIZE_B; for stored data the 10240 is just
                // the size of the copy buffer.
                std::uint32_t flags = 0;
                ReadValue(L"FLAGS", &flags, 4);
                std::uint32_t blockSize = 10240;
                bool sizeOk = true;
                if (flags & 1)
                    sizeOk =
                        ReadValue(L"SIZE_B", &blockSize, 4) && blockSize > 0 && blockSize <= kMaxBlockSize;
                if (sizeOk)
                {
                    std::vector<unsigned char> plain(blockSize);
                    if (!(flags & 1))
                    {
                        for (;;)
                        {
                            const UINT n = data.Read(plain.data(), blockSize);
                            if (n == 0)
                                break;
                            out.Write(plain.data(), n);
                        }
                        // Stored data has no length to check against, so an empty stream gives an
                        // empty file and counts as success.
                        ok = true;
                    }
                    else
                    {
                        // Lengths and buffer sizes in 64 bits: a stored length above the buffer
                        // (twice the block size plus 8) is refused before anything is read.
                        const std::uint64_t packedCapacity = 2ull * blockSize + 8;
                        std::vector<unsigned char> packed(static_cast<size_t>(packedCapacity));
                        ok = true;
                        for (;;)
                        {
                            std::uint32_t length = 0;
                            const UINT got = data.Read(&length, 4);
                            // No bytes at all means the blocks ended properly; 1 to 3 bytes mean a
                            // length cut short, which fails below.
                            if (got == 0)
                                break;
                            if (got < 4 || static_cast<std::uint64_t>(length) > packedCapacity ||
                                data.Read(packed.data(), length) != length)
                            {
                                ok = false;
                                break;
                            }
                            // uncompress takes the buffer size in this variable and returns the
                            // unpacked length in it, so it must be set again for each block. A
                            // block that unpacks to more than blockSize gives an error, not an
                            // overrun.
                            uLongf unpacked = blockSize;
                            if (uncompress(plain.data(), &unpacked, packed.data(), length) != Z_OK)
                            {
                                ok = false;
                                break;
                            }
                            out.Write(plain.data(), unpacked);
                        }
                    }
                }
                // The target is replaced only here, after the last block has been unpacked; other
                // paths end in Abort.
                if (ok)
                    out.Commit();
            }
            data.Close();
        }
    }
    catch (CFileException* e)
    {
        // A write of the extracted file that fails (a full card) is a failed extraction, and so is
        // a target that this program holds open (the open project), which is not replaced.
        if (e->m_strFileName.Left(destination.GetLength()).CompareNoCase(destination) == 0)
        {
            m_bTargetInUse = e->m_cause == CFileException::sharingViolation;
            Fail(PAK_ERROR_CREATE_DISK_FILE);
        }
        e->Delete();
        ok = false;
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    // An entry refused as too long also ends here with code 5; WasEntryTooLong tells it apart from
    // damaged data.
    if (!ok)
    {
        out.Abort();
        Fail(PAK_ERROR_PAK_READ);
    }
    if (m_bKeepOpen)
        m_Storage.CloseAllStorages();
    else
        m_Storage.Close();
    return ok;
}
