#include "foundation/CStorageFile.h"

#include "core/DevicePath.h"
#include "foundation/CompoundDirectory.h"
#include "core/DurableFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

// What the open file shares between its storages and streams: the access and, for a file read
// from disk, the file's root as libgsf reads it. Stream contents stay in the file until a stream is
// opened: a reader then reads through libgsf as it goes, so memory does not grow with the file.
struct CStorageFileState
{
    CStorageFileState() = default;
    CStorageFileState(const CStorageFileState&) = delete;
    CStorageFileState& operator=(const CStorageFileState&) = delete;
    ~CStorageFileState()
    {
        if (root)
            g_object_unref(root);
    }
    bool writable = false;
    bool dirty = false;
    GsfInfile* root = nullptr;
    // A file past 4 GiB is read through a directory reader of its own instead: libgsf keeps sizes
    // and compares them with the file's length in 32 bits there, and drops elements it misjudges.
    std::shared_ptr<CCompoundDirectory> directory;
};

struct CStorageNode
{
    std::wstring name;
    bool isStorage = true;
    std::vector<std::shared_ptr<CStorageNode>> children;
    std::vector<unsigned char> data;
    std::shared_ptr<CStorageFileState> state;
    // Where an element read from the file is: its storage and its index there (libgsf's order).
    CStorageNode* parent = nullptr;
    int sourceIndex = -1;
    // A stream whose bytes are still only in the file (storedSize of them, its full size), not in
    // data.
    bool stored = false;
    std::uint64_t storedSize = 0;
    // A storage's directory, opened while its streams are read; released when the file closes.
    GsfInfile* dir = nullptr;
    // The element's entry in the file's own directory reader (files past 4 GiB).
    std::uint32_t entryId = 0;
};

// One stream of the file as libgsf reads it, held by the stream file that reads it.
struct CStorageSource
{
    explicit CStorageSource(GsfInput* in) : input(in) {}
    CStorageSource(std::shared_ptr<CCompoundDirectory> d, std::uint32_t id)
        : directory(std::move(d)), entryId(id)
    {
    }
    CStorageSource(const CStorageSource&) = delete;
    CStorageSource& operator=(const CStorageSource&) = delete;
    ~CStorageSource()
    {
        if (input)
            g_object_unref(input);
    }
    GsfInput* input = nullptr;
    std::shared_ptr<CCompoundDirectory> directory;
    std::uint32_t entryId = 0;
    CCompoundDirectory::Cursor cursor;
};

namespace
{
const size_t kMaxNameLength = 31;
const int kMaxDepth = 64;

bool Writable(DWORD mode)
{
    return (mode & 3) == STGM_WRITE || (mode & 3) == STGM_READWRITE;
}

bool ValidName(const CString& name)
{
    return !name.IsEmpty() && static_cast<size_t>(name.GetLength()) <= kMaxNameLength &&
           name.FindOneOf(L"/\\:!") < 0;
}

std::shared_ptr<CStorageNode> FindChild(CStorageNode* storage, const CString& name)
{
    if (!storage)
        return nullptr;
    for (auto& child : storage->children)
        if (CString(child->name).CompareNoCase(name) == 0)
            return child;
    return nullptr;
}

// The directory of a storage read from the file, opened from its parent's on first use.
GsfInfile* OpenDir(CStorageNode* node)
{
    if (!node || !node->state || !node->state->root)
        return nullptr;
    if (!node->parent)
        return node->state->root;
    if (node->dir)
        return node->dir;
    GsfInfile* parent = OpenDir(node->parent);
    if (!parent || node->sourceIndex < 0)
        return nullptr;
    GsfInput* child = gsf_infile_child_by_index(parent, node->sourceIndex);
    if (!child)
        return nullptr;
    if (!GSF_IS_INFILE(child))
    {
        g_object_unref(child);
        return nullptr;
    }
    node->dir = GSF_INFILE(child);
    return node->dir;
}

void ReleaseDirs(CStorageNode& node)
{
    if (node.dir)
    {
        g_object_unref(node.dir);
        node.dir = nullptr;
    }
    for (auto& child : node.children)
        if (child->isStorage)
            ReleaseDirs(*child);
}

// A stored stream as libgsf reads it; null when the file cannot give it.
std::shared_ptr<CStorageSource> OpenSource(CStorageNode* stream)
{
    // libgsf reads a stream only as far as the low 32 bits of its size: a longer one is not opened
    // rather than read short.
    if (!stream || !stream->stored || stream->storedSize > CStorageFile::kMaxStreamRead)
        return nullptr;
    if (stream->state && stream->state->directory)
        return std::make_shared<CStorageSource>(stream->state->directory, stream->entryId);
    GsfInfile* dir = OpenDir(stream->parent);
    GsfInput* input = dir ? gsf_infile_child_by_index(dir, stream->sourceIndex) : nullptr;
    if (!input)
        return nullptr;
    if (gsf_input_size(input) < 0 || static_cast<std::uint64_t>(gsf_input_size(input)) != stream->storedSize)
    {
        g_object_unref(input);
        return nullptr;
    }
    return std::make_shared<CStorageSource>(input);
}

// Reads count bytes at offset; false on a read error (never a short read taken for the end).
bool ReadSource(CStorageSource& source, std::uint64_t offset, size_t count, void* buffer)
{
    if (count == 0)
        return true;
    if (source.directory)
        return source.directory->ReadStream(source.entryId, offset, buffer, count, source.cursor);
    return !gsf_input_seek(source.input, static_cast<gsf_off_t>(offset), G_SEEK_SET) &&
           gsf_input_read(source.input, count, static_cast<guint8*>(buffer)) != nullptr;
}

// Brings a stored stream's bytes into memory (before it is written to); false when they cannot
// be read or held.
bool LoadStored(CStorageNode& stream)
{
    if (!stream.stored)
        return true;
    auto source = OpenSource(&stream);
    if (!source || stream.storedSize > (1u << 31))
        return false;
    try
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(stream.storedSize));
        if (!ReadSource(*source, 0, bytes.size(), bytes.data()))
            return false;
        stream.data = std::move(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    stream.stored = false;
    stream.storedSize = 0;
    return true;
}

bool LoadAll(CStorageNode& node)
{
    for (auto& child : node.children)
        if (child->isStorage ? !LoadAll(*child) : !LoadStored(*child))
            return false;
    ReleaseDirs(node);
    return true;
}

// Reads the names and sizes of one storage of a compound file into the tree; stream contents
// stay in the file.
bool ReadStorage(GsfInfile* infile, CStorageNode& node, const std::shared_ptr<CStorageFileState>& state,
                 int depth)
{
    if (depth > kMaxDepth)
        return false;
    const int n = gsf_infile_num_children(infile);
    for (int i = 0; i < n; ++i)
    {
        GsfInput* child = gsf_infile_child_by_index(infile, i);
        if (!child)
            return false;
        auto sub = std::make_shared<CStorageNode>();
        sub->state = state;
        sub->parent = &node;
        sub->sourceIndex = i;
        const char* name = gsf_input_name(child);
        sub->name = DevicePath::Utf8ToWide(name ? name : "");
        bool ok = true;
        const int grandChildren = GSF_IS_INFILE(child) ? gsf_infile_num_children(GSF_INFILE(child)) : -1;
        if (grandChildren >= 0)
        {
            sub->isStorage = true;
            ok = ReadStorage(GSF_INFILE(child), *sub, state, depth + 1);
        }
        else
        {
            sub->isStorage = false;
            const gsf_off_t size = gsf_input_size(child);
            if (size < 0)
                ok = false;
            else
            {
                sub->stored = true;
                sub->storedSize = static_cast<std::uint64_t>(size);
            }
        }
        g_object_unref(child);
        if (!ok)
            return false;
        node.children.push_back(sub);
    }
    return true;
}

// The tree of a file read through its own directory reader: names, kinds and full sizes.
bool BuildTree(CStorageNode& node, const std::shared_ptr<CStorageFileState>& state, std::uint32_t id,
               int depth)
{
    if (depth > kMaxDepth)
        return false;
    const CCompoundDirectory& directory = *state->directory;
    for (std::uint32_t k : directory.Children(id))
    {
        const CCompoundDirectory::Entry& entry = directory.Entries()[k];
        auto sub = std::make_shared<CStorageNode>();
        sub->state = state;
        sub->parent = &node;
        sub->entryId = k;
        sub->name = entry.name;
        sub->isStorage = entry.kind == CCompoundDirectory::KindStorage;
        if (sub->isStorage)
        {
            if (!BuildTree(*sub, state, k, depth + 1))
                return false;
        }
        else
        {
            sub->stored = true;
            sub->storedSize = entry.size;
        }
        node.children.push_back(sub);
    }
    return true;
}

bool WriteStorage(GsfOutfile* outfile, CStorageNode& node)
{
    for (const auto& child : node.children)
    {
        const std::string name = DevicePath::WideToUtf8(child->name);
        GsfOutput* out = gsf_outfile_new_child(outfile, name.c_str(), child->isStorage);
        if (!out)
            return false;
        bool ok = true;
        if (child->isStorage)
            ok = WriteStorage(GSF_OUTFILE(out), *child);
        else
        {
            // A file opened for writing has read its streams at the open already.
            ok = !child->stored || LoadStored(*child);
            if (ok && !child->data.empty())
                ok = gsf_output_write(out, child->data.size(), child->data.data());
        }
        ok = gsf_output_close(out) && ok;
        g_object_unref(out);
        if (!ok)
            return false;
    }
    return true;
}

bool ReadCompoundFile(const std::filesystem::path& host, std::shared_ptr<CStorageNode>& root,
                      const std::shared_ptr<CStorageFileState>& state)
{
    std::error_code ec;
    const std::uintmax_t length = std::filesystem::file_size(host, ec);
    if (ec)
        return false;
    root = std::make_shared<CStorageNode>();
    root->state = state;
    if (length > CStorageFile::kMaxStreamRead)
    {
        // Past 4 GiB the file's directory and streams are read here, with 64-bit sizes and offsets.
        state->directory = std::make_shared<CCompoundDirectory>();
        if (!state->directory->ReadFile(host) || !BuildTree(*root, state, 0, 0))
            return false;
    }
    else
    {
        GError* error = nullptr;
        GsfInput* input = gsf_input_stdio_new(host.c_str(), &error);
        if (!input)
        {
            if (error)
                g_error_free(error);
            return false;
        }
        GsfInfile* infile = gsf_infile_msole_new(input, &error);
        g_object_unref(input);
        if (!infile)
        {
            if (error)
                g_error_free(error);
            return false;
        }
        state->root = infile;
        if (!ReadStorage(infile, *root, state, 0))
            return false;
    }
    // A file opened for writing is rewritten whole when it closes: its streams are read now, and
    // one that cannot be read fails the open as it always did.
    return !state->writable || LoadAll(*root);
}

bool WriteCompoundFile(const std::filesystem::path& host, CStorageNode& root)
{
    std::filesystem::path temp = host;
    temp += ".~tmp";
    GError* error = nullptr;
    GsfOutput* output = gsf_output_stdio_new(temp.c_str(), &error);
    if (!output)
    {
        if (error)
            g_error_free(error);
        return false;
    }
    GsfOutfile* outfile = gsf_outfile_msole_new(output);
    bool ok = outfile && WriteStorage(outfile, root);
    if (outfile)
    {
        ok = gsf_output_close(GSF_OUTPUT(outfile)) && ok;
        g_object_unref(outfile);
    }
    ok = (gsf_output_is_closed(output) || gsf_output_close(output)) && ok;
    g_object_unref(output);
    if (!ok)
    {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return false;
    }
    // Synced, renamed over the old file and the folder synced: a power cut leaves the old
    // compound file or the new one whole.
    return DurableFile::Commit(temp, host);
}
} // namespace

// ---- the stream file ----

CStorageStreamFile::CStorageStreamFile() = default;

CStorageStreamFile::~CStorageStreamFile()
{
    m_source.reset();
    m_stream.reset();
}

BOOL CStorageStreamFile::CreateStream(CStorageNode* storage, LPCTSTR name, DWORD mode, CFileException* error)
{
    const CString n(name);
    if (m_stream || !storage || !storage->isStorage || !ValidName(n) || !Writable(mode) || !storage->state ||
        !storage->state->writable)
    {
        if (error)
            error->m_cause = CFileException::accessDenied;
        return FALSE;
    }
    auto existing = FindChild(storage, n);
    if (existing && existing->isStorage)
    {
        if (error)
            error->m_cause = CFileException::accessDenied;
        return FALSE;
    }
    if (existing)
    {
        existing->data.clear();
        existing->stored = false;
        existing->storedSize = 0;
    }
    else
    {
        existing = std::make_shared<CStorageNode>();
        existing->name = n.Str();
        existing->isStorage = false;
        existing->state = storage->state;
        storage->children.push_back(existing);
    }
    storage->state->dirty = true;
    m_stream = existing;
    m_writable = true;
    m_position = 0;
    m_strFileName = n;
    return TRUE;
}

BOOL CStorageStreamFile::OpenStream(CStorageNode* storage, LPCTSTR name, DWORD mode, CFileException* error)
{
    const CString n(name);
    auto existing = (m_stream || !storage || !ValidName(n)) ? nullptr : FindChild(storage, n);
    if (!existing || existing->isStorage ||
        (Writable(mode) && !(existing->state && existing->state->writable)))
    {
        if (error)
            error->m_cause = CFileException::fileNotFound;
        return FALSE;
    }
    // A stream to be written is brought into memory; one only read is read from the file as the
    // reader goes.
    std::shared_ptr<CStorageSource> source;
    if (existing->stored && (Writable(mode) ? !LoadStored(*existing) : !(source = OpenSource(existing.get()))))
    {
        if (error)
            error->m_cause = CFileException::genericException;
        return FALSE;
    }
    m_stream = existing;
    m_source = std::move(source);
    m_writable = Writable(mode);
    m_position = 0;
    m_strFileName = n;
    return TRUE;
}

UINT CStorageStreamFile::Read(void* buffer, UINT count)
{
    if (!m_stream || !buffer)
        return 0;
    if (m_source && m_stream->stored)
    {
        const std::uint64_t size = m_stream->storedSize;
        if (m_position >= size)
            return 0;
        const size_t n = static_cast<size_t>(std::min<std::uint64_t>(count, size - m_position));
        // A read the file cannot give is an error, not the end of the stream.
        if (!ReadSource(*m_source, m_position, n, buffer))
            AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
        m_position += n;
        return static_cast<UINT>(n);
    }
    const size_t size = m_stream->data.size();
    if (m_position >= size)
        return 0;
    const size_t n = std::min<size_t>(count, size - static_cast<size_t>(m_position));
    std::memcpy(buffer, m_stream->data.data() + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CStorageStreamFile::Write(const void* buffer, UINT count)
{
    if (!m_stream || !m_writable)
        AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
    if (count == 0)
        return;
    const size_t end = static_cast<size_t>(m_position) + count;
    if (end > (1u << 31))
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
    if (m_stream->data.size() < end)
        m_stream->data.resize(end);
    std::memcpy(m_stream->data.data() + m_position, buffer, count);
    m_position = end;
    m_stream->state->dirty = true;
}

ULONGLONG CStorageStreamFile::Seek(LONGLONG offset, UINT from)
{
    if (!m_stream)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    LONGLONG base = 0;
    if (from == current)
        base = static_cast<LONGLONG>(m_position);
    else if (from == end)
        base = static_cast<LONGLONG>(GetLength());
    const LONGLONG target = base + offset;
    if (target < 0)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    m_position = static_cast<ULONGLONG>(target);
    return m_position;
}

ULONGLONG CStorageStreamFile::GetLength() const
{
    if (!m_stream)
        return 0;
    return m_stream->stored ? m_stream->storedSize : m_stream->data.size();
}

void CStorageStreamFile::SetLength(ULONGLONG length)
{
    if (!m_stream || !m_writable || length > (1u << 31))
        AfxThrowFileException(CFileException::accessDenied, -1, m_strFileName);
    m_stream->data.resize(static_cast<size_t>(length));
    m_stream->state->dirty = true;
}

void CStorageStreamFile::Close()
{
    m_source.reset();
    m_stream.reset();
    m_position = 0;
}

void CStorageStreamFile::Abort()
{
    Close();
}

// ---- the compound file ----

CStorageFile::CStorageFile() = default;

CStorageFile::~CStorageFile()
{
    Close();
}

bool CStorageFile::Start(const CString& path, DWORD, std::shared_ptr<CStorageNode> root)
{
    m_root = std::move(root);
    m_bOpen = true;
    m_strPath = path;
    m_Stack.push_back(std::make_unique<StackNode>(StackNode{m_root}));
    m_pCurrent = m_Stack.back().get();
    return true;
}

bool CStorageFile::Open(const CString& path, DWORD mode)
{
    Close();
    if (path.GetLength() > 259)
        return false;
    std::filesystem::path host;
    if (!DevicePath::ToHost(path, host))
        return false;
    auto state = std::make_shared<CStorageFileState>();
    state->writable = Writable(mode);
    std::shared_ptr<CStorageNode> root;
    if (!ReadCompoundFile(host, root, state))
        return false;
    return Start(path, mode, root);
}

bool CStorageFile::Create(const CString& path, DWORD mode)
{
    Close();
    if (path.GetLength() > 259)
        return false;
    std::filesystem::path host;
    if (!DevicePath::ToHost(path, host))
        return false;
    std::error_code ec;
    if (std::filesystem::exists(host, ec) && !(mode & STGM_CREATE))
        return false;
    auto state = std::make_shared<CStorageFileState>();
    state->writable = true;
    state->dirty = true;
    auto root = std::make_shared<CStorageNode>();
    root->state = state;
    // The new file exists on disk from now on, as an empty compound file.
    if (!WriteCompoundFile(host, *root))
        return false;
    state->dirty = false;
    return Start(path, mode, root);
}

bool CStorageFile::Close()
{
    if (!m_bOpen)
    {
        m_strPath.Empty();
        return true;
    }
    bool ok = true;
    if (m_root && m_root->state && m_root->state->writable && m_root->state->dirty)
    {
        std::filesystem::path host;
        ok = DevicePath::ToHost(m_strPath, host) && WriteCompoundFile(host, *m_root);
        if (ok)
            m_root->state->dirty = false;
    }
    while (!m_Stack.empty())
        m_Stack.pop_back(); // sub-storages before their parents, the root last
    // The file's directories go now; a stream still open keeps its own hold on the file.
    if (m_root)
        ReleaseDirs(*m_root);
    if (m_root && m_root->state && m_root->state->root)
    {
        g_object_unref(m_root->state->root);
        m_root->state->root = nullptr;
    }
    // The own directory reader of a file past 4 GiB: an open stream keeps its own hold on it.
    if (m_root && m_root->state)
        m_root->state->directory.reset();
    // Streams still open keep their own reference; they can no longer be written back.
    if (m_root && m_root->state)
        m_root->state->writable = false;
    m_root.reset();
    m_pCurrent = nullptr;
    m_bOpen = false;
    m_strPath.Empty();
    return ok;
}

bool CStorageFile::OpenStorage(const CString& name, DWORD)
{
    if (!m_bOpen || !m_pCurrent || !ValidName(name))
        return false;
    auto child = FindChild(m_pCurrent->storage.get(), name);
    if (!child || !child->isStorage)
        return false;
    m_Stack.push_back(std::make_unique<StackNode>(StackNode{child}));
    m_pCurrent = m_Stack.back().get();
    return true;
}

bool CStorageFile::CloseStorage()
{
    if (!m_bOpen || m_Stack.size() <= 1)
        return false;
    // A storage left is no longer read from: its directory is released (a listing steps into
    // every entry of a pack once).
    std::shared_ptr<CStorageNode> left = m_Stack.back()->storage;
    m_Stack.pop_back();
    bool stillOpen = false;
    for (const auto& node : m_Stack)
        stillOpen = stillOpen || node->storage == left;
    if (!stillOpen && left)
        ReleaseDirs(*left);
    m_pCurrent = m_Stack.back().get();
    return true;
}

void CStorageFile::CloseAllStorages()
{
    while (CloseStorage())
    {
    }
}

bool CStorageFile::DeleteElement(const CString& name)
{
    if (!m_bOpen || !m_pCurrent || !m_root->state->writable)
        return false;
    CStorageNode* storage = m_pCurrent->storage.get();
    auto child = FindChild(storage, name);
    if (!child)
        return false;
    // A storage that is open on the stack cannot be destroyed.
    for (const auto& node : m_Stack)
        if (node->storage == child)
            return false;
    storage->children.erase(std::find(storage->children.begin(), storage->children.end(), child));
    m_root->state->dirty = true;
    return true;
}

bool CStorageFile::CreateStream(const CString& name, CStorageStreamFile& file, DWORD mode)
{
    return m_bOpen && file.CreateStream(GetCurrentStorage(), name, mode, nullptr);
}

bool CStorageFile::OpenStream(const CString& name, CStorageStreamFile& file, DWORD mode)
{
    return m_bOpen && file.OpenStream(GetCurrentStorage(), name, mode, nullptr);
}

CStorageNode* CStorageFile::GetCurrentStorage() const
{
    return m_pCurrent ? m_pCurrent->storage.get() : nullptr;
}

bool CStorageFile::GetStreamLength(const CString& name, ULONGLONG& length) const
{
    length = 0;
    if (!m_bOpen || !ValidName(name))
        return false;
    auto stream = FindChild(GetCurrentStorage(), name);
    if (!stream || stream->isStorage)
        return false;
    length = stream->stored ? stream->storedSize : stream->data.size();
    return true;
}

bool CStorageFile::EnumElements(std::vector<std::pair<CString, bool>>& elements) const
{
    elements.clear();
    const CStorageNode* storage = GetCurrentStorage();
    if (!m_bOpen || !storage)
        return false;
    for (const auto& child : storage->children)
        elements.emplace_back(CString(child->name.c_str()), child->isStorage);
    return true;
}
