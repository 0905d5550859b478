// What the benchmark programs share: a private device root, and the plain read of a file that is
// the floor for any reader of it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// The body of a benchmark program's main after its own preparations: runs the benchmarks that
// the command line selects.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The program's device root: a temporary folder "orva-<name>-bench-XXXXXX", made and set as
// ORVA_ROOT on first use, removed with everything in it when the program ends.
inline const std::string& BenchDeviceRoot(const char* name)
{
    struct Root
    {
        std::string dir;
        explicit Root(const char* name)
        {
            std::string pattern = (std::filesystem::temp_directory_path() /
                                   (std::string("orva-") + name + "-bench-XXXXXX"))
                                      .string();
            if (!mkdtemp(pattern.data()))
                std::abort();
            dir = pattern;
            setenv("ORVA_ROOT", dir.c_str(), 1);
        }
        ~Root()
        {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static Root root(name);
    return root.dir;
}

// Reads the whole file with plain read() calls into a 64 KB buffer; the number of bytes read.
inline size_t ReadWithPlainReads(const std::string& path)
{
    std::vector<char> buffer(64 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
    return total;
}
