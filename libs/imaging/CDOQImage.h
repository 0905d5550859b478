// Digital orthophoto quadrangles: a keyword text header between "BEGIN_USGS_DOQ_HEADER" and
// "END_USGS_HEADER", then uncompressed rows.
#pragma once

#include "imaging/CRawRasterImage.h"

class CDOQImage : public CRawRasterImage
{
public:
    CDOQImage() = default;
    CDOQImage(const Input_Trans_Params& forward, const Input_Trans_Params& inverse)
        : CRawRasterImage(forward, inverse)
    {
    }
    ~CDOQImage() override = default;
    CDOQImage(const CDOQImage&) = delete;
    // Opens the other image's file in this one and takes its display parameters (OpenFrom).
    CDOQImage& operator=(const CDOQImage& other)
    {
        OpenFrom(other);
        return *this;
    }

    CString GetMapDescription() override { return m_strDescription; }
    bool Open(const CString& path, bool computeHistogram) override;
    bool GetProjectionInfo(CMapProjection& projection) const override;
    bool GetImageToMapAffine(CAffine& affine) const override;

private:
    CMapProjection m_Projection;
    CAffine m_Affine;
    LINEAR_UNITS m_HeaderUnits = UNITS_NOT_SET; // the unit the header names ("feet", "international")
    CString m_strDescription;
};
