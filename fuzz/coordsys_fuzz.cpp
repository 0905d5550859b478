// Well-known-text reading: any bytes, read as 8-bit text with the spaces removed (as projection
// files are read), go through the program's text parser (WktParseText, with the kind its lead key
// names) and Validate; a text that parses as a projected system is then interpreted as a .PRJ
// file is (datum, system kind, zone and unit), against a fresh catalogue for each input.
#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/CCoordSysInfo.h"
#include "coordsys/CWktBase.h"
#include "coordsys/PrjText.h"
#include "coordsys/WktNodes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    CString text;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != ' ')
            text += static_cast<wchar_t>(data[i]);
    std::unique_ptr<CWktBase> root(WktParseText(text, WktReadLeadKey(text)));
    if (!root)
        return 0;
    root->Validate();
    if (root->m_nType == WKT_PROJCS)
    {
        CCoordSysCatalog catalog;
        CCoordSysInfo info;
        char unit = '?';
        bool southern = false;
        ReadPrjText(catalog, static_cast<const CWktProjCs*>(root.get()), info, unit, southern);
    }
    return 0;
}
