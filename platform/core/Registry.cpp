/*
 * Keeps a registry-like tree of keys and values in memory and stores it as one text file under the
 * device root. The Reg functions each lock the single Store, resolve the caller's handle to a key
 * and then read or change that key. The tree is read from disk on first use. Changes only mark the
 * store dirty; closing a handle schedules a write, which a background thread carries out, while a
 * flush, a reload or program exit writes at once. CProfile sits on top and maps sections and
 * entries to keys and values below HKEY_CURRENT_USER, opening and closing a handle within each
 * call.
 */
#include "core/Registry.h"

#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/KernelObject.h"
#include "core/Time.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <pthread.h>
#include <csignal>
#include <cerrno>
#include <thread>
#include <unordered_map>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char* const kStoreName = ".registry";
// Each process writes its own temporary file, so that two programs saving at once never mix
// their bytes; the last rename wins.
const char* const kTempPrefix = ".registry.tmp-";
// An unreadable store is renamed to this, so a later save cannot replace it. A second damaged
// store takes the place of the first.
const char* const kDamagedName = ".registry.damaged";
// Must be the exact first line of a store. Parse rejects a file that begins otherwise, so changing
// this text makes existing stores count as damaged.
const char* const kHeader = "ORVA registry 1";
// Counted from the first close that finds unsaved changes, not from the last one.
constexpr std::chrono::milliseconds kSaveDelay(50);
// After a write of the store failed.
constexpr std::chrono::seconds kRetryDelay(2);
// The order must match Store::roots and the predefined handles: index 1 is HKEY_CURRENT_USER,
// handle 0x80000001. These names are also written to the store, so they are part of its format.
const wchar_t* const kRootNames[] = {L"HKEY_CLASSES_ROOT", L"HKEY_CURRENT_USER", L"HKEY_LOCAL_MACHINE",
                                     L"HKEY_USERS"};

// The data is kept as the raw bytes the caller passed, so a string has a terminator here only if
// the caller counted it in the size.
struct Value
{
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Shared ownership lets an open handle keep a key alive after the key has left the tree. The
// deleted flag is then what tells callers that the key is gone.
struct RegKey
{
    std::wstring name;
    std::vector<std::shared_ptr<RegKey>> subkeys; // sorted by name, ignoring case
    std::vector<Value> values;                    // in the order first set
    bool deleted = false;
};

struct KeyHandle
{
    std::shared_ptr<RegKey> key;
};

// Compares character by character after folding case; when one name is the start of the other, the
// shorter sorts first. "Ab" against "abc" agrees on two characters and then gives -1 by length.
// Subkey order, and so every binary search, depends on this function.
int CompareNames(const std::wstring& a, const std::wstring& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t ca = DevicePath::FoldCase(a[i]);
        const wchar_t cb = DevicePath::FoldCase(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Returns the first subkey whose name is not less than the given one, which is either the match or
// the place to insert it. Callers must compare the name before taking it as found. The search is
// binary, so subkeys must stay sorted and a key must not be renamed in place.
std::vector<std::shared_ptr<RegKey>>::iterator FindSubkeySlot(RegKey& key, const std::wstring& name)
{
    return std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                            [](const std::shared_ptr<RegKey>& k, const std::wstring& n)
                            { return CompareNames(k->name, n) < 0; });
}

std::shared_ptr<RegKey> FindSubkey(RegKey& key, const std::wstring& name)
{
    auto it = FindSubkeySlot(key, name);
    if (it != key.subkeys.end() && CompareNames((*it)->name, name) == 0)
        return *it;
    return nullptr;
}

// Returns the existing key when the name differs only in case, leaving its first spelling
// unchanged. Otherwise the new key goes in at the slot found, which keeps the list sorted without
// a separate sort.
std::shared_ptr<RegKey> AddSubkey(RegKey& key, const std::wstring& name)
{
    auto it = FindSubkeySlot(key, name);
    if (it != key.subkeys.end() && CompareNames((*it)->name, name) == 0)
        return *it;
    auto child = std::make_shared<RegKey>();
    child->name = name;
    key.subkeys.insert(it, child);
    return child;
}

// The pointer refers into the vector, so it holds only until a value is added to or removed from
// this key.
Value* FindValue(RegKey& key, const std::wstring& name)
{
    for (Value& v : key.values)
        if (CompareNames(v.name, name) == 0)
            return &v;
    return nullptr;
}

// Flags the whole subtree, since handles may be open on keys at any depth. Without the recursion,
// a handle to a grandchild would go on accepting changes that are never saved.
void MarkDeleted(RegKey& key)
{
    key.deleted = true;
    for (auto& sub : key.subkeys)
        MarkDeleted(*sub);
}

std::vector<std::wstring> SplitKeyPath(LPCTSTR path)
{
    std::vector<std::wstring> parts;
    if (!path)
        return parts;
    std::wstring part;
    for (const wchar_t* p = path;; ++p)
    {
        // The terminator is handled like a separator so that the last part is stored before the
        // loop ends.
        if (*p == L'\\' || *p == 0)
        {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (*p == 0)
                break;
        }
        else
            part += *p;
    }
    return parts;
}

// --- text form of the store ---------------------------------------------------------------------

void AppendEscaped(std::string& out, const std::wstring& text)
{
    out += '"';
    char buffer[16];
    for (wchar_t wc : text)
    {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else if (c <= 0xFFFF)
        {
            std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
            out += buffer;
        }
        else
        {
            std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    out += '"';
}

// Types whose data is written as readable quoted text instead of hex.
bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Writes a key line with the full path, then the key's values, then its subkeys, depth first.
// Value lines name no key; they belong to the key line before them, so the values must come before
// the recursion. Keys without values get a line too, or they would vanish on reload. The path
// holds pointers to names in the tree, which must not change during the walk.
void WriteKey(std::string& out, const RegKey& key, std::vector<const std::wstring*>& path)
{
    out += "key";
    for (const std::wstring* part : path)
    {
        out += ' ';
        AppendEscaped(out, *part);
    }
    out += '\n';
    char buffer[16];
    for (const Value& v : key.values)
    {
        out += "value ";
        AppendEscaped(out, v.name);
        std::snprintf(buffer, sizeof buffer, " %u ", static_cast<unsigned>(v.type));
        out += buffer;
        // String data whose size is not a whole number of characters falls through to the hex
        // form, because the quoted form would lose the odd bytes.
        if (IsStringType(v.type) && v.data.size() % sizeof(wchar_t) == 0)
        {
            std::wstring units(v.data.size() / sizeof(wchar_t), L'\0');
            if (!units.empty())
                std::memcpy(units.data(), v.data.data(), v.data.size());
            out += "s ";
            AppendEscaped(out, units);
        }
        else
        {
            // Two digits per byte in memory order, so the bytes 0A 00 become 0a00. Empty data
            // leaves nothing after the x, which Parse accepts.
            out += "x ";
            for (BYTE b : v.data)
            {
                std::snprintf(buffer, sizeof buffer, "%02x", b);
                out += buffer;
            }
        }
        out += '\n';
    }
    for (const auto& sub : key.subkeys)
    {
        path.push_back(&sub->name);
        WriteKey(out, *sub, path);
        path.pop_back();
    }
}

// Reads one line of the store from left to right, each call continuing where the previous one
// stopped. It holds a reference to the line, so the string must outlive the parser and stay
// unchanged.
class LineParser
{
public:
    explicit LineParser(const std::string& line) : m_line(line) {}

    bool Word(std::string& word)
    {
        SkipBlanks();
        const size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ')
            ++m_pos;
        word = m_line.substr(start, m_pos - start);
        return !word.empty();
    }

    bool AtEnd()
    {
        SkipBlanks();
        return m_pos >= m_line.size();
    }

    // Reads a quoted string and undoes the escapes of AppendEscaped. It succeeds only at the
    // closing quote; a missing quote, an unknown escape or a short or bad hex number fails, and
    // the text may then be partly filled.
    bool Quoted(std::wstring& text)
    {
        SkipBlanks();
        text.clear();
        if (m_pos >= m_line.size() || m_line[m_pos] != '"')
            return false;
        ++m_pos;
        while (m_pos < m_line.size())
        {
            const char c = m_line[m_pos++];
            if (c == '"')
                return true;
            if (c != '\\')
            {
                // The step through unsigned char keeps a byte above 0x7F from being sign-extended
                // into a wrong wide character.
                text += static_cast<wchar_t>(static_cast<unsigned char>(c));
                continue;
            }
            if (m_pos >= m_line.size())
                return false;
            const char e = m_line[m_pos++];
            if (e == '"' || e == '\\')
                text += static_cast<wchar_t>(e);
            else if (e == 'u' || e == 'U')
            {
                const size_t digits = e == 'u' ? 4 : 8;
                if (m_pos + digits > m_line.size())
                    return false;
                std::uint32_t value = 0;
                for (size_t i = 0; i < digits; ++i)
                {
                    const int d = HexDigit(m_line[m_pos + i]);
                    if (d < 0)
                        return false;
                    // Shifts in four bits per digit; eight digits exactly fill the 32 bits, so the
                    // value cannot overflow.
                    value = value << 4 | static_cast<std::uint32_t>(d);
                }
                m_pos += digits;
                text += static_cast<wchar_t>(value);
            }
            else
                return false;
        }
        return false;
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_line.size() && m_line[m_pos] == ' ')
            ++m_pos;
    }

    const std::string& m_line;
    size_t m_pos = 0;
};

// --- the store ----------------------------------------------------------------------------------

class Store
{
public:
    Store()
    {
        // A fork must not copy the mutex while the writer thread holds it; the child has no
        // writer thread and starts its own when it needs one.
        pthread_atfork([] { TheStoreForFork().mutex.lock(); }, [] { TheStoreForFork().mutex.unlock(); },
                       []
                       {
                           Store& store = TheStoreForFork();
                           (void)store.writer.release(); // the thread does not exist in the child
                           store.writerRunning = false;
                           // A save left marked as scheduled would make ScheduleSave return early,
                           // and the child would never start a writer of its own.
                           store.saveScheduled = false;
                           store.mutex.unlock();
                       });
    }

    ~Store()
    {
        // Stops the writer first, then saves what is still unsaved, so changes made within the
        // last delay are not lost at exit.
        std::unique_lock<std::mutex> lock(mutex);
        stopWriter = true;
        wake.notify_all();
        if (writer && writer->joinable())
        {
            // The writer needs the mutex to wake up and see stopWriter, so joining while holding
            // it would deadlock.
            lock.unlock();
            writer->join();
            lock.lock();
        }
        if (loaded && dirty)
            Save();
    }

    // Changes are written shortly after the handle that made them is closed, so that a burst of
    // changes (the application saving its settings) costs one write; call with the mutex held.
    void ScheduleSave()
    {
        // A save already scheduled keeps its due time. Closes at 0, 20 and 40 ms thus lead to one
        // write at about 50 ms, and a steady stream of changes cannot put the write off forever.
        if (!dirty || saveScheduled)
            return;
        saveScheduled = true;
        saveDue = std::chrono::steady_clock::now() + kSaveDelay;
        if (!writerRunning)
        {
            writerRunning = true;
            // The new thread first waits for the mutex that the caller holds, so it sees saveDue
            // and saveScheduled fully set.
            writer = std::make_unique<std::thread>([this] { WriterLoop(); });
        }
        wake.notify_all();
    }

    static Store& TheStoreForFork();

    // Loads the store on first use; call with the mutex held.
    void EnsureLoaded()
    {
        if (loaded)
            return;
        // Fresh roots are made even after a reload. Handles opened earlier keep their old keys,
        // which Forget has marked deleted, and do not reach the new tree. Roots and folder must be
        // set before Load, which uses both.
        for (auto& root : roots)
        {
            root = std::make_shared<RegKey>();
        }
        folder = DevicePath::Root();
        dirty = false;
        loaded = true;
        Load();
    }

    // Maps a predefined handle to its root by its distance from 0x80000000, so 0x80000001 gives
    // roots[1]. Before the store is loaded the roots are null, and the result then looks like an
    // unknown handle.
    std::shared_ptr<RegKey> RootKey(HKEY key)
    {
        const auto value = reinterpret_cast<std::uintptr_t>(key);
        if (value >= 0x80000000u && value <= 0x80000003u)
            return roots[value - 0x80000000u];
        return nullptr;
    }

    // The key behind a handle (predefined or opened), or null for an unknown handle.
    std::shared_ptr<RegKey> Resolve(HKEY key)
    {
        EnsureLoaded();
        if (auto root = RootKey(key))
            return root;
        auto found = handles.find(reinterpret_cast<std::uintptr_t>(key));
        if (found == handles.end())
            return nullptr;
        return found->second->key;
    }

    // Resolves a key that must still exist: ERROR_INVALID_HANDLE for an unknown handle,
    // ERROR_KEY_DELETED for a key deleted while open.
    LONG ResolveLive(HKEY key, std::shared_ptr<RegKey>& found)
    {
        // The key is handed back even when it is deleted; callers must go by the return code and
        // not by the pointer.
        found = Resolve(key);
        if (!found)
            return ERROR_INVALID_HANDLE;
        return found->deleted ? ERROR_KEY_DELETED : ERROR_SUCCESS;
    }

    HKEY NewHandle(std::shared_ptr<RegKey> key)
    {
        // A handle is a number never given out before, not the address of its entry, so that a
        // closed handle can never name a key opened later.
        const std::uintptr_t value = NewHandleValue();
        handles.emplace(value, std::make_unique<KeyHandle>(KeyHandle{std::move(key)}));
        return reinterpret_cast<HKEY>(value);
    }

    // Closing a predefined handle succeeds and does nothing. Closing an opened handle drops its
    // hold on the key, which frees a deleted key once no other handle refers to it; closing it
    // again returns false.
    bool CloseHandle(HKEY key)
    {
        if (RootKey(key))
            return true;
        return handles.erase(reinterpret_cast<std::uintptr_t>(key)) != 0;
    }

    // Writes the whole tree, not just the changes. Call with the mutex held and the store loaded,
    // since the roots are dereferenced without a check.
    LONG Save()
    {
        std::string text = kHeader;
        text += '\n';
        for (size_t i = 0; i < 4; ++i)
        {
            const std::wstring rootName = kRootNames[i];
            std::vector<const std::wstring*> path{&rootName};
            WriteKey(text, *roots[i], path);
        }
        std::error_code ec;
        // The error is not looked at here; if the folder cannot be made, the replace below fails
        // and reports it.
        fs::create_directories(folder, ec);
        const fs::path temp = folder / (kTempPrefix + std::to_string(::getpid()));
        if (!DurableFile::Replace(folder / kStoreName, text, temp, 0600))
            return ERROR_CANTWRITE;
        // Cleared only after the file has been replaced, so a failed save leaves the changes
        // marked for the next attempt.
        dirty = false;
        return ERROR_SUCCESS;
    }

    // Drops the loaded state so that the next use reads the file again. Marking the old tree
    // deleted makes handles still open on it answer ERROR_KEY_DELETED instead of changing keys
    // that no save would write. The roots are null if nothing was loaded yet.
    void Forget()
    {
        for (auto& root : roots)
            if (root)
                MarkDeleted(*root);
        loaded = false;
        dirty = false;
    }

    // Guards all the fields below. The Reg functions lock it themselves and hold it for the whole
    // call; the methods of Store expect it to be held.
    std::mutex mutex;
    // Signalled when a save is scheduled and when the writer must stop.
    std::condition_variable wake;
    std::unique_ptr<std::thread> writer;
    bool writerRunning = false;
    bool stopWriter = false;
    bool saveScheduled = false;
    std::chrono::steady_clock::time_point saveDue;
    bool loaded = false;
    bool dirty = false;
    fs::path folder;
    std::shared_ptr<RegKey> roots[4];
    // Entries stay until RegCloseKey, even when their key is deleted or the store is reloaded.
    std::unordered_map<std::uintptr_t, std::unique_ptr<KeyHandle>> handles;

private:
    void WriterLoop()
    {
        // The mutex is held except while waiting, so registry calls from other threads wait while
        // a save is being written.
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopWriter)
        {
            if (!saveScheduled)
            {
                wake.wait(lock);
                continue;
            }
            // Only a timeout means that the save is due. After any other wakeup, which can also be
            // spurious, the loop reads the state again.
            if (wake.wait_until(lock, saveDue) == std::cv_status::no_timeout && !stopWriter)
                continue; // woken early: look again
            if (stopWriter)
                break;
            saveScheduled = false;
            // A flush or reload may have written or dropped the changes during the wait, and then
            // there is nothing left to do.
            if (loaded && dirty && Save() != ERROR_SUCCESS)
            {
                // The store could not be written (a full or read-only card): the store on the
                // disk keeps the settings before, and the write is tried again a little later
                // rather than waiting for another change that may never come.
                saveScheduled = true;
                saveDue = std::chrono::steady_clock::now() + kRetryDelay;
            }
        }
    }

    // Removes the temporary files that saves of ended processes left behind (a crash before the
    // rename); the store itself is never touched by them.
    void RemoveStaleTemporaries()
    {
        std::error_code ec;
        const std::string prefix = kTempPrefix;
        // A folder that does not exist sets the error code, and the loop is skipped.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            if (name.compare(0, prefix.size(), prefix) != 0)
                continue;
            char* rest = nullptr;
            const long pid = std::strtol(name.c_str() + prefix.size(), &rest, 10);
            // Signal 0 sends nothing and only asks whether the process exists; EPERM means that it
            // does but belongs to another user. The pid must be positive because kill gives zero
            // and negative numbers a different meaning. A suffix that is not a plain number counts
            // as stale.
            if (rest && *rest == 0 && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
                continue; // its process is still running
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }

    void Load()
    {
        RemoveStaleTemporaries();
        const fs::path file = folder / kStoreName;
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return; // no store yet
        if (!Parse(in))
        {
            // Keep the damaged store for inspection and start empty rather than write over it.
            std::error_code ec;
            fs::rename(file, folder / kDamagedName, ec);
            std::fprintf(stderr, "registry: the store %s is damaged; it was kept as %s\n", file.c_str(),
                         kDamagedName);
            // Parse may have added keys before it met the bad line, so the half-filled roots are
            // thrown away.
            for (auto& root : roots)
                root = std::make_shared<RegKey>();
        }
    }

    // Fills the roots from the text that WriteKey produces. It is strict: one unknown word, bad
    // escape or trailing piece rejects the whole file, so a damaged store is never partly
    // accepted.
    bool Parse(std::istream& in)
    {
        std::string line;
        if (!std::getline(in, line) || line != kHeader)
            return false;
        std::shared_ptr<RegKey> current;
        while (std::getline(in, line))
        {
            if (line.empty())
                continue;
            LineParser parser(line);
            std::string word;
            parser.Word(word);
            if (word == "key")
            {
                std::wstring rootName;
                if (!parser.Quoted(rootName))
                    return false;
                current.reset();
                // Root names are compared exactly, case included, unlike the names of subkeys. A
                // key line with only a root name selects the root itself.
                for (size_t i = 0; i < 4; ++i)
                    if (rootName == kRootNames[i])
                        current = roots[i];
                if (!current)
                    return false;
                std::wstring part;
                while (!parser.AtEnd())
                {
                    if (!parser.Quoted(part) || part.empty())
                        return false;
                    // Missing parents are created on the way and existing keys are reused, so the
                    // order of the key lines does not matter.
                    current = AddSubkey(*current, part);
                }
            }
            else if (word == "value")
            {
                std::wstring name;
                std::string typeText, form;
                if (!current || !parser.Quoted(name) || !parser.Word(typeText) || !parser.Word(form))
                    return false;
                Value value;
                value.name = name;
                char* end = nullptr;
                value.type = static_cast<DWORD>(std::strtoul(typeText.c_str(), &end, 10));
                // The number must use up the whole word: 4 is accepted, 4x is not.
                if (!end || *end)
                    return false;
                if (form == "s")
                {
                    std::wstring units;
                    if (!parser.Quoted(units))
                        return false;
                    value.data.resize(units.size() * sizeof(wchar_t));
                    if (!units.empty())
                        std::memcpy(value.data.data(), units.data(), value.data.size());
                }
                else if (form == "x")
                {
                    std::string hex;
                    // The result is not checked, because a value without data has nothing after
                    // the x.
                    parser.Word(hex);
                    if (hex.size() % 2)
                        return false;
                    for (size_t i = 0; i < hex.size(); i += 2)
                    {
                        const int hi = LineParser::HexDigit(hex[i]);
                        const int lo = LineParser::HexDigit(hex[i + 1]);
                        if (hi < 0 || lo < 0)
                            return false;
                        // The first digit is the high half of the byte, so 0a gives 0 << 4 | 10,
                        // which is 10.
                        value.data.push_back(static_cast<BYTE>(hi << 4 | lo));
                    }
                }
                else
                    return false;
                if (!parser.AtEnd())
                    return false;
                // A name that appears twice under one key keeps its first position and takes the
                // later data, so names stay unique ignoring case.
                if (Value* existing = FindValue(*current, name))
                    *existing = std::move(value);
                else
                    current->values.push_back(std::move(value));
            }
            else
                return false;
        }
        return true;
    }
};

Store& TheStore()
{
    // Built on the first call, which C++ makes thread-safe, and destroyed at program exit, where
    // the destructor writes the last changes.
    static Store store;
    return store;
}

Store& Store::TheStoreForFork()
{
    return TheStore();
}

// Walks (and with create, makes) the subkeys of a path below a key.
std::shared_ptr<RegKey> Walk(std::shared_ptr<RegKey> key, LPCTSTR subKey, bool create, bool* created)
{
    // With no parts in the path the key itself is returned. The created flag is only ever set to
    // true, so the caller must start it at false. When creating, missing levels are made one after
    // another: for A\B\C with only A present, B and C are added.
    for (const std::wstring& part : SplitKeyPath(subKey))
    {
        std::shared_ptr<RegKey> next = FindSubkey(*key, part);
        if (!next)
        {
            if (!create)
                return nullptr;
            next = AddSubkey(*key, part);
            if (created)
                *created = true;
        }
        key = next;
    }
    return key;
}

// Follows the usual two-call pattern: a null buffer asks for the size, and a second call fetches
// the data. With 12 bytes stored and room for 8, the size becomes 12, the buffer stays untouched
// and ERROR_MORE_DATA is returned. With both pointers null the call only confirms that the value
// exists.
LONG CopyOut(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size)
{
    if (buffer && !size)
        return ERROR_INVALID_PARAMETER;
    if (!size)
        return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(data.size());
    if (buffer && *size < needed)
    {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (buffer && needed)
        std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG CopyName(const std::wstring& name, LPTSTR buffer, LPDWORD length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    // The length counts characters and must leave room for the terminator, while the length given
    // back leaves it out. A name of 4 characters is refused with a length of 4; with 5 it is
    // copied and 4 is reported.
    if (*length <= name.size())
    {
        *length = static_cast<DWORD>(name.size());
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}
} // namespace

// Never creates a key. The result is cleared first, so it is null after each later failure. A path
// without parts gives a second handle to the same key, and each handle needs its own RegCloseKey.
LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD, REGSAM, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> base;
    if (LONG error = store.ResolveLive(key, base); error != ERROR_SUCCESS)
        return error;
    std::shared_ptr<RegKey> found = Walk(base, subKey, false, nullptr);
    if (!found)
        return ERROR_FILE_NOT_FOUND;
    *result = store.NewHandle(found);
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM, void*, PHKEY result,
                    LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> base;
    if (LONG error = store.ResolveLive(key, base); error != ERROR_SUCCESS)
        return error;
    bool created = false;
    std::shared_ptr<RegKey> found = Walk(base, subKey, true, &created);
    // Creating a key only marks the store dirty; the write is scheduled when a handle is closed.
    if (created)
        store.dirty = true;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = store.NewHandle(found);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Needed before CloseHandle, because predefined handles are recognised only once the roots
    // exist.
    store.EnsureLoaded();
    if (!store.CloseHandle(key))
        return ERROR_INVALID_HANDLE;
    // Covers all unsaved changes, including those made through other handles, and does nothing if
    // there are none.
    store.ScheduleSave();
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    // Accepts a handle to a deleted key as well, since the flush writes the whole store and does
    // not touch the key. A save still scheduled later finds nothing dirty and skips the write.
    if (!store.Resolve(key))
        return ERROR_INVALID_HANDLE;
    return store.dirty ? store.Save() : ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, LPCTSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> k;
    if (LONG error = store.ResolveLive(key, k); error != ERROR_SUCCESS)
        return error;
    const Value* value = FindValue(*k, name ? name : L"");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    return CopyOut(value->data, data, size);
}

LONG RegSetValueEx(HKEY key, LPCTSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    // Null data is allowed with size zero and stores an empty value.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> k;
    if (LONG error = store.ResolveLive(key, k); error != ERROR_SUCCESS)
        return error;
    const std::wstring valueName = name ? name : L"";
    Value* value = FindValue(*k, valueName);
    if (!value)
    {
        // Type and data are filled in below. The pointer is taken after the push, because growing
        // the vector moves its elements. A new value skips the comparison, so even an empty one
        // marks the store dirty.
        k->values.push_back(Value{valueName, type, {}});
        value = &k->values.back();
    }
    // A value set to what it holds changes nothing to write: the program sets all its settings
    // again whenever one of them may have changed.
    else if (value->type == type && value->data.size() == size &&
             (size == 0 || std::equal(data, data + size, value->data.begin())))
        return ERROR_SUCCESS;
    value->type = type;
    value->data.assign(data, data + size);
    store.dirty = true;
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, LPCTSTR name)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> k;
    if (LONG error = store.ResolveLive(key, k); error != ERROR_SUCCESS)
        return error;
    const std::wstring valueName = name ? name : L"";
    auto it = std::find_if(k->values.begin(), k->values.end(),
                           [&](const Value& v) { return CompareNames(v.name, valueName) == 0; });
    if (it == k->values.end())
        return ERROR_FILE_NOT_FOUND;
    // Later values move down by one, so a caller that deletes while enumerating must ask for the
    // same index again.
    k->values.erase(it);
    store.dirty = true;
    return ERROR_SUCCESS;
}

// Removes the key together with everything below it. For A\B\C the loop walks to B, and only C is
// taken out.
LONG RegDeleteKey(HKEY key, LPCTSTR subKey)
{
    std::vector<std::wstring> parts = SplitKeyPath(subKey);
    if (parts.empty())
        return ERROR_INVALID_PARAMETER; // a key is never deleted through its own handle
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> k;
    if (LONG error = store.ResolveLive(key, k); error != ERROR_SUCCESS)
        return error;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
    {
        k = FindSubkey(*k, parts[i]);
        if (!k)
            return ERROR_FILE_NOT_FOUND;
    }
    auto it = FindSubkeySlot(*k, parts.back());
    if (it == k->subkeys.end() || CompareNames((*it)->name, parts.back()) != 0)
        return ERROR_FILE_NOT_FOUND;
    // Must come before the erase, which may free the key and makes the iterator invalid.
    MarkDeleted(**it);
    k->subkeys.erase(it);
    store.dirty = true;
    return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                  LPDWORD size)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> k;
    if (LONG error = store.ResolveLive(key, k); error != ERROR_SUCCESS)
        return error;
    if (index >= k->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = k->values[index];
    // The name is copied first, and if its buffer is too small, type and data are left alone. If
    // only the data does not fit, the name and type have already been filled in when
    // ERROR_MORE_DATA comes back.
    LONG result = CopyName(value.name, name, nameLength);
    if (result != ERROR_SUCCESS)
        return result;
    if (type)
        *type = value.type;
    return CopyOut(value.data, data, size);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD, LPTSTR keyClass,
                  LPDWORD classLength, FILETIME* lastWrite)
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    std::shared_ptr<RegKey> k;
    if (LONG error = store.ResolveLive(key, k); error != ERROR_SUCCESS)
        return error;
    // Subkeys come in sorted order, so adding or deleting a key between calls can shift the
    // indexes of those after it.
    if (index >= k->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const LONG result = CopyName(k->subkeys[index]->name, name, nameLength);
    if (result != ERROR_SUCCESS)
        return result;
    // Keys carry no class and no time of their last change.
    if (keyClass && classLength && *classLength)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
    if (lastWrite)
        *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

// Writes pending changes before the tree is dropped, since the next use reads everything from the
// file again. Handles opened earlier stay deleted but must still be closed.
void RegReloadStore()
{
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    if (store.loaded && store.dirty)
        store.Save();
    store.Forget();
}

// --- CProfile -----------------------------------------------------------------------------------

void CProfile::SetRegistryKey(LPCTSTR company, LPCTSTR application)
{
    m_keyPath = L"Software\\";
    m_keyPath += company ? company : L"";
    m_keyPath += L"\\";
    m_keyPath += application ? application : L"";
}

HKEY CProfile::OpenSection(LPCTSTR section, bool create) const
{
    // Without a key path the section would end up directly below HKEY_CURRENT_USER. The caller
    // must close the handle returned here.
    if (m_keyPath.IsEmpty() || !section)
        return nullptr;
    CString path = m_keyPath + L"\\" + section;
    HKEY key = nullptr;
    const LONG result = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS,
                                                nullptr, &key, nullptr)
                               : RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
    return result == ERROR_SUCCESS ? key : nullptr;
}

UINT CProfile::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) const
{
    HKEY key = OpenSection(section, false);
    if (!key)
        return static_cast<UINT>(defaultValue);
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG result = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as missing, so a string under this name gives the
    // default instead of an error.
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(defaultValue);
    return value;
}

CString CProfile::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) const
{
    CString fallback(defaultValue);
    HKEY key = OpenSection(section, false);
    if (!key)
        return fallback;
    DWORD type = 0, size = 0;
    LONG result = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
    CString text;
    if (result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ))
    {
        // One extra zero character ends the text even when the value was stored without a
        // terminator. With four-byte characters, "Hi" and its terminator take 12 bytes, giving a
        // buffer of 4.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        // The lock is released between the two calls, so another thread may change the value. If
        // it has outgrown the size passed here, the call fails and the fallback is returned.
        result = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
        text = buffer.data(); // up to the first terminator
    }
    else
        result = ERROR_FILE_NOT_FOUND;
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? text : fallback;
}

BOOL CProfile::GetProfileBinary(LPCTSTR section, LPCTSTR entry, LPBYTE* data, UINT* bytes) const
{
    if (!data || !bytes)
        return FALSE;
    *data = nullptr;
    *bytes = 0;
    HKEY key = OpenSection(section, false);
    if (!key)
        return FALSE;
    DWORD type = 0, size = 0;
    LONG result = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
    if (result == ERROR_SUCCESS && type == REG_BINARY)
    {
        // On success the caller owns this array and must free it with delete[]. An empty value
        // still gives a non-null pointer, with a byte count of 0.
        auto* buffer = new BYTE[size ? size : 1];
        result = RegQueryValueEx(key, entry, nullptr, &type, buffer, &size);
        if (result == ERROR_SUCCESS)
        {
            *data = buffer;
            *bytes = size;
        }
        else
            delete[] buffer;
    }
    else
        result = ERROR_FILE_NOT_FOUND;
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

BOOL CProfile::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value)
{
    HKEY key = OpenSection(section, true);
    if (!key)
        return FALSE;
    const DWORD data = static_cast<DWORD>(value);
    const LONG result =
        RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    // The close stands first so that it runs even when setting the value failed; it also schedules
    // the save. The other write functions do the same.
    return RegCloseKey(key) == ERROR_SUCCESS && result == ERROR_SUCCESS;
}

// A null entry deletes the whole section, a null value deletes one entry, and otherwise the text
// is stored.
BOOL CProfile::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    if (!section)
        return FALSE;
    if (!entry)
    {
        // Without this check an unset path would open HKEY_CURRENT_USER itself, and a key of the
        // section's name directly below it would be deleted.
        if (m_keyPath.IsEmpty())
            return FALSE;
        HKEY profile = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, m_keyPath, 0, KEY_ALL_ACCESS, &profile) != ERROR_SUCCESS)
            return FALSE;
        const LONG result = RegDeleteKey(profile, section);
        return RegCloseKey(profile) == ERROR_SUCCESS && result == ERROR_SUCCESS;
    }
    // The section is created only when there is text to store; deleting an entry from a missing
    // section returns FALSE and leaves no empty key behind.
    HKEY key = OpenSection(section, value != nullptr);
    if (!key)
        return FALSE;
    LONG result;
    if (!value)
        result = RegDeleteValue(key, entry);
    else
        result = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
    return RegCloseKey(key) == ERROR_SUCCESS && result == ERROR_SUCCESS;
}

BOOL CProfile::WriteProfileBinary(LPCTSTR section, LPCTSTR entry, LPBYTE data, UINT bytes)
{
    // Checked before the section is opened, so a bad call does not create an empty section.
    if (!data && bytes)
        return FALSE;
    HKEY key = OpenSection(section, true);
    if (!key)
        return FALSE;
    const LONG result = RegSetValueEx(key, entry, 0, REG_BINARY, data, bytes);
    return RegCloseKey(key) == ERROR_SUCCESS && result == ERROR_SUCCESS;
}
