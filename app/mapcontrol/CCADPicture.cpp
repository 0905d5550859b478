/*
 * Copies, saves and reads a legend element made of a frame, a flags word and a picture path.
 * SaveElement and ReadElement must agree on the order of the fields.
 */
#include "mapcontrol/CCADPicture.h"

// The base is default-constructed, so the fields are copied one by one; a new field must be added
// here too.
CCADPicture::CCADPicture(const CCADPicture& other) : CCADRect()
{
    m_Rect = other.m_Rect;
    m_nStyle = other.m_nStyle;
    m_nValue = other.m_nValue;
    m_nPictureFlags = other.m_nPictureFlags;
    m_strPath = other.m_strPath;
    LoadPicture();
    CopyBase(other, true);
}

bool CCADPicture::GetExtents(CRect2D& rect) const
{
    if (m_nPictureFlags & 0x3)
        return false;
    rect = m_Rect;
    return true;
}

bool CCADPicture::SaveElement(CCADFile& file) const
{
    return file.WriteDouble(m_Rect.GetMinX()) && file.WriteDouble(m_Rect.GetMaxX()) &&
           file.WriteDouble(m_Rect.GetMinY()) && file.WriteDouble(m_Rect.GetMaxY()) &&
           file.WriteDouble(static_cast<double>(m_nPictureFlags)) && SaveString(file, m_strPath);
}

bool CCADPicture::ReadElement(CCADFile& file)
{
    // Five doubles of 8 bytes each make 40.
    if (file.GetRemaining() < 40)
        return false;
    // Values go to locals first, so a failed path read leaves the element unchanged.
    double v[5];
    for (double& d : v)
        file.ReadDouble(d);
    CString path;
    if (!ReadString(file, path))
        return false;
    m_Rect.Set(v[0], v[1], v[2], v[3]);
    // The range test keeps the conversion defined: 3.0 gives 3, while -1.0 or NaN gives 0.
    m_nPictureFlags = v[4] >= 0 && v[4] < 4294967296.0 ? static_cast<uint32_t>(v[4]) : 0;
    m_strPath = path;
    LoadPicture();
    return true;
}

void CCADPicture::SetPicture(const CString& path)
{
    m_strPath = path;
    LoadPicture();
}

bool CCADPicture::GetPictureSize(double& /*width*/, double& /*height*/) const
{
    return false; // no picture object is ever loaded
}

bool CCADPicture::FitToAspect()
{
    double w = 0, h = 0;
    if (!GetPictureSize(w, h) || w < 1)
        return false;
    m_Rect.Set(m_Rect.GetMinX(), m_Rect.GetMaxX(), m_Rect.GetMaxY() - m_Rect.GetWidth() * h / w, m_Rect.GetMaxY());
    return true;
}

void CCADPicture::Register()
{
    CCADElement::RegisterType(CAD_PICTURE, []() -> CCADElement* { return new CCADPicture; });
}
