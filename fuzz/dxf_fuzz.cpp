// Fuzz target of the DXF library: any bytes as a drawing file, opened with its header, layers
// and blocks, iterated entity by entity, with bookmarks and block conversion exercised.
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfElementSink.h"
#include "dxf/CDxfEntity.h"
#include "dxf/CDxfFile.h"
#include "dxf/CDxfFileLoader.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfArc.h"
#include "dxf/CDxfEllipse.h"
#include "geometry/CPolyline.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Elements are counted and freed; blocks own their children.
struct Element
{
    std::vector<std::unique_ptr<Element>> children;
};

class CountingSink : public CDxfElementSink
{
public:
    DXF_ELEMENT MakePoint(double, double) override { return new Element; }
    DXF_ELEMENT MakeCircle(double, double, double) override { return new Element; }
    DXF_ELEMENT MakePolyline(const CPolyline&, bool) override { return new Element; }
    DXF_ELEMENT MakeText(const CString&, const CPoint2D&, double, double) override { return new Element; }
    DXF_ELEMENT MakeBlock() override { return new Element; }
    void AddToBlock(DXF_ELEMENT block, DXF_ELEMENT child) override
    {
        static_cast<Element*>(block)->children.emplace_back(static_cast<Element*>(child));
    }
    void SetFgColor(DXF_ELEMENT, DWORD) override {}
    void SetBgColor(DXF_ELEMENT, DWORD) override {}
    void SetTransparent(DXF_ELEMENT) override {}
    void Move(DXF_ELEMENT, double, double) override {}
    void ScaleAndRotate(DXF_ELEMENT, const CPoint2D&, double, double, double) override {}
};

// A private device root for the inputs, removed at exit.
struct FuzzRoot
{
    std::string dir;
    FuzzRoot()
    {
        char pattern[] = "/tmp/orva-dxf-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-dxf-fuzz";
        setenv("ORVA_ROOT", dir.c_str(), 1);
    }
    ~FuzzRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string& RootDir()
{
    static FuzzRoot root;
    return root.dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string host = RootDir() + "/input.dxf";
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
            for (std::unique_ptr<CDxfEntity> e(file.GetFirstEntity()); e && count < 100000;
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
            CountingSink sink;
            for (int i = 0; i < 100000; ++i)
            {
                std::unique_ptr<Element> element(static_cast<Element*>(loader.ReadFeature(sink)));
                if (!element)
                    break;
                loader.GetLoadProgress();
            }
        }
    }
    return 0;
}
