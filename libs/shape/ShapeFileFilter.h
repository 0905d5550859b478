// The file-filter functions through which an outside host that loads this library by name reads
// shapefiles feature by feature. Plain functions with C names, so that the host finds them by
// name; a handle names a loader of CShapefileObject's registry.
#pragma once

#include "core/Variant.h"

class CStringSet;

extern "C"
{
    // Opens the shapefile whose path the VT_BSTR value carries; the handle, or -1.
    int FF_FileOpen(VARIANT path);
    void FF_FileClose(int handle);
    // The next record as a new drawing element (CCADPoint, CCADPolyline, closed for areas, or
    // CCADMultiPoint) carrying the wanted attributes; null at the end, for a record that cannot
    // be read, or for an unknown handle. The host owns the element.
    void* FF_ReadFeature(int handle, bool withAttributes, const CStringSet& wanted);
    // Records read x 100 / records of the set; 100 for an empty set; 0 for an unknown handle.
    int FF_GetLoadProgress(int handle);
    bool FF_HasRandomAccess();
    // The file dialog's filter text, in a new string the host frees.
    VARIANT FF_FileFilter();
}
