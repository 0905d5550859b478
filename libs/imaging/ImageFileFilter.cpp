#include "imaging/ImageFileFilter.h"

#include "core/CObject.h"
#include "imaging/CImage.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// The handle table: entries are never reused, so a handle keeps naming its image or nothing.
struct HandleTable
{
    std::mutex lock;
    std::vector<std::unique_ptr<CImage>> images;
};

HandleTable& Table()
{
    static HandleTable table; // images still open are deleted when the library unloads
    return table;
}

CImage* Lookup(unsigned long handle)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return handle < t.images.size() ? t.images[handle].get() : nullptr;
}

bool Affine(unsigned long handle, CAffine& affine)
{
    CImage* image = Lookup(handle);
    return image && image->GetImageToMapAffine(affine);
}
} // namespace

extern "C"
{
    VARIANT FF_FileFilter()
    {
        VARIANT result;
        VariantInit(&result);
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocString(L"GeoTIFF Image Files (*.tif)|*.tif|"
                                        L"JPEG Image Files (*.jpg)|*.jpg|"
                                        L"ORVA Image Files (*.oif)|*.oif|"
                                        L"JPEG2000 Files (*.jp2)|*.jp2|"
                                        L"JPEG2000 Files (*.jpx)|*.jpx|"
                                        L"JPEG2000 Files (*.jpf)|*.jpf|"
                                        L"ECW Files (*.ecw)|*.ecw|");
        return result;
    }

    int FF_FileOpen(VARIANT path, Input_Trans_Params forward, Input_Trans_Params inverse)
    {
        if (path.vt != VT_BSTR || !path.bstrVal)
            return -1;
        const CString name(path.bstrVal);
        if (name.GetLength() < 3 || !CImage::IsImageExtension(name.Right(3)))
            return -1;
        try
        {
            std::unique_ptr<CImage> image(CImage::OpenImage(name, forward, inverse));
            CAffine affine;
            if (!image || !image->GetImageToMapAffine(affine))
                return -1;
            HandleTable& t = Table();
            std::lock_guard<std::mutex> guard(t.lock);
            t.images.push_back(std::move(image));
            return static_cast<int>(t.images.size() - 1);
        }
        catch (CException* e)
        {
            e->Delete();
            return -1;
        }
    }

    int FF_GetNumColumns(unsigned long handle)
    {
        CImage* image = Lookup(handle);
        return image ? static_cast<int>(image->GetNumColumns()) : 0;
    }

    int FF_GetNumRows(unsigned long handle)
    {
        CImage* image = Lookup(handle);
        return image ? static_cast<int>(image->GetNumRows()) : 0;
    }

    int FF_GetBitsPerPixel(unsigned long handle)
    {
        CImage* image = Lookup(handle);
        return image ? static_cast<int>(image->GetBitsPerPixel()) : 0;
    }

    int FF_GetNumComponents(unsigned long handle)
    {
        CImage* image = Lookup(handle);
        return image ? static_cast<int>(image->GetNumComponents()) : 0;
    }

    bool FF_ImageToMap(unsigned long handle, double column, double row, double* x, double* y)
    {
        CAffine affine;
        if (!x || !y || !Affine(handle, affine))
            return false;
        return affine.ForwardTransform(column, row, *x, *y);
    }

    bool FF_MapToImage(unsigned long handle, double x, double y, double* column, double* row)
    {
        CAffine affine;
        if (!column || !row || !Affine(handle, affine))
            return false;
        return affine.ReverseTransform(x, y, *column, *row);
    }

    int FF_ReadRectToDIBDouble(unsigned long handle, HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR,
                               unsigned NC, double y0, double x0, double h, double w, double sx, double sy,
                               Input_Trans_Params forward, Input_Trans_Params inverse, void* cancelEvent)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            CImage* image = Lookup(handle);
            if (!image)
                return -1;
            try
            {
                return image->ReadRectToDIB(bitmap, R0, C0, NR, NC, y0, x0, h, w, sx, sy, cancelEvent) ? 1 : 0;
            }
            catch (CException* e)
            {
                e->Delete();
                if (attempt > 0)
                    return -1;
            }
            // Reopen the image once after a file or memory failure and read again.
            try
            {
                std::unique_ptr<CImage> fresh(CImage::OpenImage(image->GetFilePath(), forward, inverse));
                CAffine affine;
                if (!fresh || !fresh->GetImageToMapAffine(affine))
                    return -1;
                HandleTable& t = Table();
                std::lock_guard<std::mutex> guard(t.lock);
                t.images[handle] = std::move(fresh);
            }
            catch (CException* e)
            {
                e->Delete();
                return -1;
            }
        }
        return -1;
    }

    int FF_ReadRectToDIB(unsigned long handle, HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR, unsigned NC,
                         unsigned y0, unsigned x0, unsigned h, unsigned w, Input_Trans_Params forward,
                         Input_Trans_Params inverse, void* cancelEvent)
    {
        return FF_ReadRectToDIBDouble(handle, bitmap, R0, C0, NR, NC, y0, x0, h, w, 0.0, 0.0, forward, inverse,
                                      cancelEvent);
    }

    HBITMAP FF_CreateDIB(unsigned long handle, HDC dc, unsigned rows, unsigned columns, bool align)
    {
        CImage* image = Lookup(handle);
        if (!image)
            return nullptr;
        try
        {
            return image->CreateDIB(dc, rows, columns, align);
        }
        catch (CException* e)
        {
            e->Delete();
            return nullptr;
        }
    }

    void FF_FileClose(unsigned long handle)
    {
        std::unique_ptr<CImage> image;
        HandleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        if (handle < t.images.size())
            image = std::move(t.images[handle]);
    }

    void FF_CloseAll()
    {
        std::vector<std::unique_ptr<CImage>> images;
        HandleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        images.swap(t.images);
    }
}
