// The file-filter exports of the imaging library for an outside host: the open-dialog filter of
// the image formats, and images referred to by a numeric handle whose size, georeferencing and
// pixels are read through plain functions.
#pragma once

#include "core/Variant.h"
#include "core/WinTypes.h"
#include "geodetic/Geodetic.h"
#include "ui/GdiApi.h"

extern "C"
{
    // A new VT_BSTR VARIANT holding the filter of the readable formats; the host clears it.
    VARIANT FF_FileFilter();
    // Opens the image whose path the VARIANT (VT_BSTR) holds; its handle, or -1 for another
    // VARIANT type, an extension that is not an image, a file that does not open, or an image
    // without georeferencing.
    int FF_FileOpen(VARIANT path, Input_Trans_Params forward, Input_Trans_Params inverse);
    // Size and layout; 0 for an invalid handle.
    int FF_GetNumColumns(unsigned long handle);
    int FF_GetNumRows(unsigned long handle);
    int FF_GetBitsPerPixel(unsigned long handle);
    int FF_GetNumComponents(unsigned long handle);
    // Image (column, row) to map and back; false for an invalid handle or an image without an
    // image-to-map affine.
    bool FF_ImageToMap(unsigned long handle, double column, double row, double* x, double* y);
    bool FF_MapToImage(unsigned long handle, double x, double y, double* column, double* row);
    // CImage::ReadRectToDIB: 1 or 0, -1 for an invalid handle or an image that failed twice.
    int FF_ReadRectToDIBDouble(unsigned long handle, HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR,
                               unsigned NC, double y0, double x0, double h, double w, double sx, double sy,
                               Input_Trans_Params forward, Input_Trans_Params inverse, void* cancelEvent);
    // The same with the image window in whole pixels and both steps 0.
    int FF_ReadRectToDIB(unsigned long handle, HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR,
                         unsigned NC, unsigned y0, unsigned x0, unsigned h, unsigned w,
                         Input_Trans_Params forward, Input_Trans_Params inverse, void* cancelEvent);
    // CImage::CreateDIB of the image; null for an invalid handle.
    HBITMAP FF_CreateDIB(unsigned long handle, HDC dc, unsigned rows, unsigned columns, bool align);
    // Deletes the image; its handle is not given out again.
    void FF_FileClose(unsigned long handle);
    // Deletes every image of the table; their handles name nothing from then on and are not given
    // out again.
    void FF_CloseAll();
}
