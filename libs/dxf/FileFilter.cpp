/*
 * Offers DXF loading through plain functions that identify a drawing by handle. FF_FileOpen
 * creates a loader, and its handle then finds that loader again for each read and progress query,
 * so a successful open has to be paired with FF_FileClose. Reading goes through a sink that lives
 * for one call and yields one element.
 */
#include "dxf/FileFilter.h"

#include "core/Resources.h"
#include "dxf/CDxfCADElementSink.h"
#include "dxf/CDxfFileLoader.h"
#include "geometry/draw/CCADElement.h"
#include "ui/WinApp.h"

namespace
{
HMODULE DxfModule()
{
    return AfxRegisterModule(L"orvadxf");
}
} // namespace

extern "C"
{

    LONG FF_FileOpen(VARIANT path)
    {
        CResourceModuleScope scope(DxfModule());
        if (path.vt != VT_BSTR)
            return -1;
        CWaitCursor wait;
        // A VT_BSTR may carry a null pointer, which counts as an empty string and is turned down
        // below.
        CString name(path.bstrVal ? path.bstrVal : L"");
        if (name.IsEmpty())
            return -1;
        const long handle = CDxfFile::CreateNewDxfFileLoader();
        CDxfFileLoader* loader = CDxfFile::GetDxfFileLoader(static_cast<unsigned long>(handle));
        if (!loader || !loader->Open(name))
        {
            // The loader is created before Open is tried, so a failure has to delete it here: the
            // caller gets -1 and has no handle to close.
            CDxfFile::DeleteDxfFileLoader(static_cast<unsigned long>(handle));
            return -1;
        }
        return static_cast<LONG>(handle);
    }

    void FF_FileClose(DWORD handle)
    {
        CDxfFile::DeleteDxfFileLoader(handle);
    }

    CCADElement* FF_ReadFeature(DWORD handle, bool /*withAttributes*/, const CStringSet& /*wanted*/)
    {
        CDxfFileLoader* loader = CDxfFile::GetDxfFileLoader(handle);
        if (!loader)
            return nullptr;
        CDxfCADElementSink sink;
        return CDxfCADElementSink::AsElement(loader->ReadFeature(sink));
    }

    LONG FF_GetLoadProgress(DWORD handle)
    {
        CDxfFileLoader* loader = CDxfFile::GetDxfFileLoader(handle);
        return loader ? loader->GetLoadProgress() : 0;
    }

    bool FF_HasRandomAccess()
    {
        return false;
    }

    VARIANT FF_FileFilter()
    {
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocString(L"AutoCAD DXF Files (*.dxf)|*.dxf|");
        return result;
    }
}
