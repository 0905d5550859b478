#include "shape/ShapeFileFilter.h"

#include "shape/CShapeFileLoader.h"
#include "shape/CShapefileObject.h"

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
    if (path.vt != VT_BSTR || path.bstrVal == nullptr || path.bstrVal[0] == 0)
        return -1;
    const DWORD handle = CShapefileObject::CreateNewShapeFileLoader();
    CShapeFileLoader* loader = static_cast<CShapeFileLoader*>(CShapefileObject::GetShapeFileLoader(handle));
    if (loader == nullptr || !loader->OpenFile(path.bstrVal))
    {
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
    v.bstrVal = SysAllocString(L"ArcView Shapefiles (*.shp)|*.shp|");
    return v;
}
