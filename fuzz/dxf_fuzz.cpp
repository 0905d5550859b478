// Fuzz target of the DXF library: any bytes as a drawing file, in a device root of its own for
// each input. The file is opened with its header, layers and blocks and iterated entity by
// entity, with bookmarks and block conversion exercised; it is then loaded as a map layer loads
// it, through the real drawing-element sink (the geometry library's drawing elements), and
// through the file-filter exports (FF_FileOpen, FF_ReadFeature, FF_GetLoadProgress).
#include "FreshRoot.h"
#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfCADElementSink.h"
#include "dxf/CDxfEllipse.h"
#include "dxf/CDxfEntity.h"
#include "dxf/CDxfFile.h"
#include "dxf/CDxfFileLoader.h"
#include "dxf/CDxfInsert.h"
#include "dxf/FileFilter.h"
#include "geometry/CPolyline.h"
#include "geometry/CStringSet.h"
#include "geometry/draw/CCADElement.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kMaxElements = 100000;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FreshRoot root("dxf");
    const std::string host = root.Dir() + "/input.dxf";
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        if (size)
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const CString path(L"\\input.dxf");
    {
        CDxfFile file;
        if (file.Open(path, DXF_FILE_READ, true))
        {
            const double step = 0.03490658503988659;
            int count = 0;
            for (std::unique_ptr<CDxfEntity> e(file.GetFirstEntity()); e && count < kMaxElements;
                 e.reset(file.GetNextEntity()), ++count)
            {
                CPolyline points;
                if (e->GetType() == DXF_ARC)
                    static_cast<CDxfArc*>(e.get())->ConvertToPolyline(step, points);
                else if (e->GetType() == DXF_ELLIPSE)
                    static_cast<CDxfEllipse*>(e.get())->ConvertEllipseToPolyline(step, points);
                else if (e->GetType() == DXF_INSERT)
                {
                    auto* insert = static_cast<CDxfInsert*>(e.get());
                    std::unique_ptr<CDxfAttribList> list(
                        file.GetAttribFromBookmark(insert->GetAttribBookmark()));
                    std::unique_ptr<CDxfAttrib> first(insert->GetFirstAttrib(true));
                    std::unique_ptr<CDxfAttrib> next(insert->GetNextAttrib(true));
                }
            }
            file.GetErrorMessage();
        }
    }
    {
        CDxfFileLoader loader;
        if (loader.Open(path))
        {
            CDxfCADElementSink sink;
            for (int i = 0; i < kMaxElements; ++i)
            {
                std::unique_ptr<CCADElement> element(CDxfCADElementSink::AsElement(loader.ReadFeature(sink)));
                if (!element)
                    break;
                loader.GetLoadProgress();
            }
        }
    }
    {
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(static_cast<LPCTSTR>(path));
        const LONG handle = FF_FileOpen(name);
        VariantClear(&name);
        if (handle >= 0)
        {
            const CStringSet wanted;
            for (int i = 0; i < kMaxElements; ++i)
            {
                std::unique_ptr<CCADElement> element(FF_ReadFeature(static_cast<DWORD>(handle), true, wanted));
                if (!element)
                    break;
            }
            FF_GetLoadProgress(static_cast<DWORD>(handle));
            FF_FileClose(static_cast<DWORD>(handle));
        }
    }
    return 0;
}
