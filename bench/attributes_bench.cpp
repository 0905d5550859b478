// Key searches and user-port lines against their floors: CDbfTable::FindRecord, exact and
// partial, over a table of 100,000 records by 50 fields beside shapelib's DBFReadStringAttribute
// scanning the same field; and lines from a pseudo-terminal cut, posted and dispatched to 10
// subscribed bindings beside a plain read loop counting the same lines on the same pair.
#include "attributes/CAddMenuItemsDlg.h"
#include "attributes/CDbfTable.h"
#include "attributes/CEditFeatureCodesDlg.h"
#include "attributes/SerialInput.h"

#include "core/DevicePath.h"
#include "project/CFeatureFile.h"
#include "res/FeatureCodesRes.h"
#include "core/MessageWindow.h"
#include "ui/TestDriver.h"

#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cwctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace
{
constexpr int kRecords = 100000;
constexpr int kFields = 50;
// Zero-based column number, used as it stands by the shapelib scan. The columns are named "F0" to
// "F49" after the same index, so the literal L"F25" in the two FindRecord benchmarks has to change
// together with this constant.
constexpr int kSearchField = 25;

// The table, written once with shapelib into a device root of the run.
const std::string& TablePath()
{
    // The lambda runs on the first call only, and later calls return the stored path. Callers
    // invoke it before their timing loop, so the cost of generating the table stays out of the
    // results.
    static const std::string path = []
    {
        const std::filesystem::path root = std::filesystem::temp_directory_path() / "orva-attributes-bench";
        std::filesystem::create_directories(root);
        // The benchmarks open the table as "\\big.dbf", a path below the device root, so the root
        // has to point to this folder before any Open. The last argument replaces a value
        // inherited from the environment.
        setenv("ORVA_ROOT", root.c_str(), 1);
        const std::string file = (root / "big.dbf").string();
        DBFHandle h = DBFCreate(file.c_str());
        for (int f = 0; f < kFields; ++f)
            DBFAddField(h, ("F" + std::to_string(f)).c_str(), FTString, 12, 0);
        // Each cell holds its record and column number, so no two cells are equal. The longest,
        // such as "v99999_49", has 9 characters and fits the field width of 12.
        for (int r = 0; r < kRecords; ++r)
            for (int f = 0; f < kFields; ++f)
                DBFWriteStringAttribute(h, r, f, ("v" + std::to_string(r) + "_" + std::to_string(f)).c_str());
        DBFClose(h);
        return file;
    }();
    return path;
}

// The last record's value: every search reads the whole field.
std::string LastValue()
{
    return "v" + std::to_string(kRecords - 1) + "_" + std::to_string(kSearchField);
}

void BM_FindRecordExact(benchmark::State& state)
{
    // Called for its effects, with the returned host path ignored: the file must exist and
    // ORVA_ROOT must be set before the Open below.
    TablePath();
    CDbfTable table;
    if (!table.Open(L"\\big.dbf"))
    {
        state.SkipWithError("table did not open");
        return;
    }
    const CString field = L"F25";
    for (auto _ : state)
    {
        // The key is "v99999_25". The generated values are lower case already, so MakeLower leaves
        // the text as it is. Building the key is timed too, a small fixed cost beside 100,000
        // records.
        CString key = CString(LastValue().c_str());
        key.MakeLower();
        benchmark::DoNotOptimize(table.FindRecord(field, key, false, 1, true));
    }
    // One search counts as all 100,000 records, because the only match is the last one. The
    // reported rate is therefore records per second, comparable between the two searches and the
    // shapelib scan.
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_FindRecordPartial(benchmark::State& state)
{
    TablePath();
    CDbfTable table;
    if (!table.Open(L"\\big.dbf"))
    {
        state.SkipWithError("table did not open");
        return;
    }
    const CString field = L"F25";
    for (auto _ : state)
    {
        // "99999_25" leaves out the leading "v", so it equals no whole value and occurs only
        // inside "v99999_25" of the last record. This search too has to pass every earlier record
        // first.
        CString key = CString(("99999_" + std::to_string(kSearchField)).c_str());
        benchmark::DoNotOptimize(table.FindRecord(field, key, true, 1, true));
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// shapelib reading the same field of every record and comparing it the same way (trimmed,
// ignoring case).
void BM_ShapelibScan(benchmark::State& state)
{
    // shapelib knows nothing of device paths, so it gets the host path that TablePath returns.
    DBFHandle h = DBFOpen(TablePath().c_str(), "rb");
    const std::string wanted = LastValue();
    for (auto _ : state)
    {
        int found = -1;
        for (int r = 0; r < kRecords && found < 0; ++r)
        {
            const char* v = DBFReadStringAttribute(h, r, kSearchField);
            size_t b = 0, e = std::strlen(v);
            while (b < e && v[b] == ' ')
                ++b;
            while (e > b && v[e - 1] == ' ')
                --e;
            // The lengths are compared first: "v7_25" has 5 characters against 9 and is rejected
            // without a text comparison. The check also keeps strncasecmp from accepting a longer
            // value that merely starts with the wanted text.
            if (e - b == wanted.size() && strncasecmp(v + b, wanted.c_str(), wanted.size()) == 0)
                found = r;
        }
        benchmark::DoNotOptimize(found);
    }
    DBFClose(h);
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// ---- User port lines -----------------------------------------------------------------------------

constexpr int kLines = 20000;
// One line is 21 bytes and holds exactly one '\r', which the plain read loop relies on for its
// count. A full run of 20,000 lines is 420,000 bytes.
const std::string kLine = "DPT,12.5,M,TMP,18.2\r\n";

// A pseudo-terminal pair: WriteLines feeds the master, and the reader takes the lines from the
// slave, either through the descriptor or by opening the device under its name. The destructor
// closes both descriptors, so an object must not be copied.
struct Pty
{
    int master = -1, slave = -1;
    std::string name;
    Pty()
    {
        char n[128] = {};
        openpty(&master, &slave, n, nullptr, nullptr);
        termios raw{};
        tcgetattr(slave, &raw);
        // In the default terminal mode the input side turns '\r' into '\n', and the loop that
        // counts '\r' would never reach its total. Raw mode passes the bytes unchanged and also
        // switches off echo and line buffering.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        name = n;
    }
    ~Pty()
    {
        close(master);
        close(slave);
    }
};

// Sends 100 blocks of 200 lines, so kLines has to stay a multiple of 200 or the readers would wait
// for lines that are not sent. It returns only when every byte is written, and as the terminal's
// buffer is limited, it must run on its own thread while the other end is being read.
void WriteLines(int fd)
{
    std::string block;
    for (int i = 0; i < 200; ++i)
        block += kLine;
    for (int i = 0; i < kLines / 200; ++i)
    {
        size_t off = 0;
        while (off < block.size())
        {
            // A write may take only part of the block, so the offset advances by what was accepted
            // and the rest is sent on the next pass.
            const ssize_t n = write(fd, block.data() + off, block.size() - off);
            if (n > 0)
                off += static_cast<size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}

class CountingBinding : public CSerialInputBinding
{
};

void BM_UserPortDispatch(benchmark::State& state)
{
    Pty pty;
    // The number in the variable's name matches m_nPort below. It is set before the bindings are
    // activated, so that the port's number already leads to this pair's slave.
    setenv("ORVA_COM81", pty.name.c_str(), 1);
    InstallSerialInputHub();
    int delivered = 0;
    CMessageWindow main;
    main.Create(
        [&delivered](UINT m, WPARAM w, LPARAM l) -> LRESULT
        {
            if (m != WM_USER_SERIAL_LINE)
                return 0;
            // Counts messages, not bindings served: a line handed on to ten bindings still adds
            // one, so the wait loop can compare the count with kLines.
            ++delivered;
            return HandleSerialLineMessage(w, l);
        });
    // The function holds a reference to the local window, so the environment is reset before the
    // window is destroyed at the end of the benchmark.
    SerialInputEnvironment().notifyWindow = [&main] { return main.GetSafeHwnd(); };
    CSerialInputPort& port = UserSerialPort(0);
    port.m_bOn = true;
    port.m_nPort = 81;
    std::vector<CSerialInputBinding> bindings(10);
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        bindings[i].SetUsePort1(true);
        // Odd bindings filter on "DPT". The last argument runs through 1 to 5 and starts again at
        // the sixth binding, staying within the five comma-separated fields of kLine.
        bindings[i].SetFilter1(i % 2 ? L"DPT" : L"", L",", static_cast<int>(i % 5) + 1);
        bindings[i].Activate(nullptr);
    }
    for (auto _ : state)
    {
        // Reset before the writer starts, since the count left by the previous iteration would end
        // the wait loop at once.
        delivered = 0;
        std::thread writer(WriteLines, pty.master);
        while (delivered < kLines)
        {
            // Dispatching happens on this thread, so the loop must keep pumping messages for the
            // count to grow. It sleeps only when nothing was pending.
            if (CTestDriver::DispatchPending() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        writer.join();
    }
    for (CSerialInputBinding& b : bindings)
        b.Deactivate();
    port.m_bOn = false;
    SerialInputEnvironment() = CSerialInputEnvironment();
    main.Destroy();
    unsetenv("ORVA_COM81");
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The same lines cut and handed to the 10 bindings in memory: the share of the work that is not
// the port and the message queue.
void BM_CutAndDispatchInMemory(benchmark::State& state)
{
    InstallSerialInputHub();
    std::string all;
    for (int i = 0; i < kLines; ++i)
        all += kLine;
    const CString chunkText(std::wstring(all.begin(), all.end()).c_str());
    std::vector<CSerialInputBinding> bindings(10);
    for (size_t i = 0; i < bindings.size(); ++i)
    {
        bindings[i].SetUsePort1(true);
        bindings[i].SetFilter1(i % 2 ? L"DPT" : L"", L",", static_cast<int>(i % 5) + 1);
        // Subscribes and sets the active flag directly instead of calling Activate, so no port has
        // to be set up for this case. The port is given the address of a vector element, so the
        // vector must not grow while subscribed.
        UserSerialPort(0).AddSubscriber(&bindings[i]);
        bindings[i].m_bActive[0] = true;
    }
    for (auto _ : state)
    {
        // Kept across the chunks because they do not end on line ends: 4,096 characters are 195
        // lines of 21 and the first character of the next one, which has to wait for the following
        // chunk.
        CString buffer;
        std::vector<CString> lines;
        for (int off = 0; off < chunkText.GetLength(); off += 4096)
        {
            CSerialInputPort::CutLines(buffer, chunkText.Mid(off, 4096), lines);
            for (const CString& l : lines)
                UserSerialPort(0).DispatchLine(l);
            lines.clear();
        }
    }
    // The port outlives the local vector, so each binding is taken off its list before the vector
    // is destroyed.
    for (CSerialInputBinding& b : bindings)
    {
        b.m_bActive[0] = false;
        UserSerialPort(0).RemoveSubscriber(&b);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The floor: read the same lines from the same kind of pair and count their line ends.
void BM_PlainReadLoop(benchmark::State& state)
{
    Pty pty;
    for (auto _ : state)
    {
        std::thread writer(WriteLines, pty.master);
        int lines = 0;
        char buf[4096];
        while (lines < kLines)
        {
            pollfd p{pty.slave, POLLIN, 0};
            // A timeout or an interrupted poll simply tries again; the loop ends by the line count
            // alone.
            if (poll(&p, 1, 500) <= 0)
                continue;
            const ssize_t n = read(pty.slave, buf, sizeof buf);
            // Counting single bytes needs no care for lines split between two reads. A failed read
            // gives -1 and the loop body does not run.
            for (ssize_t i = 0; i < n; ++i)
                lines += buf[i] == '\r';
        }
        writer.join();
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
} // namespace

BENCHMARK(BM_FindRecordExact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRecordPartial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapelibScan)->Unit(benchmark::kMillisecond);
// Uses wall-clock time, because the writer thread and the sleeps do not show in the CPU time of
// the benchmark's own thread.
BENCHMARK(BM_UserPortDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CutAndDispatchInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
// ---- Feature library editing --------------------------------------------------------------------
// Opening Edit Feature Codes on a library of 500 feature types, 5,000 attribute definitions and
// 20,000 menu items (the working copy and its tree), saving it to the active feature file and
// applying it to the application, beside CFeatureFile reading and writing the same file.
namespace featurecodes
{
constexpr int kTypes = 500;
constexpr int kAttributesPerType = 10;
constexpr int kMenusPerType = 2;
constexpr int kItemsPerMenu = 20;

// Stands in for the application behind the dialog, with its library, order and units in memory.
// The setters do nothing, so the file name and the lock state are the same in every iteration.
class BenchApp : public IFeatureCodesApp
{
public:
    // The map holds plain pointers made with new in LibraryApp, so they are deleted explicitly.
    ~BenchApp() override { library.DeleteAll(); }
    CFeatureTypeMap& Library() override { return library; }
    std::vector<CString>& FeatureOrder() override { return order; }
    std::vector<CString>& Units() override { return units; }
    CString DataFolder() const override { return L"\\fcbench\\"; }
    // Together with DataFolder this gives "\\fcbench\\big.fea", the path that LibraryApp writes
    // and the read and write benchmark opens.
    CString FeatureFileName() const override { return L"big.fea"; }
    void SetFeatureFileName(const CString&) override {}
    bool AreFeatureCodesLocked() const override { return false; }
    void UpdateProjectHeader() override {}
    void SetIdleAllowed(bool) override {}
    CFeatureTypeMap library;
    std::vector<CString> order;
    std::vector<CString> units{L"m", L"ft", L"cm"};
};

CString Name(const wchar_t* prefix, int n)
{
    CString s;
    s.Format(L"%ls %d", prefix, n);
    return s;
}

// The library, built in memory and written once as the active feature file of the run.
BenchApp& LibraryApp()
{
    static BenchApp app;
    // An empty library marks the first call. Both benchmarks call this before timing, so either
    // can run alone.
    if (app.library.IsEmpty())
    {
        // Keeps the root if TablePath or the caller has set one, and otherwise chooses the same
        // folder as TablePath.
        if (!getenv("ORVA_ROOT"))
        {
            const std::filesystem::path root = std::filesystem::temp_directory_path() / "orva-attributes-bench";
            std::filesystem::create_directories(root);
            setenv("ORVA_ROOT", root.c_str(), 1);
        }
        std::filesystem::path host;
        DevicePath::ToHost(L"\\fcbench", host);
        std::filesystem::create_directories(host);
        // Counts on through all types, so the 20,000 menu items have distinct names, while the
        // attribute names repeat from type to type.
        int item = 0;
        for (int t = 0; t < kTypes; ++t)
        {
            auto* type = new CFeatureType;
            type->m_strName = Name(L"Type", t);
            type->m_nKind = 1 + t % 3;
            for (int a = 0; a < kAttributesPerType; ++a)
            {
                auto* def = new CAttributeDef;
                def->m_strName = Name(L"Attribute", a);
                // Attributes 0 and 1 are menus; from 2 on the kind alternates between 1 and 2.
                def->m_nKind = a < kMenusPerType ? ATTR_KIND_MENU : 1 + a % 2;
                // a % 3 gives 0 to 2, an index into the three entries of units; attributes that
                // are not numbers get -1.
                def->m_nUnit = def->m_nKind == ATTR_KIND_NUMBER ? a % 3 : -1;
                if (def->m_nKind == ATTR_KIND_MENU)
                    for (int i = 0; i < kItemsPerMenu; ++i)
                        def->m_Items.m_Items.push_back(new CMenuItemNode(Name(L"Item", item++)));
                type->AddAttribute(def);
            }
            app.library.SetAt(type->m_strName, type);
            app.order.push_back(type->m_strName);
        }
        CFeatureFile file;
        file.SetFeatures(app.library);
        file.SetFeatureOrder(app.order);
        file.SetUnits(app.units);
        file.Write(L"\\fcbench\\big.fea");
    }
    return app;
}

void BM_FeatureCodesOpenSaveApply(benchmark::State& state)
{
    BenchApp& app = LibraryApp();
    for (auto _ : state)
    {
        CEditFeatureCodesDlg dlg(nullptr, app);
        dlg.Create(IDD_EDIT_FEATURE_CODES, nullptr);
        if (!dlg.Save())
            state.SkipWithError("save failed");
        dlg.DestroyWindow();
    }
    // 500 * (1 + 10 + 2 * 20) = 25,500 nodes: the types, their attributes and the menu items.
    state.counters["items"] = static_cast<double>(kTypes * (1 + kAttributesPerType + kMenusPerType * kItemsPerMenu));
}

void BM_FeatureFileReadWrite(benchmark::State& state)
{
    LibraryApp();
    for (auto _ : state)
    {
        CFeatureFile file;
        // The write is skipped if the read fails. It replaces the file with what was just read, so
        // the next iteration has the same content to read.
        if (!file.Read(L"\\fcbench\\big.fea", false) || !file.Write(L"\\fcbench\\big.fea"))
            state.SkipWithError("feature file failed");
    }
}
} // namespace featurecodes

BENCHMARK(featurecodes::BM_FeatureCodesOpenSaveApply)->Unit(benchmark::kMillisecond);
BENCHMARK(featurecodes::BM_FeatureFileReadWrite)->Unit(benchmark::kMillisecond);
// Add Menu Item(s) of 5,000 names (tested against a list of 500 items, then appended to it) beside
// inserting the same names, case-folded, into an unordered set: the test of each name against the
// list and the names before it must not grow with their number.
namespace menuitems
{
constexpr int kNames = 5000;

const std::vector<CString>& Names()
{
    static const std::vector<CString> names = []
    {
        std::vector<CString> v;
        for (int i = 0; i < kNames; ++i)
        {
            CString s;
            // The number makes every name unique, from "  Stand 00000 Block A " to "  Stand 04999
            // Block H ", so none is a duplicate of an earlier one. The blanks at both ends are
            // part of the input.
            s.Format(L"  Stand %05d Block %c ", i, static_cast<wchar_t>(L'A' + i % 26));
            v.push_back(s);
        }
        return v;
    }();
    return names;
}

void BM_AddMenuItems(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Rebuilt in every iteration because the accepted names are appended to it; a list kept
        // from the previous round would already contain them.
        CMenuItemTree list;
        for (int i = 0; i < 500; ++i)
        {
            CString s;
            s.Format(L"Existing %d", i);
            list.m_Items.push_back(new CMenuItemNode(s));
        }
        MenuItemSelection selection;
        SelectMenuItemCandidates(Names(), &list, selection);
        for (const CString& text : selection.accepted)
            list.m_Items.push_back(new CMenuItemNode(text));
        benchmark::DoNotOptimize(list.m_Items.data());
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}

void BM_FoldedNameSet(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unordered_set<std::wstring> set;
        for (const CString& name : Names())
        {
            // Copied because the names are shared by all iterations and must not be folded in
            // place.
            std::wstring folded(static_cast<LPCTSTR>(name), static_cast<size_t>(name.GetLength()));
            for (wchar_t& c : folded)
                c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
            set.insert(std::move(folded));
        }
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
} // namespace menuitems

BENCHMARK(menuitems::BM_AddMenuItems)->Unit(benchmark::kMillisecond);
BENCHMARK(menuitems::BM_FoldedNameSet)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
