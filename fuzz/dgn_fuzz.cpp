// Fuzz target of the DGN reader: the input is a design file. It is opened, walked element by
// element with every getter of the element's class called, its linkages walked, and then opened
// for writing so that resizing, linkage edits, saving and deleting run on it too.
#include "core/DevicePath.h"
#include "dgn/CDgnArc2d.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnBSplineKnot.h"
#include "dgn/CDgnBSplinePole.h"
#include "dgn/CDgnBSplineWeight.h"
#include "dgn/CDgnCell2d.h"
#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnEllipse2d.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnFileDesign2d.h"
#include "dgn/CDgnLibraryCell2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnLinkage.h"
#include "dgn/CDgnMSNames.h"
#include "dgn/CDgnText2d.h"
#include "dgn/CDgnTextNode2d.h"
#include "dgn/DgnMessage.h"
#include "geometry/CPolyline.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{
// Written but not read back here. A volatile store counts as a side effect, so the compiler must
// work out each getter's result instead of dropping it.
volatile double g_sink;

// Installed as the DGN code's message handler on the first input; it discards the text it is
// given.
void Quiet(LPCTSTR) {}

// Reads the element itself first, then calls itself for each sub-element. It deletes neither: the
// caller's unique_ptr holds the top element, and sub-elements are used through plain pointers.
void Visit(CDgnElement* e, int depth)
{
    double x0, y0, x1, y1;
    e->GetExtents(x0, y0, x1, y1);
    g_sink = x0 + y1 + e->GetFullSize() + e->GetSubElemsSize();
    // The casts below are unchecked, so each case must name the C++ class that its class type
    // stands for.
    switch (e->GetClassType())
    {
    case DGN_ELEMCLASS_LINE2D:
    {
        auto* l = static_cast<CDgnLine2d*>(e);
        g_sink = l->GetStartX() + l->GetEndY();
        break;
    }
    case DGN_ELEMCLASS_LINESTRING2D:
    {
        auto* ls = static_cast<CDgnLineString2d*>(e);
        // Both ends are deliberately out of range: with 4 vertices, i runs from -1 to 4 while the
        // valid indexes are 0 to 3.
        for (short i = -1; i <= ls->GetNumVertices(); ++i)
            g_sink = ls->GetVertexX(i) + ls->GetVertexY(i);
        break;
    }
    case DGN_ELEMCLASS_ARC2D:
    {
        auto* a = static_cast<CDgnArc2d*>(e);
        CPolyline p;
        // A coarse step keeps the point count small whatever the stored sweep.
        a->ArcToPolyline(p, 0.5);
        g_sink = a->GetPrimary() + a->GetRotation() + p.GetNumPoints();
        break;
    }
    case DGN_ELEMCLASS_ELLIPSE2D:
    {
        CPolyline p;
        static_cast<CDgnEllipse2d*>(e)->EllipseToPolyline(p, 0.5);
        g_sink = p.GetNumPoints();
        break;
    }
    case DGN_ELEMCLASS_TEXT2D:
    {
        auto* t = static_cast<CDgnText2d*>(e);
        g_sink = t->GetText().GetLength() + t->GetHeight() + t->GetWidth() + t->GetOriginX();
        break;
    }
    case DGN_ELEMCLASS_TEXTNODE2D:
    {
        auto* n = static_cast<CDgnTextNode2d*>(e);
        // Again one index too low and one too high. The cast keeps the comparison signed; against
        // an unsigned count, -1 would turn into a huge value and the loop would end before its
        // first pass.
        for (int i = -1; i <= static_cast<int>(n->GetNumSubElems()); ++i)
            g_sink = n->GetText(i).GetLength() + n->GetTextLineHight(i) + n->GetTextLineWidth(i);
        g_sink = n->Getlinespc() + n->Getrotation();
        break;
    }
    case DGN_ELEMCLASS_CELL2D:
    {
        auto* c = static_cast<CDgnCell2d*>(e);
        double sx, sy, rot;
        c->GetRotationScale(sx, sy, rot);
        g_sink = c->GetName().GetLength() + c->GetIsLevelUsed(64) + c->GetRangeHighX() + sx + rot;
        break;
    }
    case DGN_ELEMCLASS_LIBRARYCELL2D:
        g_sink = static_cast<CDgnLibraryCell2d*>(e)->GetName().GetLength();
        break;
    case DGN_ELEMCLASS_COLORTABLE:
        // A colour table has 256 entries, so the last index, 256, asks for one past the end.
        for (unsigned i = 0; i < 257; ++i)
            g_sink = static_cast<CDgnColorTable*>(e)->GetRGB(i);
        break;
    case DGN_ELEMCLASS_MSNAMES:
    {
        auto* m = static_cast<CDgnMSNames*>(e);
        // The count comes from the design, so 64 caps the work: a count of 1000 still gives 64
        // calls. The cap also keeps the cast to unsigned short from losing bits.
        for (unsigned i = 0; i < m->GetNumNames() && i < 64; ++i)
            g_sink = m->GetLevelName(static_cast<unsigned short>(i)) != nullptr;
        break;
    }
    case DGN_ELEMCLASS_FILEDESIGN2D:
    {
        auto* d = static_cast<CDgnFileDesign2d*>(e);
        double x0b, y0b, x1b, y1b;
        d->GetFileExtents(x0b, y0b, x1b, y1b);
        g_sink = d->GetGrid() + d->GetXOffset() + x1b;
        break;
    }
    case DGN_ELEMCLASS_BSPLINE:
        // Several element types share this class, so the class type alone can't choose the cast;
        // the type number does.
        if (e->Type() == 27)
        {
            auto* c = static_cast<CDgnBSplineCurve*>(e);
            g_sink = c->GetNum_poles() + c->GetNum_knots() + c->GetOrder();
        }
        else if (e->Type() == 26)
            g_sink = static_cast<CDgnBSplineKnot*>(e)->GetKnot(3);
        else if (e->Type() == 28)
            g_sink = static_cast<CDgnBSplineWeight*>(e)->GetWeight(3);
        else if (e->Type() == 21)
        {
            auto* p = static_cast<CDgnBSplinePole*>(e);
            // The last vertex: a count of 4 gives index 3, and a count of 0 gives -1, which
            // GetVertexX must cope with.
            g_sink = p->GetVertexX(static_cast<short>(p->GetNumVertices() - 1));
        }
        break;
    default:
        break;
    }
    // Runs after the switch, so a display element has its linkages walked whatever its class.
    if (e->IsDisplayElement())
    {
        auto* d = static_cast<CDgnDisplayElement*>(e);
        g_sink = d->GetColor();
        std::unique_ptr<CDgnLinkage> l(d->GetFirstLinkage());
        while (l)
        {
            if (l->IsDatabaseLinkage())
                g_sink = static_cast<CDgnDatabaseLinkage*>(l.get())->GetMSLinkKey();
            // The argument is evaluated before reset deletes the old linkage, so the next one is
            // fetched while the current one still exists.
            l.reset(l->GetNextLinkage());
        }
    }
    for (unsigned i = 0; i < e->GetNumSubElems(); ++i)
        Visit(e->GetSubElem(i), depth + 1);
}

// Edits that change lengths and move words, then saves: run on the first elements only.
void Edit(CDgnElement* e)
{
    // Three vertices can lengthen or shorten the element: a string of 2 grows, one of 10 shrinks.
    if (e->GetClassType() == DGN_ELEMCLASS_LINESTRING2D)
        static_cast<CDgnLineString2d*>(e)->SetVertexCount(3);
    else if (e->GetClassType() == DGN_ELEMCLASS_TEXT2D)
        static_cast<CDgnText2d*>(e)->SetText("edited");
    if (e->IsDisplayElement())
    {
        auto* d = static_cast<CDgnDisplayElement*>(e);
        // Adding comes first so that an element without linkages has one to remove. What is
        // removed is whichever comes first, which may be a linkage the design brought along.
        CDgnDatabaseLinkage::AddLinkageToElem(d, 0x1971, 1, 2, 3);
        std::unique_ptr<CDgnLinkage> l(d->GetFirstLinkage());
        if (l)
            d->RemoveLinkage(l.get());
    }
    // The edit's writes may fail on a damaged design; the fuzzer looks only for crashes.
    static_cast<void>(e->Save());
}
} // namespace

// Makes two passes over the same bytes: a read-only walk of all elements the iterator yields, then
// a short editing pass. The edits change the file on disk, and the next input overwrites it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The initializer of a static runs on the first call only, and it must stay ahead of the first
    // use of DevicePath so that ORVA_ROOT is already set.
    static const bool once = []
    {
        // A root given from outside is used as it is and not removed at exit.
        if (!std::getenv("ORVA_ROOT"))
        {
            // A private device root for this process, removed when it ends.
            static std::string root = "/tmp/orva-dgn-fuzz-" + std::to_string(::getpid());
            ::setenv("ORVA_ROOT", root.c_str(), 1);
            // The handler captures nothing, because atexit takes a plain function pointer. It can
            // still use root, which is static and was constructed before the registration, so it
            // is destroyed only after the handler has run.
            std::atexit(
                []
                {
                    std::error_code ec;
                    std::filesystem::remove_all(root, ec);
                });
        }
        DgnSetMessageHandler(Quiet);
        return true;
    }();
    (void)once;
    const auto host = DevicePath::Root() / "fuzz.dgn";
    {
        // The inner scope closes the stream, which flushes the bytes before OpenFile reads them.
        // Truncating keeps the tail of a longer earlier input out of this one.
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        CDgnFile dgn;
        if (dgn.OpenFile(L"\\fuzz.dgn", false))
        {
            double x0, y0, x1, y1;
            dgn.GetExtents(x0, y0, x1, y1);
            std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
            // Each pass owns a new element and deletes it at the end of the pass; a null from the
            // iterator ends the loop.
            while (std::unique_ptr<CDgnElement> e{it->GetNextElement()})
            {
                Visit(e.get(), 0);
                g_sink = it->GetFilePosPercentage();
            }
        }
    }
    {
        // The reading CDgnFile has gone out of scope by now, so the file isn't held by two objects
        // at once.
        CDgnFile dgn;
        if (dgn.OpenFile(L"\\fuzz.dgn", true))
        {
            std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
            for (int i = 0; i < 8; ++i)
            {
                std::unique_ptr<CDgnElement> e(it->GetNextElement());
                if (!e)
                    break;
                Edit(e.get());
                // The sixth element is deleted after it was edited and saved, so a design with
                // fewer than six never gets here. Its position is taken while e still owns it.
                if (i == 5)
                    static_cast<void>(dgn.DeleteElement(e->GetFilePos()));
            }
            static_cast<void>(dgn.SetExtents(0, 0, 1, 1));
        }
    }
    return 0;
}
