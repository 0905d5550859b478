// Script functions on the open project: queries (counts, ids, names, kinds, attribute values,
// points, log times, quality values, the selection, the nearest logged point, way point or
// basemap vertex), opening another project, the edits (move or delete a point, delete a
// feature, an offset line) and the links between features.
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "core/Time.h"
#include "geometry/CPolyline.h"
#include "project/CFeatureChange.h"
#include "project/COrvaFieldDoc.h"
#include "project/CPointTagStore.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"

#include <cmath>
#include <limits>

using namespace scriptvalues;

namespace
{
// Asked for afresh on each call and not kept, so a function that runs after another project was
// opened works on the new document; null when no project is open.
COrvaFieldDoc* Doc()
{
    return ScriptApplication().GetActiveDoc();
}

// The active document when the call has at least `needed` arguments; null otherwise.
COrvaFieldDoc* DocFor(const CBasicVarArray& args, std::size_t needed)
{
    // The count is compared first, so a call with too few arguments ends without asking the
    // application for anything. Null stands for both cases, and the callers turn either one into
    // Failure().
    return args.size() < needed ? nullptr : Doc();
}

// The point at a 0-based index of the feature's list, or null; found through the list's index
// of positions, so a script that reads every point of a long line does not walk it each time.
CUdfPointRecord* PointAt(const CUdfFeatureRecord* feature, long index)
{
    // A null feature is accepted so that a caller can pass the result of a failed feature lookup
    // straight in. Both ends of the range are checked before FindIndex: with 3 points, indexes 0
    // to 2 pass, while 3 and -1 give null.
    if (!feature || index < 0 || index >= static_cast<long>(feature->m_Points.GetCount()))
        return nullptr;
    POSITION pos = feature->m_Points.FindIndex(static_cast<INT_PTR>(index));
    return pos ? feature->m_Points.GetAt(pos) : nullptr;
}

// Looks up the feature whose id stands in argument i; callers must handle a null result. `doc`
// must not be null and argument i must exist, so callers check both beforehand, mostly through
// DocFor.
CUdfFeatureRecord* FeatureArg(COrvaFieldDoc* doc, const CBasicVarArray& args, std::size_t i)
{
    return doc->FindFeature(CFeatureId(ArgUnsigned(args, i)));
}

CBasicVariable NumPoints(COrvaBasic*, CBasicVarArray&, int)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc)
        return Failure();
    return CBasicVariable(static_cast<int>(doc->GetPointCount()));
}

// The open reports what the open did: a file that was found but did not open is a failure, not
// the point count of the project that stayed open.
CBasicVariable OpenProject(COrvaBasic* basic, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    // The service answers -1 for a file that does not exist and 0 for one that did not open; both
    // end in the same failure, so a script cannot tell them apart.
    if (ScriptApplication().OpenProjectByName(args[0].GetStringValue()) != 1)
        return Failure();
    // The arguments are passed on only to fit the signature. NumPoints asks for the document again
    // and so counts the points of the project just opened.
    return NumPoints(basic, args, 0);
}

// The id of the project's newest feature (selector 0) or point (1), taken from the feature or
// point itself: the highest id the project holds, 0 when it holds none. The id below the next
// free one may be a deleted feature's or point's.
CBasicVariable LastNumber(COrvaBasic*, CBasicVarArray&, int selector)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc)
        return Failure();
    std::uint32_t last = 0;
    // The map is ordered by id, so its last key is the highest: features 3, 7 and 12 give 12. The
    // test for an empty map must come first, because rbegin() has nothing to refer to there.
    if (selector == 0)
        last = doc->m_Features.empty() ? 0 : doc->m_Features.rbegin()->first.Value();
    else
        last = doc->GetHighestPointId().Value();
    return CBasicVariable(static_cast<int>(last));
}

CBasicVariable IsFeature(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 1);
    if (!doc)
        return Failure();
    // An unknown id is an ordinary answer here, false; Failure() is kept for a missing argument or
    // no open project.
    return CBasicVariable(FeatureArg(doc, args, 0) != nullptr);
}

// The next id in use after the given one and below the next free id, wrapping around once; a
// search in the ordered map of features, so its cost does not grow with the gaps between ids.
CBasicVariable NextValidFeature(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 1);
    if (!doc)
        return Failure();
    const CFeatureId next = doc->GetNextFeatureId();
    const auto& features = doc->m_Features;
    // Gives the first id strictly above `from`, or -1 when there is none below the next free id.
    // It works in 64 bits so that -1 cannot be mistaken for an id, and a start that is negative or
    // at the top of the 32-bit range is dealt with before the cast to an unsigned id.
    auto firstAfter = [&](std::int64_t from) -> std::int64_t
    {
        auto it = from < 0 ? features.begin()
                           : (from >= 0xFFFFFFFFLL
                                  ? features.end()
                                  : features.upper_bound(CFeatureId(static_cast<std::uint32_t>(from))));
        if (it != features.end() && it->first < next)
            return it->first.Value();
        return -1;
    };
    // With features 2, 5 and 9 and next free id 10, a start of 5 gives 9; a start of 9 finds
    // nothing above it, so the second search, from 0, gives 2. In a project whose one feature is
    // 4, a start of 4 gives 4 again, so a script that loops over the features needs its own end
    // test.
    std::int64_t id = firstAfter(ArgLong(args, 0));
    if (id < 0)
        id = firstAfter(0);
    if (id < 0)
        return Failure();
    return CBasicVariable(static_cast<int>(id));
}

CBasicVariable FeatureTypeList(COrvaBasic*, CBasicVarArray&, int)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc)
        return Failure();
    std::vector<CString> names;
    doc->GetFeatureNames(names);
    // When the document supplies no names, the result goes back without items, which is not a
    // failure.
    CBasicVariable result;
    for (const CString& name : names)
        result.AddItem(name);
    return result;
}

CBasicVariable FeatureTypeAttributeList(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 1);
    if (!doc)
        return Failure();
    const CString name = args[0].GetStringValue();
    // An empty name is refused before the lookup. A name for which the document supplies no
    // attributes gives a result without items instead.
    if (name.IsEmpty())
        return Failure();
    std::vector<CString> names;
    doc->GetAttributeNames(name, names);
    CBasicVariable result;
    for (const CString& n : names)
        result.AddItem(n);
    return result;
}

// Selector 0: the attribute values; 1: the attribute names.
CBasicVariable FeatureAttributes(COrvaBasic*, CBasicVarArray& args, int selector)
{
    COrvaFieldDoc* doc = DocFor(args, 1);
    if (!doc)
        return Failure();
    const CUdfFeatureRecord* feature = FeatureArg(doc, args, 0);
    if (!feature)
        return Failure();
    CBasicVariable result;
    // GetNext returns the current element and moves p on in the same step, so the `continue` below
    // cannot stall the loop; p is null after the last element.
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
    {
        const CUdfAttributeRecord* value = feature->m_Attributes.GetNext(p);
        if (selector == 1)
        {
            result.AddItem(value->m_strName);
            continue;
        }
        // Text, menu and date values go out as text and numbers as numbers, so a script receives
        // mixed types. Another kind adds no item, so a value's place in this list need not be the
        // place of its name in the list of selector 1.
        switch (value->m_nValueKind)
        {
        case UDF_VALUE_TEXT:
        case UDF_VALUE_MENU:
        case UDF_VALUE_DATE:
            result.AddItem(value->GetValueText());
            break;
        case UDF_VALUE_NUMBER:
            result.AddItem(value->m_dValue);
            break;
        default:
            break;
        }
    }
    return result;
}

CBasicVariable FeaturePosition(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 2);
    if (!doc)
        return Failure();
    const CUdfFeatureRecord* feature = FeatureArg(doc, args, 0);
    if (!feature)
        return Failure();
    // An unknown feature has already ended in Failure(), so Unset() here means only that the index
    // lies outside the list.
    const CUdfPointRecord* point = PointAt(feature, ArgLong(args, 1));
    if (!point)
        return Unset();
    CBasicVariable result;
    result.AddItem(point->m_dLatitude);
    result.AddItem(point->m_dLongitude);
    result.AddItem(point->m_dHeight);
    return result;
}

CBasicVariable PointInfo(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 2);
    if (!doc)
        return Failure();
    // Feature and index share one test, because PointAt passes a null feature through. An unknown
    // feature therefore gives Unset() here, not Failure() as in FeaturePosition.
    const CUdfPointRecord* point = PointAt(FeatureArg(doc, args, 0), ArgLong(args, 1));
    if (!point)
        return Unset();
    CBasicVariable result;
    result.AddItem(point->m_strName);
    result.AddItem(point->m_nQuality);
    result.AddItem(point->m_dStdDev);
    // The answer has 3 items, or 7 when the point has a quality record that one of the two readers
    // accepts; GetKind11 is tried only after GetKind9 has refused. `extra` is filled for the call
    // but not handed on. A script has to look at the number of items before it reads the last
    // four.
    if (const CPointTag* quality = doc->m_PointQuality.Find(point->m_nPointId))
    {
        CPointId stored; // the point id the record repeats
        float v[4] = {};
        int extra = 0;
        if (quality->GetKind9(stored, v[0], v[1], v[2], v[3]) ||
            quality->GetKind11(stored, v[0], v[1], v[2], v[3], extra))
            for (float f : v)
                result.AddItem(static_cast<double>(f));
    }
    return result;
}

CBasicVariable PointLogTime(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 3);
    if (!doc)
        return Failure();
    const CUdfPointRecord* point = PointAt(FeatureArg(doc, args, 0), ArgLong(args, 1));
    if (!point)
        return Unset();
    struct tm t = {};
    // The time is broken down in the device's local time zone, not in UTC; a time that cannot be
    // converted gives Unset().
    if (!CTime(static_cast<std::time_t>(point->m_tTime)).GetLocalTm(&t))
        return Unset();
    CBasicVariable result;
    // struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 go out as
    // 2024 and 1. The other fields need no shift.
    result.AddItem(t.tm_year + 1900);
    result.AddItem(t.tm_mon + 1);
    result.AddItem(t.tm_mday);
    result.AddItem(t.tm_hour);
    result.AddItem(t.tm_min);
    result.AddItem(t.tm_sec);
    return result;
}

// Selectors 0 to 5: name, kind text, attribute count, point count, area, length.
CBasicVariable FeatureProperty(COrvaBasic*, CBasicVarArray& args, int selector)
{
    COrvaFieldDoc* doc = DocFor(args, 1);
    if (!doc)
        return Failure();
    const CUdfFeatureRecord* feature = FeatureArg(doc, args, 0);
    if (!feature)
        return Unset();
    // The selector comes from the rows of kQueryFunctions, so a new property needs both a case
    // here and a row there; a selector without a case ends in Unset().
    switch (selector)
    {
    case 0:
        return CBasicVariable(feature->m_strName);
    case 1:
        return CBasicVariable(feature->GetKindName());
    case 2:
        return CBasicVariable(static_cast<int>(feature->m_Attributes.GetCount()));
    case 3:
        return CBasicVariable(static_cast<int>(feature->m_Points.GetCount()));
    case 4:
        return CBasicVariable(feature->GetArea());
    case 5:
        return CBasicVariable(feature->GetLength(false));
    default:
        return Unset();
    }
}

CBasicVariable SelectedFeature(COrvaBasic*, CBasicVarArray&, int)
{
    if (!Doc())
        return Failure();
    IScriptMapView* map = ScriptApplication().GetMapControl(ScriptMapControl::Active);
    if (!map)
        return Failure();
    // The map control reports -1 when nothing fitting is selected, so a negative number is no id
    // and must not reach the script as one.
    const long id = map->GetSelectedFeatureId();
    if (id < 0)
        return Failure();
    return CBasicVariable(static_cast<int>(id));
}

// Selector 0: nearest logged position; 1: nearest way point; 2: nearest vertex of the active
// basemap layer.
CBasicVariable FindPoint(COrvaBasic*, CBasicVarArray& args, int selector)
{
    // Failure() stands for a call that cannot be carried out: too few arguments, no project or no
    // active view. From the map control on, every dead end answers the single number 0, while a
    // hit is a list whose first item is 1.
    if (args.size() < 3)
        return Failure();
    if (!Doc())
        return Failure();
    IScriptApplication& app = ScriptApplication();
    if (!app.HasActiveView())
        return Failure();
    IScriptMapView* map = app.GetMapControl(ScriptMapControl::ActiveView);
    if (!map)
        return CBasicVariable(0);
    const double x = ArgNumber(args, 0);
    const double y = ArgNumber(args, 1);
    const double radius = ArgNumber(args, 2);
    CBasicVariable result;
    if (selector == 0 || selector == 1)
    {
        SScriptFoundPosition found;
        // Exactly one of the two admit flags is true, so a search for logged points cannot return
        // a way point, nor the other way round.
        if (!map->FindNearestLogged(x, y, radius, selector == 0, selector == 1, found))
            return CBasicVariable(0);
        result.AddItem(1.0);
        result.AddItem(found.strName);
        result.AddItem(found.dX);
        result.AddItem(found.dY);
        result.AddItem(found.dZ);
        result.AddItem(found.strKindText);
        return result;
    }
    if (selector != 2)
        return CBasicVariable(0);
    IScriptBasemapLayer* layer = app.GetActiveBasemapLayer();
    if (!layer)
        return CBasicVariable(0);
    const std::vector<SScriptBasemapHit> hits = layer->FindElementsNearPoint(x, y, radius);
    if (hits.empty())
        return CBasicVariable(0);
    const SScriptBasemapHit* best = nullptr;
    double bestDistance = std::numeric_limits<double>::max();
    for (const SScriptBasemapHit& hit : hits)
    {
        // The layer lists its hits in its own order, so the nearest vertex has to be picked here
        // by straight distance in map units. From (0, 0), hits at (3, 4) and (1, 1) give 5 and
        // about 1.41, and the second wins. On a tie the earlier hit stays, because the comparison
        // is strict.
        const double d = std::hypot(hit.dX - x, hit.dY - y);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = &hit;
        }
    }
    // A distance that is not a number is never smaller than another, so `best` can still be null
    // although there were hits.
    if (!best)
        return CBasicVariable(0);
    std::vector<std::pair<CString, CString>> pairs;
    // Read before the first item is added, so a failed read answers plain 0 and not a half-filled
    // list.
    if (!layer->LoadAttributes(best->nElement, pairs))
        return CBasicVariable(0);
    CString path = layer->GetFullPath();
    // ReverseFind gives -1 when the path has no backslash, and Mid(0) then keeps it whole. For
    // D:\maps\roads.shp the slash is at 7, and Mid(8) leaves roads.shp.
    const int slash = path.ReverseFind(L'\\');
    CString where;
    where.Format(L"file:%s,feature:%i,point:%i", static_cast<LPCTSTR>(path.Mid(slash + 1)), best->nElement,
                 best->nVertex);
    result.AddItem(1.0);
    result.AddItem(where);
    result.AddItem(best->dX);
    result.AddItem(best->dY);
    // The hit has no height; 0 fills the place that z takes in the answer for logged points. Field
    // names and values follow in turn from item 5 on, so a vertex of an element with two fields
    // gives 9 items.
    result.AddItem(0);
    for (const auto& [name, value] : pairs)
    {
        result.AddItem(name);
        result.AddItem(value);
    }
    return result;
}

// Editing.

CBasicVariable PointMove(COrvaBasic*, CBasicVarArray& args, int)
{
    // The arguments are, in order, feature id, 0-based point index, latitude, longitude and
    // height.
    if (args.size() < 5)
        return Failure();
    const std::uint32_t id = ArgUnsigned(args, 0);
    const long index = ArgLong(args, 1);
    const double lat = ArgNumber(args, 2);
    const double lon = ArgNumber(args, 3);
    const double height = ArgNumber(args, 4);
    COrvaFieldDoc* doc = Doc();
    if (!doc)
        return Failure();
    CUdfFeatureRecord* feature = doc->FindFeature(CFeatureId(id));
    if (!feature)
        return Failure();
    // An index that names no point, or a point that could not be moved, is the script's failure.
    CUdfPointRecord* point = PointAt(feature, index);
    // The null test must stay on the left, so that the relocation is asked only for a point that
    // was found.
    if (!point || !ScriptApplication().RelocatePoint(point, lat, lon, height, 0, 0, 0))
        return Failure();
    return CBasicVariable(1.0);
}

// Selector 0: delete the feature; 1: delete one of its points.
CBasicVariable DeleteData(COrvaBasic*, CBasicVarArray& args, int selector)
{
    // Deleting a point takes the feature id and the point index, deleting a feature the id alone.
    // The index is read further down without another check, so the count has to be settled here.
    if (args.size() < (selector == 1 ? 2u : 1u))
        return Failure();
    COrvaFieldDoc* doc = Doc();
    if (!doc)
        return Failure();
    CUdfFeatureRecord* feature = FeatureArg(doc, args, 0);
    if (!feature)
        return Failure();
    // An index that names no point, or a deletion the file could not take (said by the file), is
    // the script's failure.
    bool deleted = false;
    // `deleted` stays false when the index finds no point, which leads to the same failure as a
    // refused deletion. Neither record is touched again after the call that deletes it.
    if (selector == 0)
        deleted = doc->DeleteFeature(feature) != FALSE;
    else if (CUdfPointRecord* point = PointAt(feature, ArgLong(args, 1)))
        deleted = doc->DeletePoint(point) != FALSE;
    return deleted ? CBasicVariable(1.0) : Failure();
}

CBasicVariable LineOffset(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = DocFor(args, 2);
    if (!doc)
        return Failure();
    const CUdfFeatureRecord* feature = FeatureArg(doc, args, 0);
    if (!feature)
        return Failure();
    // The offset is worked out on a polyline built from the feature; the feature itself is only
    // read, and the new line goes back to the script without being added to the project.
    CPolyline line;
    if (!doc->GetFeaturePolyline(feature, line))
        return Failure();
    CPolyline offset;
    line.LineOffset(ArgNumber(args, 1), offset, 0.017453292519943295);
    // The coordinates go out as one flat list, x and y in turn: vertex i is at items 2i and 2i +
    // 1, so 3 vertices make 6 items.
    CBasicVariable result;
    for (int i = 0; i < offset.GetNumPoints(); ++i)
    {
        result.AddItem(offset.GetPointX(i));
        result.AddItem(offset.GetPointY(i));
    }
    return result;
}

// Feature links.

CFeatureChange LinkArgs(const CBasicVarArray& args)
{
    CFeatureChange link;
    link.m_nFirstId = CFeatureId(ArgUnsigned(args, 0));
    link.m_nFirstValue = CPointId(ArgUnsigned(args, 1));
    link.m_nSecondId = CFeatureId(ArgUnsigned(args, 2));
    link.m_nSecondValue = CPointId(ArgUnsigned(args, 3));
    return link;
}

// Adds exactly six items per link, in a fixed order: first id, first value, second id, second
// value, flags, value. FeatureLinks and WalkLinks share it, so a change of order or number changes
// what scripts receive from both.
void AddLinkWords(CBasicVariable& result, const CFeatureChange& link)
{
    for (std::uint32_t word : {link.m_nFirstId.Value(), link.m_nFirstValue.Value(), link.m_nSecondId.Value(),
                               link.m_nSecondValue.Value(), link.m_nFlags, link.m_nValue})
        result.AddItem(static_cast<int>(word));
}

CBasicVariable LinkFeatures(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc || args.size() < 4)
        return Failure();
    // A link whose record could not be written (the file says so) is not made.
    if (!doc->AddFeatureChange(LinkArgs(args)))
        return Failure();
    return CBasicVariable(1.0);
}

CBasicVariable FeatureLinks(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc || args.empty())
        return Failure();
    const CFeatureChangeArray* links = doc->FindFeatureChanges(CFeatureId(ArgUnsigned(args, 0)));
    if (!links)
        return Failure();
    CBasicVariable result;
    // The count comes first so that a script can step through the flat list: link k, counted from
    // 0, starts at item 1 + 6k, and two links make 13 items.
    result.AddItem(static_cast<int>(links->size()));
    for (const CFeatureChange* link : *links)
        AddLinkWords(result, *link);
    return result;
}

// Selector 0: first link; 1: next link; 2: number of links.
CBasicVariable WalkLinks(COrvaBasic*, CBasicVarArray&, int selector)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc)
        return Failure();
    if (selector == 2)
        return CBasicVariable(static_cast<int>(doc->m_FeatureChanges.size()));
    // The calls take no position, so the place in the walk is kept on the document's side and not
    // in the script. A script asks for the first link before the next ones, and Unset() marks the
    // end.
    const CFeatureChange* link = selector == 0 ? doc->GetFirstFeatureChange() : doc->GetNextFeatureChange();
    if (!link)
        return Unset();
    CBasicVariable result;
    AddLinkWords(result, *link);
    return result;
}

CBasicVariable BreakLink(COrvaBasic*, CBasicVarArray& args, int)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc || args.size() < 4)
        return Failure();
    const CFeatureChange wanted = LinkArgs(args);
    // The search covers only the links the document files under the first feature id; the loop
    // then compares all four ids. Flags and value are left out of the comparison, since a script
    // does not pass them.
    const CFeatureChangeArray* links = doc->FindFeatureChanges(wanted.m_nFirstId);
    if (!links)
        return Failure();
    for (const CFeatureChange* link : *links)
        if (link->m_nFirstId == wanted.m_nFirstId && link->m_nSecondId == wanted.m_nSecondId &&
            link->m_nFirstValue == wanted.m_nFirstValue && link->m_nSecondValue == wanted.m_nSecondValue)
        {
            // The copy keeps the removal from working on a reference into the very list it
            // changes. Returning at once matters too: the loop must not go on over that list after
            // a removal, and so one call breaks at most one link.
            const CFeatureChange copy = *link;
            return doc->RemoveFeatureChange(copy) ? CBasicVariable(1.0) : Failure();
        }
    return Failure();
}

// Each row ties a script name to a function and the selector it is called with, so one function
// can serve several names. The selector must fit the cases of that function: FeatureProperty takes
// 0 to 5, FindPoint 0 to 2.
const SScriptFunction kQueryFunctions[] = {
    {L"orva_udf_openproject", OpenProject, 0},
    {L"orva_udf_getnumpoints", NumPoints, 0},
    {L"orva_udf_getlastfeaturenumber", LastNumber, 0},
    {L"orva_udf_getlastpointnumber", LastNumber, 1},
    {L"orva_udf_isfeature", IsFeature, 0},
    {L"orva_udf_getnextvalidfeature", NextValidFeature, 0},
    {L"orva_udf_getfeaturename", FeatureProperty, 0},
    {L"orva_udf_getfeaturetype", FeatureProperty, 1},
    {L"orva_udf_getfeaturenumpoints", FeatureProperty, 3},
    {L"orva_udf_getfeaturenumattributes", FeatureProperty, 2},
    {L"orva_udf_getfeaturearea", FeatureProperty, 4},
    {L"orva_udf_getfeaturelength", FeatureProperty, 5},
    {L"orva_udf_getfeatureattributes", FeatureAttributes, 0},
    {L"orva_udf_getfeaturefields", FeatureAttributes, 1},
    {L"orva_udf_getfeatureposition", FeaturePosition, 0},
    {L"orva_udf_getpointinfo", PointInfo, 0},
    {L"orva_udf_getpointlogtime", PointLogTime, 0},
    {L"orva_udf_findpoint", FindPoint, 0},
    {L"orva_udf_findwaypoint", FindPoint, 1},
    {L"orva_udf_findbasemappoint", FindPoint, 2},
    {L"orva_udf_getselectedfeature", SelectedFeature, 0},
    {L"orva_udf_getfeaturetypelist", FeatureTypeList, 0},
    {L"orva_udf_getfeaturetypeattributelist", FeatureTypeAttributeList, 0},
};

// DeleteData serves two names, and its selector alone decides between one point (1) and the whole
// feature (0); swapping them would delete a feature where a point was meant.
const SScriptFunction kEditFunctions[] = {
    {L"orva_udf_pointmove", PointMove, 0},
    {L"orva_udf_pointdelete", DeleteData, 1},
    {L"orva_udf_featuredelete", DeleteData, 0},
    {L"orva_udf_lineoffset", LineOffset, 0},
};

const SScriptFunction kLinkFunctions[] = {
    {L"orva_linkfeatures", LinkFeatures, 0}, {L"orva_getfeaturelinks", FeatureLinks, 0},
    {L"orva_getfirstlink", WalkLinks, 0},    {L"orva_getnextlink", WalkLinks, 1},
    {L"orva_getnumlinks", WalkLinks, 2},     {L"orva_breaklink", BreakLink, 0},
};
} // namespace

SScriptFunctionFamily GetProjectQueryScriptFunctions()
{
    // The table has static lifetime, so the pointer stays valid after the return. std::size takes
    // the count from the array, so a new row needs no change here.
    return {kQueryFunctions, std::size(kQueryFunctions)};
}

SScriptFunctionFamily GetProjectEditScriptFunctions()
{
    return {kEditFunctions, std::size(kEditFunctions)};
}

SScriptFunctionFamily GetFeatureLinkScriptFunctions()
{
    return {kLinkFunctions, std::size(kLinkFunctions)};
}
