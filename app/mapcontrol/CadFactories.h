// Drawing elements made from map data, for Copy to CAD Object: a logged feature's outline, a
// stored position, and a basemap element (described by its kind, parts, colours and attribute
// values), each with the source's attribute values as attributes. Also the program's edit frame
// of a selected drawing element (with its information tab icon).
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "geometry/CPolyline.h"

#include <optional>
#include <utility>
#include <vector>

class CBasemapElement;
class CCADElement;
class CGeoPosition;
class CUdfFeatureRecord;
class CVectorLayer;
class CTransformer;
class CDC;

// A basemap element as the factory reads it.
struct CMapElementShape
{
    struct Part
    {
        CPolyline points;
        COLORREF penColour = 0;
        COLORREF fillColour = 0xFFFFFF;
    };
    int kind = 0; // 1, 2 points; 4, 5 lines; 6, 7 multi-part lines; 8, 9 regions; 10, 11 multi-ring
                  // regions; 12-15 rectangles
    std::vector<Part> parts;
    COLORREF penColour = 0;
    COLORREF fillColour = 0xFFFFFF;
    bool filled = false;
    // The element's attribute row (field name, value text), in field order; empty without one.
    std::vector<std::pair<CString, CString>> attributes;
};

CCADElement* CreateCadPolyline(const CUdfFeatureRecord* feature);
CCADElement* CreateCadPoint(const CGeoPosition* position);
CCADElement* CreateCadBlock(const CMapElementShape& element, std::optional<COLORREF> colour,
                            std::optional<double> lineWidth);
// A basemap element described as the factory reads it: its kind, its parts (one per part of a
// multi-part line or ring of a multi-ring region, else one with every vertex) with their pens and
// fills, its own pen, fill and filled flag, and, when a layer with an attribute table is given,
// the element's attribute row. False without an element.
bool DescribeBasemapElement(const CBasemapElement* element, CVectorLayer* layer, CMapElementShape& shape);
// CreateCadBlock of a basemap element of the layer (or none).
CCADElement* CreateCadBlock(const CBasemapElement* element, CVectorLayer* layer,
                            std::optional<COLORREF> colour, std::optional<double> lineWidth);
// The edit frame of a selected element: the extents grown by 4 pixels, the information tab's icon
// (451 beside a narrow, tall frame, 850 above a wide one) and four 8 x 8 handles.
void DrawProgramEditFrame(CCADElement* element, const CTransformer& transformer, CDC* dc);
// Makes the drawing elements use the program's edit frame and know the picture element.
void InstallProgramCadDrawing();
