// The redlining script functions: scripts create rectangles, circles, polylines and texts in the
// application's redlining layer under ids of their choosing, then find, select, move, delete and
// style them and read and write their attributes. Nothing here redraws the map: the layer shows
// the change at the next redraw.
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptMapAccess.h"
#include "scripthost/ScriptValues.h"

#include "core/Collections.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CCADText.h"

#include <cstdint>
#include <memory>

using scriptvalues::Failure;
using scriptvalues::ArgLong;
using scriptvalues::ArgUnsigned;
using scriptvalues::TruncToUnsigned;

namespace
{
// Every script function here reaches its layer through this pointer and asks for the layer anew on
// each call, so a provider replaced between two calls takes effect at once. The pointer is
// borrowed and starts as null; while it is null, each function ends in Failure(). Creation builds
// a complete element before handing it to the layer, whereas the other functions look an element
// up by id and change or read it in place.
IScriptRedlining* g_pRedlining = nullptr;

// Selectors of the creation family.
enum : int
{
    // These numbers index kNeeded in CreateElement, so a new selector needs its argument count at
    // the same position there. The value 4 is a gap that CreateElement turns down.
    CREATE_RECTANGLE = 0,
    CREATE_CIRCLE = 1,
    CREATE_POLYLINE = 2,
    CREATE_TEXT = 3,
    CREATE_TEXTSCALED = 5
};

// Selectors of the object family and the property family.
enum : int
{
    // Both families share one number range, but each handler accepts only its own selectors:
    // ObjectFunction takes the OBJ_ values, PropertyFunction the PROP_ values, and a selector of
    // the other family ends in Failure(). The families are interleaved, so the numeric range of a
    // value does not tell its handler.
    OBJ_DELETEALL = 0,
    OBJ_NUMOBJECTS = 1,
    OBJ_NAME = 2,
    OBJ_COORD = 3,
    OBJ_SETSEL = 4,
    OBJ_GETSEL = 5,
    OBJ_ATTRIBNAMES = 6,
    OBJ_ATTRIBVALUES = 7,
    PROP_WIDTH = 8,
    PROP_FGCOLOR = 9,
    PROP_BGCOLOR = 10,
    PROP_HATCH = 11,
    PROP_FILL = 12,
    PROP_SETTEXT = 13,
    PROP_SETFONT = 14,
    PROP_GETFONT = 15,
    PROP_GETTEXT = 16,
    OBJ_EXTENTS = 17,
    OBJ_SETATTRIBUTES = 18,
    PROP_FLAGS = 19
};

// The search tolerance of a stylus selection, in map units.
constexpr double kSelectTolerance = 1.0;

// Null both without a provider and when the provider itself has no layer; callers check the result
// before using it.
CCADLayer* RedliningLayer()
{
    return g_pRedlining ? g_pRedlining->GetRedliningLayer() : nullptr;
}

CCADLayer* LegendLayer()
{
    return g_pRedlining ? g_pRedlining->GetLegendLayer() : nullptr;
}

std::size_t Count(const CBasicVarArray& args)
{
    return args.size();
}

// The layer id that an argument names: the low 16 bits of the number as an unsigned integer.
std::uint16_t LayerId(const CBasicVariable& value)
{
    // Ids that differ by a multiple of 65536 fall together: 65537 is 0x10001 and gives 1.
    // PropertyFunction does not use this helper, because there the upper bits choose the layer.
    return static_cast<std::uint16_t>(TruncToUnsigned(value.GetNumberValue()) & 0xFFFFu);
}

// A colour component: only the low 8 bits of the integer count.
BYTE Component(const CBasicVariable& value)
{
    // Values above 255 wrap instead of being clamped: 256 gives 0 and 300 gives 44.
    return static_cast<BYTE>(TruncToUnsigned(value.GetNumberValue()) & 0xFFu);
}

// Reads three arguments from `first` on without checking the count, so the caller must have made
// sure that first + 2 is a valid index.
COLORREF ColourFrom(const CBasicVarArray& args, std::size_t first)
{
    return RGB(Component(args[first]), Component(args[first + 1]), Component(args[first + 2]));
}

// The redlining element that the argument names, or null.
CCADElement* RedliningElement(const CBasicVariable& id, std::uint16_t* layerId = nullptr)
{
    CCADLayer* layer = RedliningLayer();
    if (!layer)
        return nullptr;
    const std::uint16_t key = LayerId(id);
    // Written before the lookup, so the caller gets the id even if no element has it; without a
    // layer the caller's variable keeps its value.
    if (layerId)
        *layerId = key;
    return layer->GetElement(key);
}

// Renews the layer's search entry of an element whose extents may have changed.
void Reindex(CCADLayer* layer, std::uint16_t id)
{
    if (layer)
        layer->SearchTreeUpdate(id);
}

// The colours and hatch that follow the geometry arguments of rectangles, circles and polylines:
// k + 3 arguments give the foreground colour, exactly k + 4 also a hatch, k + 6 or more a
// background colour in place of the hatch.
void ApplyCreationColours(CCADElement& element, const CBasicVarArray& args, std::size_t k, bool hatchFills)
{
    // k is the index of the first colour argument, that is, the number of arguments before the
    // colours. For a rectangle k is 5: 8 arguments give a foreground, 9 add a hatch, 11 give
    // foreground and background. With 10, only the foreground is applied.
    const std::size_t n = Count(args);
    if (n >= k + 3)
        element.m_FgColor = ColourFrom(args, k);
    // The test must be for equality, since the argument at k + 3 is the hatch in this form but the
    // first background component in the longer one.
    if (n == k + 4)
    {
        // Rectangles pass hatchFills as false: their hatch is stored but the transparency stays as
        // it was. Circles and polylines become opaque along with it.
        element.m_nHatch = ArgLong(args, k + 3);
        if (hatchFills)
            element.SetTransparent(false);
    }
    if (n >= k + 6)
    {
        element.m_BgColor = ColourFrom(args, k + 3);
        element.SetTransparent(false);
    }
}

// Fills the polyline from a coordinate list of x, y pairs; false when the list does not hold
// `count` pairs. A list with one item over the pairs keeps the pairs and ignores that item.
bool FillPolyline(CCADPolyline& polyline, int count, const CBasicVariable& list)
{
    // Reading an item means moving the variable's current index, so the walk runs on a local copy
    // and the caller's const argument is left alone.
    CBasicVariable coordinates(list);
    const int items = coordinates.GetNumItems();
    // Integer division lets one surplus item through: 7 items match a count of 3, 8 items do not.
    // The test comes before the first AddPoint, so a mismatch leaves the polyline without points.
    if (items / 2 != count)
        return false;
    for (int i = 0; i + 1 < items; i += 2)
    {
        coordinates.SetCurIndex(i);
        const double x = coordinates.GetNumberValue();
        coordinates.SetCurIndex(i + 1);
        const double y = coordinates.GetNumberValue();
        polyline.AddPoint(x, y);
    }
    return true;
}

// Checks the selector, the argument count and the layer, builds the element for the selector, and
// adds it to the layer as the last step. A failure on the way therefore leaves the layer
// unchanged.
CBasicVariable CreateElement(COrvaBasic*, CBasicVarArray& args, int selector)
{
    // The minimum argument count by selector, with the id included. The 0 at index 4 only fills
    // the gap in the selectors, which is why 4 is rejected by name below; the range tests must
    // stay ahead of the array access.
    static const std::size_t kNeeded[] = {5, 4, 3, 4, 0, 6};
    if (selector < 0 || selector > CREATE_TEXTSCALED || selector == 4 ||
        Count(args) < kNeeded[static_cast<std::size_t>(selector)])
        return Failure();
    CCADLayer* layer = RedliningLayer();
    if (!layer)
        return Failure();
    const std::uint16_t id = LayerId(args[0]);
    // Owns the element until it goes to the layer, so that an early return cannot leak it.
    std::unique_ptr<CCADElement> element;
    switch (selector)
    {
    case CREATE_RECTANGLE:
    {
        auto rect = std::make_unique<CCADRect>();
        rect->SetCorners(args[1].GetNumberValue(), args[2].GetNumberValue(), args[3].GetNumberValue(),
                         args[4].GetNumberValue());
        ApplyCreationColours(*rect, args, 5, false);
        element = std::move(rect);
        break;
    }
    case CREATE_CIRCLE:
    {
        auto circle = std::make_unique<CCADCircle>();
        circle->m_Center.SetX(args[1].GetNumberValue());
        circle->m_Center.SetY(args[2].GetNumberValue());
        circle->m_dRadius = args[3].GetNumberValue();
        ApplyCreationColours(*circle, args, 4, true);
        element = std::move(circle);
        break;
    }
    case CREATE_POLYLINE:
    {
        auto polyline = std::make_unique<CCADPolyline>();
        // The count in the second argument must agree with the list in the third; otherwise the
        // half-built polyline is destroyed here and no element is added.
        if (!FillPolyline(*polyline, ArgLong(args, 1), args[2]))
            return Failure();
        ApplyCreationColours(*polyline, args, 3, true);
        element = std::move(polyline);
        break;
    }
    case CREATE_TEXT:
    {
        auto text = std::make_unique<CCADText>();
        text->m_Position.SetX(args[1].GetNumberValue());
        text->m_Position.SetY(args[2].GetNumberValue());
        text->SetText(args[3].GetStringValue());
        element = std::move(text);
        break;
    }
    // Only CREATE_TEXTSCALED can arrive here, because the check at the top has turned away every
    // other selector without a case.
    default: // CREATE_TEXTSCALED
    {
        auto text = std::make_unique<CCADTextScaled>();
        text->m_Rect.m_dMinX = args[1].GetNumberValue();
        text->m_Rect.m_dMinY = args[2].GetNumberValue();
        text->m_Rect.m_dMaxX = args[3].GetNumberValue();
        text->m_Rect.m_dMaxY = args[4].GetNumberValue();
        text->SetText(args[5].GetStringValue());
        text->m_nOption = 1;
        // The font is optional: six arguments are enough, and a seventh sets it.
        if (Count(args) >= 7)
            text->SetFont(args[6].GetStringValue());
        element = std::move(text);
        break;
    }
    }
    // release() gives up ownership in favour of the layer, so the element must not be used or
    // freed here afterwards.
    layer->Add(id, element.release(), true);
    return CBasicVariable(1.0);
}

CBasicVariable SetColor(COrvaBasic*, CBasicVarArray& args, int)
{
    if (Count(args) < 4)
        return Failure();
    std::uint16_t id = 0;
    CCADElement* element = RedliningElement(args[0], &id);
    if (!element)
        return Failure();
    // Four arguments change only the foreground. The background needs all three of its components,
    // so with five or six arguments the extra ones are ignored; with seven the element also
    // becomes opaque.
    element->m_FgColor = ColourFrom(args, 1);
    if (Count(args) >= 7)
    {
        element->m_BgColor = ColourFrom(args, 4);
        element->m_bTransparent = false;
    }
    return CBasicVariable(1.0);
}

CBasicVariable MoveElement(COrvaBasic*, CBasicVarArray& args, int)
{
    if (Count(args) < 3)
        return Failure();
    std::uint16_t id = 0;
    CCADElement* element = RedliningElement(args[0], &id);
    if (!element)
        return Failure();
    element->Move(args[1].GetNumberValue(), args[2].GetNumberValue());
    // The search entry still describes the old place after the move, so it has to be renewed for
    // searches to find the element where it now lies.
    Reindex(RedliningLayer(), id);
    return CBasicVariable(1.0);
}

CBasicVariable DeleteElement(COrvaBasic*, CBasicVarArray& args, int)
{
    if (Count(args) < 1)
        return Failure();
    CCADLayer* layer = RedliningLayer();
    if (!layer)
        return Failure();
    // The layer reports whether it deleted anything; an id it could not delete gives Failure().
    return layer->Delete(LayerId(args[0])) ? CBasicVariable(1.0) : Failure();
}

CBasicVariable FindElements(COrvaBasic*, CBasicVarArray& args, int)
{
    if (Count(args) < 4)
        return Failure();
    CCADLayer* layer = RedliningLayer();
    if (!layer)
        return Failure();
    // The second and third script arguments change places on their way into the rectangle: a call
    // with 0, 100, 0, 50 builds it from 0, 0, 100, 50.
    const CRect2D area(args[0].GetNumberValue(), args[2].GetNumberValue(), args[1].GetNumberValue(),
                       args[3].GetNumberValue());
    CUIntArray ids;
    layer->Find(area, ids);
    // No match gives the plain number 0, not a list. Otherwise the count comes first and the ids
    // follow: elements 4 and 9 give the items 2, 4, 9.
    if (ids.GetSize() == 0)
        return CBasicVariable(0);
    CBasicVariable result;
    result.AddItem(static_cast<int>(ids.GetSize()));
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        result.AddItem(static_cast<int>(ids[i]));
    return result;
}

CBasicVariable SelectElement(COrvaBasic*, CBasicVarArray& args, int)
{
    if (Count(args) < 2)
        return Failure();
    CCADLayer* layer = RedliningLayer();
    if (!layer)
        return Failure();
    return CBasicVariable(layer->SelectObject(CPoint2D(args[0].GetNumberValue(), args[1].GetNumberValue()),
                                              kSelectTolerance));
}

// The element's geometry by kind; the unset value for other kinds.
CBasicVariable Coordinates(const CCADElement& element)
{
    // The casts below rely on GetType() naming the element's real class, so a new kind needs a
    // case of its own before its fields can be read.
    CBasicVariable result;
    switch (element.GetType())
    {
    case CAD_CIRCLE:
    {
        const auto& circle = static_cast<const CCADCircle&>(element);
        result.AddItem(circle.m_Center.GetX());
        result.AddItem(circle.m_Center.GetY());
        result.AddItem(circle.m_dRadius);
        break;
    }
    case CAD_RECT:
    {
        const CRect2D& rect = static_cast<const CCADRect&>(element).m_Rect;
        result.AddItem(rect.m_dMinX);
        result.AddItem(rect.m_dMinY);
        result.AddItem(rect.m_dMaxX);
        result.AddItem(rect.m_dMaxY);
        break;
    }
    case CAD_POLYLINE:
    {
        const CPolyline& line = static_cast<const CCADPolyline&>(element).m_Polyline;
        // Points are flattened into x, y pairs, the order in which FillPolyline reads them: the
        // points (1, 2) and (3, 4) give 1, 2, 3, 4.
        for (int i = 0; i < line.GetNumPoints(); ++i)
        {
            result.AddItem(line.GetPoint(i).GetX());
            result.AddItem(line.GetPoint(i).GetY());
        }
        break;
    }
    case CAD_TEXT:
    {
        const auto& text = static_cast<const CCADText&>(element);
        result.AddItem(text.m_Position.GetX());
        result.AddItem(text.m_Position.GetY());
        result.AddItem(text.GetText());
        break;
    }
    default:
        break;
    }
    return result;
}

// Attribute names or values; a text element leads with its note ("Note" and its text).
CBasicVariable Attributes(const CCADElement& element, bool names)
{
    // The note is put first in both modes, so that item i of the names belongs to item i of the
    // values for text elements too.
    CBasicVariable result;
    if (element.GetType() == CAD_TEXT)
        result.AddItem(names ? CString(L"Note") : element.GetText());
    CStringArray list;
    if (names)
        element.GetAttributeNames(list);
    else
        element.GetAttributeList(list);
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        result.AddItem(list[i]);
    return result;
}

CBasicVariable SetAttributes(CCADElement& element, const CBasicVarArray& args)
{
    CBasicVariable names(args[1]);
    CBasicVariable values(args[2]);
    // Compared before anything is written, so lists of different length change no attribute.
    if (names.GetNumItems() != values.GetNumItems())
        return Failure();
    for (int i = 0; i < names.GetNumItems(); ++i)
    {
        names.SetCurIndex(i);
        values.SetCurIndex(i);
        element.SetAttribute(names.GetStringValue(), values.GetStringValue());
    }
    return CBasicVariable(1.0);
}

// Works in two stages. The first switch answers the functions that concern the whole layer and
// rejects unknown selectors; the remaining ones need an element, which is looked up once before
// the second switch.
CBasicVariable ObjectFunction(COrvaBasic*, CBasicVarArray& args, int selector)
{
    CCADLayer* layer = RedliningLayer();
    switch (selector)
    {
    case OBJ_DELETEALL:
        if (!layer)
            return Failure();
        layer->Clear();
        return CBasicVariable(1.0);
    case OBJ_NUMOBJECTS:
        return layer ? CBasicVariable(layer->GetCount()) : Failure();
    case OBJ_GETSEL:
        return layer ? CBasicVariable(layer->GetSelection()) : Failure();
    case OBJ_SETSEL:
        if (Count(args) < 1 || !layer)
            return Failure();
        return CBasicVariable(layer->SetSelection(ArgLong(args, 0)));
    // These selectors work on a single element and go on to the shared argument check and lookup
    // below.
    case OBJ_NAME:
    case OBJ_COORD:
    case OBJ_ATTRIBNAMES:
    case OBJ_ATTRIBVALUES:
    case OBJ_EXTENTS:
    case OBJ_SETATTRIBUTES:
        break;
    default:
        return Failure();
    }
    // Setting attributes takes the id, the names and the values; the other element functions need
    // just the id.
    if (Count(args) < (selector == OBJ_SETATTRIBUTES ? 3u : 1u))
        return Failure();
    CCADElement* element = RedliningElement(args[0]);
    if (!element)
        return Failure();
    switch (selector)
    {
    case OBJ_NAME:
        return CBasicVariable(element->GetName());
    case OBJ_COORD:
        return Coordinates(*element);
    case OBJ_ATTRIBNAMES:
        return Attributes(*element, true);
    case OBJ_ATTRIBVALUES:
        return Attributes(*element, false);
    case OBJ_EXTENTS:
    {
        CRect2D rect;
        element->GetExtents(rect);
        CBasicVariable result;
        result.AddItem(rect.m_dMinX);
        result.AddItem(rect.m_dMinY);
        result.AddItem(rect.m_dMaxX);
        result.AddItem(rect.m_dMaxY);
        return result;
    }
    // Nothing but OBJ_SETATTRIBUTES gets this far without a case, since the first switch lets
    // through only the six element selectors.
    default: // OBJ_SETATTRIBUTES
        return SetAttributes(*element, args);
    }
}

CBasicVariable PropertyFunction(COrvaBasic*, CBasicVarArray& args, int selector)
{
    // The usual call is an id and one value. Colours take three components after the id, and the
    // two getters take the id alone.
    std::size_t needed = 2;
    switch (selector)
    {
    case PROP_FGCOLOR:
    case PROP_BGCOLOR:
        needed = 4;
        break;
    case PROP_GETFONT:
    case PROP_GETTEXT:
        needed = 1;
        break;
    case PROP_WIDTH:
    case PROP_HATCH:
    case PROP_FILL:
    case PROP_SETTEXT:
    case PROP_SETFONT:
    case PROP_FLAGS:
        break;
    default:
        return Failure();
    }
    if (Count(args) < needed)
        return Failure();
    // An id with its upper 16 bits clear names a redlining element; otherwise its low 16 bits
    // name a legend element.
    const std::uint32_t raw = ArgUnsigned(args, 0);
    // The id 3 means redlining element 3, while 65539, which is 0x10003, means legend element 3.
    // The chosen layer is kept because the search entry must be renewed in the same layer at the
    // end.
    CCADLayer* layer = (raw >> 16) == 0 ? RedliningLayer() : LegendLayer();
    const auto id = static_cast<std::uint16_t>(raw & 0xFFFFu);
    CCADElement* element = layer ? layer->GetElement(id) : nullptr;
    if (!element)
        return Failure();
    switch (selector)
    {
    case PROP_WIDTH:
        element->SetLineWidth(args[1].GetNumberValue());
        break;
    case PROP_FGCOLOR:
        element->SetFgColor(ColourFrom(args, 1));
        break;
    case PROP_BGCOLOR:
        element->SetBgColor(ColourFrom(args, 1));
        break;
    case PROP_HATCH:
        // A hatch set here makes any kind of element opaque, including a rectangle, whose creation
        // with a hatch does not.
        element->m_nHatch = ArgLong(args, 1);
        element->SetTransparent(false);
        break;
    case PROP_FILL:
        // The argument says whether to fill, the setter whether to be transparent, hence the
        // inversion: 0 makes the element transparent, any other integer opaque.
        element->SetTransparent(ArgLong(args, 1) == 0);
        break;
    case PROP_SETTEXT:
        element->SetText(args[1].GetStringValue());
        break;
    case PROP_SETFONT:
        element->SetFont(args[1].GetStringValue());
        break;
    case PROP_GETFONT:
        // The getters return at once and skip the renewal of the search entry, as they change
        // nothing.
        return CBasicVariable(element->GetFont());
    case PROP_GETTEXT:
        return CBasicVariable(element->GetText());
    default: // PROP_FLAGS
        // Bits are only added: setting 1 and then 2 leaves both, and passing 0 changes nothing.
        // Flags cannot be cleared this way.
        element->m_dwFlags |= ArgUnsigned(args, 1);
        break;
    }
    // A new text or width can change what the element covers.
    Reindex(layer, id);
    return CBasicVariable(1.0);
}

// Binds each script name to a handler and the selector it is to receive. The selector must come
// from the family that the handler understands; the handlers listed with 0 ignore theirs.
const SScriptFunction kRedliningFunctions[] = {
    {L"orva_cadrectangle", CreateElement, CREATE_RECTANGLE},
    {L"orva_cadcircle", CreateElement, CREATE_CIRCLE},
    {L"orva_cadpolyline", CreateElement, CREATE_POLYLINE},
    {L"orva_cadtext", CreateElement, CREATE_TEXT},
    {L"orva_cadtextscaled", CreateElement, CREATE_TEXTSCALED},
    {L"orva_cadsetcolor", SetColor, 0},
    {L"orva_cadmove", MoveElement, 0},
    {L"orva_caddelete", DeleteElement, 0},
    {L"orva_caddeleteall", ObjectFunction, OBJ_DELETEALL},
    {L"orva_cadnumobjects", ObjectFunction, OBJ_NUMOBJECTS},
    {L"orva_cadobjectname", ObjectFunction, OBJ_NAME},
    {L"orva_cadcoord", ObjectFunction, OBJ_COORD},
    {L"orva_cadsetsel", ObjectFunction, OBJ_SETSEL},
    {L"orva_cadgetsel", ObjectFunction, OBJ_GETSEL},
    {L"orva_cadgetattribnames", ObjectFunction, OBJ_ATTRIBNAMES},
    {L"orva_cadgetattribvalues", ObjectFunction, OBJ_ATTRIBVALUES},
    {L"orva_cadgetextents", ObjectFunction, OBJ_EXTENTS},
    {L"orva_cadsetattributes", ObjectFunction, OBJ_SETATTRIBUTES},
    {L"orva_cadfind", FindElements, 0},
    {L"orva_cadselect", SelectElement, 0},
    {L"orva_cadsetwidth", PropertyFunction, PROP_WIDTH},
    {L"orva_cadsetfgcolor", PropertyFunction, PROP_FGCOLOR},
    {L"orva_cadsetbgcolor", PropertyFunction, PROP_BGCOLOR},
    {L"orva_cadsethatch", PropertyFunction, PROP_HATCH},
    {L"orva_cadsetfill", PropertyFunction, PROP_FILL},
    {L"orva_cadsettext", PropertyFunction, PROP_SETTEXT},
    {L"orva_cadsetfont", PropertyFunction, PROP_SETFONT},
    {L"orva_cadgetfont", PropertyFunction, PROP_GETFONT},
    {L"orva_cadgettext", PropertyFunction, PROP_GETTEXT},
    {L"orva_cadsetflags", PropertyFunction, PROP_FLAGS},
};
} // namespace

CCADLayer* CScriptRedliningLayers::GetLegendLayer()
{
    return m_Stack.GetLegendLayer();
}

// Keeps the pointer without taking ownership, so the object must stay alive until another pointer
// or null is set. Null switches the script functions to returning Failure().
void SetScriptRedlining(IScriptRedlining* redlining)
{
    g_pRedlining = redlining;
}

IScriptRedlining* GetScriptRedlining()
{
    return g_pRedlining;
}

// Hands out a pointer to the static table, which stays valid for the whole run; the count is
// derived from the array, so a new entry needs no change here.
SScriptFunctionFamily GetRedliningScriptFunctions()
{
    return {kRedliningFunctions, sizeof kRedliningFunctions / sizeof kRedliningFunctions[0]};
}
