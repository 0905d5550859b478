// Waypoint grid rules files: the input is written as a .wgr file into a fresh device root and
// loaded as the Grid Layout dialog loads it; every rule that survives is evaluated by the grid
// engine's rule test over a few cells, and the set is written back and read again.
#include "maptools/CGridGenerator.h"
#include "maptools/GridRulesFile.h"

#include "FreshRoot.h"

#include "core/CFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    FreshRoot root("maptools");
    const CString path = L"\\input.wgr";
    try
    {
        CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(data, static_cast<UINT>(size));
        file.Close();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return 0;
    }
    const GridMessageFn quiet = [](const CString&) {};
    CGridSetup setup;
    std::vector<std::unique_ptr<CGridRule>> rules;
    if (LoadGridRulesFile(path, setup, rules, quiet) != GRR_LOADED)
        return 0;
    std::vector<CGridRule*> list;
    for (auto& r : rules)
        list.push_back(r.get());
    for (size_t r = 0; r < list.size(); ++r)
        for (int x = -2; x < 3; ++x)
            for (int y = -2; y < 3; ++y)
                CGridGenerator::RuleAppliesToCell(7, x, y, list, r);
    const CString back = L"\\back.wgr";
    if (WriteGridRulesFile(back, setup, list, quiet))
    {
        CGridSetup again;
        std::vector<std::unique_ptr<CGridRule>> reread;
        LoadGridRulesFile(back, again, reread, quiet);
    }
    return 0;
}
