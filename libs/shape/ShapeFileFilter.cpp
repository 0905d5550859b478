/*
 * Lets a host read shapefiles through integer handles, each the index of a loader in an array that
 * CShapefileObject keeps. FF_FileOpen adds a loader and opens the set with it, FF_ReadFeature then
 * takes one record per call and turns it into a drawing element, and FF_FileClose deletes the
 * loader. Closing empties the slot without removing it, so the handles of other open files stay
 * valid. A handle that is negative, out of range or closed gives a null loader, which the reading
 * functions test for.
 */
#include "shape/ShapeFileFilter.h"

#include "geometry/CStringSet.h"
#include "geometry/draw/CCADMultiPoint.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "shape/CShapeFileLoader.h"
#include "shape/CShapefileObject.h"
#include "ui/WinApp.h"

// ---- the registry of loaders ---------------------------------------------------------------------

DWORD CShapefileObject::CreateNewShapeFileLoader()
{
    return static_cast<DWORD>(m_ShapeFileLoaders.Add(new CShapeFileLoader));
}

bool CShapefileObject::DeleteShapeFileLoader(DWORD dwHandle)
{
    if (dwHandle >= static_cast<DWORD>(m_ShapeFileLoaders.GetSize()))
        return false;
    delete static_cast<CShapeFileLoader*>(m_ShapeFileLoaders[static_cast<int>(dwHandle)]);
    // The slot must become null: a later lookup then finds no loader, and a second close deletes a
    // null pointer, which does nothing.
    m_ShapeFileLoaders[static_cast<int>(dwHandle)] = nullptr;
    return true;
}

void* CShapefileObject::GetShapeFileLoader(DWORD dwHandle)
{
    if (dwHandle >= static_cast<DWORD>(m_ShapeFileLoaders.GetSize()))
        return nullptr;
    return m_ShapeFileLoaders[static_cast<int>(dwHandle)];
}

// ---- the exported functions ----------------------------------------------------------------------

namespace
{
CShapeFileLoader* Loader(int handle)
{
    if (handle < 0)
        return nullptr;
    return static_cast<CShapeFileLoader*>(CShapefileObject::GetShapeFileLoader(static_cast<DWORD>(handle)));
}
} // namespace

extern "C" int FF_FileOpen(VARIANT path)
{
    // The type is tested first, because bstrVal shares its storage with the other kinds of value
    // and means a string only under VT_BSTR.
    if (path.vt != VT_BSTR || path.bstrVal == nullptr || path.bstrVal[0] == 0)
        return -1;
    CWaitCursor wait;
    const DWORD handle = CShapefileObject::CreateNewShapeFileLoader();
    CShapeFileLoader* loader = static_cast<CShapeFileLoader*>(CShapefileObject::GetShapeFileLoader(handle));
    if (loader == nullptr || !loader->OpenFile(path.bstrVal))
    {
        // A failed open still uses up its slot: if the first open fails, slot 0 stays null and the
        // next open gets handle 1.
        CShapefileObject::DeleteShapeFileLoader(handle);
        return -1;
    }
    return static_cast<int>(handle);
}

extern "C" void FF_FileClose(int handle)
{
    if (handle >= 0)
        CShapefileObject::DeleteShapeFileLoader(static_cast<DWORD>(handle));
}

extern "C" void* FF_ReadFeature(int handle, bool withAttributes, const CStringSet& wanted)
{
    CShapeFileLoader* loader = Loader(handle);
    if (loader == nullptr)
        return nullptr;
    CShapeCoordRecord record;
    CStringArray names, values;
    if (!loader->ReadNextFeature(withAttributes, wanted, record, names, values))
        return nullptr;

    // The points of all parts go into one list; parts, Z and M values are not passed on.
    CCADElement* element = nullptr;
    // The file's type decides the kind of element, not the type stored in the single record.
    switch (loader->m_ShapeFile.GetFeatureType())
    {
    case SHAPE_POINT:
    case SHAPE_POINTZ:
    case SHAPE_POINTM:
        if (record.GetNumPoints() > 0)
        {
            const CPoint2D p = record.GetPoints()[0];
            element = new CCADPoint(p.x, p.y);
        }
        else
        {
            // A record without a point (a deleted one) gives an element without points, as it
            // does in the other sets, instead of a point read from nowhere.
            element = new CCADMultiPoint;
        }
        break;
    case SHAPE_POLYLINE:
    case SHAPE_POLYLINEZ:
    case SHAPE_POLYLINEM:
        element = new CCADPolyline(record.GetPoints());
        break;
    case SHAPE_POLYGON:
    case SHAPE_POLYGONZ:
    case SHAPE_POLYGONM:
    {
        auto* area = new CCADPolyline(record.GetPoints());
        area->m_Polyline.ClosePolygon();
        element = area;
        break;
    }
    case SHAPE_MULTIPOINT:
    case SHAPE_MULTIPOINTZ:
    case SHAPE_MULTIPOINTM:
    {
        auto* points = new CCADMultiPoint;
        points->m_Polyline = record.GetPoints();
        element = points;
        break;
    }
    default:
        // No element has been allocated on this path, so nothing leaks.
        return nullptr;
    }
    // names and values run in parallel: values[i] belongs to names[i].
    for (int i = 0; i < names.GetSize(); ++i)
        element->SetAttribute(names[i], values[i]);
    return element;
}

extern "C" int FF_GetLoadProgress(int handle)
{
    const CShapeFileLoader* loader = Loader(handle);
    return loader ? loader->GetLoadProgress() : 0;
}

extern "C" bool FF_HasRandomAccess()
{
    return true;
}

extern "C" VARIANT FF_FileFilter()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The text is a label and a pattern, each ended by a bar.
    v.bstrVal = SysAllocString(L"ArcView Shapefiles (*.shp)|*.shp|");
    return v;
}
