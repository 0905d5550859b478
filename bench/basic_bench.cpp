// The script interpreter on a 1,000,000-pass loop of arithmetic, array indexing, string building
// and a script function call, beside the same program in bwbasic (Debian's package), in one run.
#include "BenchRoot.h"

#include "basic/COrvaBasic.h"
#include "core/DevicePath.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// The index k runs from 0 to 99, so a[k] is overwritten about 10,000 times per slot, and right()
// holds s to 8 characters so that string cost stays level over the run. The function returns its
// value by assigning to its own name, and "end" stops the script ahead of it.
const char* kOrvaProgram = "dim a[100]\n"
                           "s = \"\"\n"
                           "t = 0\n"
                           "for i = 1 to 1000000\n"
                           "k = i % 100\n"
                           "a[k] = i * 2 + 1\n"
                           "t = t + a[k] / 3\n"
                           "s = right(s + \"ab\", 8)\n"
                           "t = t + f(i)\n"
                           "next\n"
                           "end\n"
                           "function f(n)\n"
                           "f = n % 7\n"
                           "endfunction\n";

// The same work per pass as the script above. FNF gets the remainder by subtraction, as 10 -
// INT(10 / 7) * 7 = 3, and SYSTEM leaves the interpreter so that the shell command returns.
const char* kBwProgram = "10 DEF FNF(N) = N - INT(N / 7) * 7\n"
                         "20 DIM A(100)\n"
                         "30 S$ = \"\"\n"
                         "40 T = 0\n"
                         "50 FOR I = 1 TO 1000000\n"
                         "60 K = I MOD 100\n"
                         "70 A(K) = I * 2 + 1\n"
                         "80 T = T + A(K) / 3\n"
                         "90 S$ = RIGHT$(S$ + \"ab\", 8)\n"
                         "100 T = T + FNF(I)\n"
                         "110 NEXT I\n"
                         "120 SYSTEM\n";

std::filesystem::path Root()
{
    // The static runs its initializer once, so both benchmarks share one folder. Each ofstream is
    // a temporary that closes at the end of its statement, so the programs are complete on disk
    // before either interpreter opens them.
    static std::filesystem::path root = []
    {
        std::filesystem::path p = BenchDeviceRoot("basic");
        std::ofstream(p / "loop.bas") << kOrvaProgram;
        std::ofstream(p / "loop_bw.bas") << kBwProgram;
        return p;
    }();
    return root;
}

void BM_OrvaBasicLoop(benchmark::State& state)
{
    // Called only to have loop.bas written before timing starts.
    Root();
    for (auto _ : state)
    {
        // A fresh interpreter for each iteration, so no variables carry over; its construction and
        // the loading of the script are timed too.
        COrvaBasic basic;
        bool ok = basic.ExecuteProgram(L"\\loop.bas");
        if (!ok || !basic.GetLastError().IsEmpty())
            state.SkipWithError("the script failed");
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_OrvaBasicLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_BwbasicLoop(benchmark::State& state)
{
    std::filesystem::path file = Root() / "loop_bw.bas";
    // Input from /dev/null keeps the interpreter from waiting at a prompt. The measured time
    // includes starting the shell and bwbasic.
    std::string command = "cd " + Root().string() + " && bwbasic loop_bw.bas < /dev/null > /dev/null 2>&1";
    if (std::system("command -v bwbasic > /dev/null 2>&1") != 0)
    {
        state.SkipWithError("bwbasic is not installed");
        return;
    }
    for (auto _ : state)
    {
        int rc = std::system(command.c_str());
        benchmark::DoNotOptimize(rc);
    }
}
// Wall-clock time is needed here because the work happens in a child process, whose CPU time is
// not counted in this one's.
BENCHMARK(BM_BwbasicLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

BENCHMARK_MAIN();
