#include "basemapui/BasemapHost.h"

#include "basemap/CVectorLayer.h"
#include "imaging/CImage.h"
#include "imaging/CImageSequence.h"

namespace
{
IBasemapUiHost* g_pHost = nullptr;
}

IBasemapUiHost* BasemapUiHost()
{
    return g_pHost;
}

void SetBasemapUiHost(IBasemapUiHost* host)
{
    g_pHost = host;
}

CHeldLayer::CHeldLayer(IBasemapUiHost* host, CVectorLayer* layer)
    : m_pHost(host), m_pSeen(layer), m_strPath(layer ? layer->GetFullPath() : CString())
{
}

CVectorLayer* CHeldLayer::Get() const
{
    if (!m_pSeen || !m_pHost)
        return m_pSeen;
    // The same object under the same file: an address that another project's layer took over
    // names that layer only when it is of the same file.
    for (CVectorLayer* layer : m_pHost->GetLayers())
        if (layer == m_pSeen && layer->GetFullPath().CompareNoCase(m_strPath) == 0)
            return layer;
    return nullptr;
}

CHeldImage::CHeldImage(IBasemapUiHost* host, CImage* image)
    : m_pHost(host), m_pSeen(image), m_strPath(image ? image->GetFilePath() : CString())
{
}

CImage* CHeldImage::Get() const
{
    if (!m_pSeen || !m_pHost)
        return m_pSeen;
    CImageSequence& list = m_pHost->GetImageList();
    for (int i = 0; i < list.GetNumImages(); ++i)
        if (CImage* image = list.GetImage(static_cast<unsigned long>(i));
            image == m_pSeen && image->GetFilePath().CompareNoCase(m_strPath) == 0)
            return image;
    return nullptr;
}
