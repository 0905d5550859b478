#include "imaging/ImageFileFilter.h"

#include "core/CObject.h"
#include "imaging/CImage.h"

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// One open image of the table. A caller that uses the image holds the entry (so that a close on
// another thread cannot delete it under the caller) and its lock (so that two threads never work
// in one image at once, and a reopen replaces it only between uses).
struct Entry
{
    std::mutex use;
    std::unique_ptr<CImage> image;
};

// The handle table: entries are never reused, so a handle keeps naming its image or nothing.
struct HandleTable
{
    std::mutex lock;
    std::vector<std::shared_ptr<Entry>> images;
};

HandleTable& Table()
{
    static HandleTable table; // images still open are deleted when the library unloads
    return table;
}

std::shared_ptr<Entry> Lookup(unsigned long handle)
{
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    return handle < t.images.size() ? t.images[handle] : nullptr;
}

// Runs use(image) on the image of the handle while holding it; fallback for a handle that names
// no image.
template <class Use, class Result> Result WithImage(unsigned long handle, Result fallback, Use&& use)
{
    std::shared_ptr<Entry> entry = Lookup(handle);
    if (!entry)
        return fallback;
    std::lock_guard<std::mutex> guard(entry->use);
    if (!entry->image)
        return fallback;
    return use(*entry->image);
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
            auto entry = std::make_shared<Entry>();
            entry->image = std::move(image);
            HandleTable& t = Table();
            std::lock_guard<std::mutex> guard(t.lock);
            t.images.push_back(std::move(entry));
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
        return WithImage(handle, 0, [](CImage& image) { return static_cast<int>(image.GetNumColumns()); });
    }

    int FF_GetNumRows(unsigned long handle)
    {
        return WithImage(handle, 0, [](CImage& image) { return static_cast<int>(image.GetNumRows()); });
    }

    int FF_GetBitsPerPixel(unsigned long handle)
    {
        return WithImage(handle, 0, [](CImage& image) { return static_cast<int>(image.GetBitsPerPixel()); });
    }

    int FF_GetNumComponents(unsigned long handle)
    {
        return WithImage(handle, 0, [](CImage& image) { return static_cast<int>(image.GetNumComponents()); });
    }

    bool FF_ImageToMap(unsigned long handle, double column, double row, double* x, double* y)
    {
        CAffine affine;
        if (!x || !y ||
            !WithImage(handle, false, [&](CImage& image) { return image.GetImageToMapAffine(affine); }))
            return false;
        return affine.ForwardTransform(column, row, *x, *y);
    }

    bool FF_MapToImage(unsigned long handle, double x, double y, double* column, double* row)
    {
        CAffine affine;
        if (!column || !row ||
            !WithImage(handle, false, [&](CImage& image) { return image.GetImageToMapAffine(affine); }))
            return false;
        return affine.ReverseTransform(x, y, *column, *row);
    }

    int FF_ReadRectToDIBDouble(unsigned long handle, HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR,
                               unsigned NC, double y0, double x0, double h, double w, double sx, double sy,
                               Input_Trans_Params forward, Input_Trans_Params inverse, void* cancelEvent)
    {
        std::shared_ptr<Entry> entry = Lookup(handle);
        if (!entry)
            return -1;
        std::lock_guard<std::mutex> guard(entry->use);
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (!entry->image)
                return -1;
            try
            {
                return entry->image->ReadRectToDIB(bitmap, R0, C0, NR, NC, y0, x0, h, w, sx, sy, cancelEvent)
                           ? 1
                           : 0;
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
                std::unique_ptr<CImage> fresh(
                    CImage::OpenImage(entry->image->GetFilePath(), forward, inverse));
                CAffine affine;
                if (!fresh || !fresh->GetImageToMapAffine(affine))
                    return -1;
                entry->image = std::move(fresh);
            }
            catch (CException* e)
            {
                e->Delete();
                return -1;
            }
        }
        return -1;
    }

    int FF_ReadRectToDIB(unsigned long handle, HBITMAP bitmap, unsigned R0, unsigned C0, unsigned NR,
                         unsigned NC, unsigned y0, unsigned x0, unsigned h, unsigned w,
                         Input_Trans_Params forward, Input_Trans_Params inverse, void* cancelEvent)
    {
        return FF_ReadRectToDIBDouble(handle, bitmap, R0, C0, NR, NC, y0, x0, h, w, 0.0, 0.0, forward,
                                      inverse, cancelEvent);
    }

    HBITMAP FF_CreateDIB(unsigned long handle, HDC dc, unsigned rows, unsigned columns, bool align)
    {
        return WithImage(handle, HBITMAP(nullptr),
                         [&](CImage& image) -> HBITMAP
                         {
                             try
                             {
                                 return image.CreateDIB(dc, rows, columns, align);
                             }
                             catch (CException* e)
                             {
                                 e->Delete();
                                 return nullptr;
                             }
                         });
    }

    void FF_FileClose(unsigned long handle)
    {
        // The image goes when the last caller using it lets go of its entry, outside the table's
        // lock.
        std::shared_ptr<Entry> entry;
        HandleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        if (handle < t.images.size())
            entry.swap(t.images[handle]);
    }

    void FF_CloseAll()
    {
        // The handles given out so far stay used: the entries are emptied, not removed.
        std::vector<std::shared_ptr<Entry>> entries;
        HandleTable& t = Table();
        std::lock_guard<std::mutex> guard(t.lock);
        entries.reserve(t.images.size());
        for (std::shared_ptr<Entry>& entry : t.images)
            entries.push_back(std::move(entry));
    }
}
