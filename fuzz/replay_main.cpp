// Replays a fuzzing corpus through a fuzz target's entry point with the normal compiler, so that
// every input that once crashed a parser stays a regression test. Arguments: files or folders.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

static void RunOne(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

int main(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
            {
                RunOne(f);
                ++count;
            }
        }
        else if (std::filesystem::exists(p))
        {
            RunOne(p);
            ++count;
        }
    }
    // An empty input is always worth one run: it is the smallest malformed file.
    LLVMFuzzerTestOneInput(nullptr, 0);
    std::printf("replayed %d inputs\n", count);
    // A replay that found nothing to play (a mistyped or missing corpus folder) tests nothing:
    // it fails rather than pass unseen.
    if (count == 0)
    {
        std::fprintf(stderr, "no corpus input found\n");
        return 1;
    }
    return 0;
}
