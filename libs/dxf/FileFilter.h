// The file-filter exports of the DXF library: an outside host opens a drawing by path, pulls
// drawing elements one at a time, asks for progress and closes the drawing.
#pragma once

#include "core/Variant.h"
#include "core/WinTypes.h"

class CCADElement;
class CStringSet;

extern "C"
{
    // A handle for the drawing whose path the VARIANT (VT_BSTR) holds, or -1.
    LONG FF_FileOpen(VARIANT path);
    void FF_FileClose(DWORD handle);
    // The next drawing element of the drawing (a CCADPoint, CCADCircle, CCADPolyline, CCADTextExt,
    // or a CCADBlock for an INSERT), or null at the end, after a read failure, or for a handle that
    // names no drawing. The caller owns the element. The flag and the name set are not used: DXF
    // entities carry no attribute table.
    CCADElement* FF_ReadFeature(DWORD handle, bool withAttributes, const CStringSet& wanted);
    // Per cent read, 0 to 100; 0 for a handle that names no drawing.
    LONG FF_GetLoadProgress(DWORD handle);
    // Drawings are read front to back only.
    bool FF_HasRandomAccess();
    // A new VT_BSTR VARIANT with the file-dialog filter of the format; the caller clears it.
    VARIANT FF_FileFilter();
}
