// A basemap element as the map control's zoom takes it: its extents in map units.
#pragma once

#include "basemap/CBasemapElement.h"
#include "mapcontrol/MapApp.h"

class CBasemapElementExtents : public IMapElement
{
public:
    explicit CBasemapElementExtents(CBasemapElement* element = nullptr) : m_pElement(element) {}
    bool GetExtents(CBoundingBox& box) const override
    {
        if (!m_pElement)
            return false;
        m_pElement->GetExtents(box);
        return box.IsValid();
    }
    CBasemapElement* m_pElement;
};
