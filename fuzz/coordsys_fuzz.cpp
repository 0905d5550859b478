// Well-known-text reading: any bytes, read as 8-bit text with the spaces removed (as projection
// files are read), go through the lead-key reader, the node factory, Parse and Validate; a text
// that parses as a projected system is then interpreted as a .PRJ file is (datum, system kind,
// zone and unit), against a fresh catalog for each input.
#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/CCoordSysInfo.h"
#include "coordsys/PrjText.h"
#include "coordsys/WktNodes.h"

#include "foundation/CTokenizer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 16384)
        return 0;
    CString text;
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] != ' ')
            text += static_cast<wchar_t>(data[i]);
    CTokenizer tokenizer;
    CWktBase* root = WktCreateNode(WktReadLeadKey(text), tokenizer);
    if (root)
    {
        tokenizer.SetText(text);
        if (root->Parse(tokenizer) != WKT_FAILED)
        {
            root->Validate();
            if (root->m_nType == WKT_PROJCS)
            {
                CCoordSysCatalog catalog;
                CCoordSysInfo info;
                char unit = '?';
                bool southern = false;
                ReadPrjText(catalog, static_cast<const CWktProjCs*>(root), info, unit, southern);
            }
        }
        delete root;
    }
    return 0;
}
