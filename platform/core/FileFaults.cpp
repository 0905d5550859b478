#include "core/FileFaults.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace FileFaults
{
namespace
{
std::atomic<bool> g_armed{false};
std::mutex g_mutex;
std::string g_prefix; // the host paths counted begin with this
Tally g_tally;
unsigned g_seen[6] = {};
Op g_failOp = Op::Any;
unsigned g_failAt = 0;
bool g_failOnwards = false; // every operation from g_failAt on fails
bool g_cutPower = false;    // the chosen operation ends the process (CutPowerAt)
std::uint64_t g_room = std::numeric_limits<std::uint64_t>::max();

bool Inside(const fs::path& file)
{
    return g_prefix.empty() || file.lexically_normal().native().rfind(g_prefix, 0) == 0;
}

// Counts the operation; true when it is the one that is to fail. The caller holds g_mutex.
bool CountAndChoose(Op op)
{
    switch (op)
    {
    case Op::Write:
        ++g_tally.writes;
        break;
    case Op::Flush:
        ++g_tally.flushes;
        break;
    case Op::SetLength:
        ++g_tally.setLengths;
        break;
    case Op::Rename:
        ++g_tally.renames;
        break;
    case Op::Read:
        ++g_tally.reads;
        break;
    case Op::Any:
        break;
    }
    const unsigned ofKind = ++g_seen[static_cast<int>(op)];
    const unsigned any = op == Op::Read ? 0 : ++g_seen[static_cast<int>(Op::Any)];
    if (g_failAt == 0)
        return false;
    auto hit = [](unsigned count) { return g_failOnwards ? count >= g_failAt : count == g_failAt; };
    const bool chosen = g_failOp == Op::Any ? (op != Op::Read && hit(any)) : (g_failOp == op && hit(ofKind));
    if (chosen && g_cutPower)
        ::_exit(137);
    if (chosen)
        ++g_tally.failed;
    return chosen;
}
} // namespace

void Arm(const fs::path& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_prefix = folder.lexically_normal().native();
    // A folder counts the files inside it, not those of another folder whose name begins alike.
    std::error_code ec;
    if (!g_prefix.empty() && g_prefix.back() != '/' && fs::is_directory(folder, ec))
        g_prefix += '/';
    g_tally = Tally();
    for (unsigned& n : g_seen)
        n = 0;
    g_failAt = 0;
    g_failOnwards = false;
    g_cutPower = false;
    g_failOp = Op::Any;
    g_room = std::numeric_limits<std::uint64_t>::max();
    g_armed.store(true);
}

void Disarm()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_armed.store(false);
    g_failAt = 0;
    g_failOnwards = false;
    g_cutPower = false;
    g_room = std::numeric_limits<std::uint64_t>::max();
}

bool IsArmed()
{
    return g_armed.load();
}

void FailNth(Op op, unsigned n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failOp = op;
    g_failAt = n;
    g_failOnwards = false;
}

void FailFrom(Op op, unsigned n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failOp = op;
    g_failAt = n;
    g_failOnwards = n != 0;
}

void CutPowerAt(unsigned n)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_failOp = Op::Any;
    g_failAt = n;
    g_failOnwards = false;
    g_cutPower = n != 0;
}

void VolumeFullAfter(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_room = bytes;
}

Tally Counted()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_tally;
}

namespace
{
// A power cut for tests of a whole program: ORVA_POWER_CUT="<n>:<host path prefix>" ends the
// process at once (as a power cut or SIGKILL would, without unwinding or flushing anything) in
// place of the nth write, flush, change of length or rename of a file whose host path begins with
// the prefix. Read once, at the first operation.
struct PowerCut
{
    unsigned at = 0;
    std::string prefix;
    std::atomic<unsigned> seen{0};
};
PowerCut& ThePowerCut()
{
    static PowerCut* const cut = []
    {
        auto* c = new PowerCut;
        const char* text = std::getenv("ORVA_POWER_CUT");
        if (!text)
            return c;
        char* rest = nullptr;
        const unsigned long n = std::strtoul(text, &rest, 10);
        if (rest && *rest == ':' && n > 0 && n < 1000000)
        {
            c->at = static_cast<unsigned>(n);
            c->prefix = rest + 1;
        }
        return c;
    }();
    return *cut;
}
void CutPowerAt(const fs::path& file)
{
    PowerCut& cut = ThePowerCut();
    if (cut.at == 0 || file.lexically_normal().native().rfind(cut.prefix, 0) != 0)
        return;
    if (++cut.seen == cut.at)
        ::_exit(137);
}
} // namespace

bool Pass(Op op, const fs::path& file)
{
    if (op != Op::Read)
        CutPowerAt(file);
    if (!g_armed.load())
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_armed.load() || !Inside(file))
        return true;
    return !CountAndChoose(op);
}

bool PassWrite(const fs::path& file, std::uint64_t count, std::uint64_t grow, std::uint64_t& allowed,
               bool& diskFull)
{
    allowed = count;
    diskFull = false;
    CutPowerAt(file);
    if (!g_armed.load())
        return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_armed.load() || !Inside(file))
        return true;
    if (CountAndChoose(Op::Write))
    {
        allowed = count / 2; // a torn write
        if (allowed > count - grow)
            g_tally.grown += allowed - (count - grow);
        return false;
    }
    if (grow > g_room)
    {
        // What fits: the bytes inside the file and as much growth as there is room.
        allowed = count - grow + g_room;
        g_tally.grown += g_room;
        g_room = 0;
        ++g_tally.failed;
        diskFull = true;
        return false;
    }
    if (g_room != std::numeric_limits<std::uint64_t>::max())
        g_room -= grow;
    g_tally.grown += grow;
    return true;
}
} // namespace FileFaults
