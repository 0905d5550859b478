// Helpers shared by the shapefile set's reading, writing and editing: the byte orders of the
// format, the record layouts of the shape types, file names, and the user messages.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "shape/CShapeCoordRecord.h"

#include <bit>
#include <cstring>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "records are copied to and from points and values as little-endian bytes");

namespace ShapeUtil
{
constexpr UINT kHeaderSize = 100;
constexpr DWORD kFileCode = 9994;
constexpr DWORD kVersion = 1000;

inline DWORD GetBE32(const BYTE* p)
{
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
           (static_cast<DWORD>(p[2]) << 8) | static_cast<DWORD>(p[3]);
}
inline DWORD GetLE32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}
inline double GetDouble(const BYTE* p)
{
    double v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void PutBE32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}
inline void PutLE32(BYTE* p, DWORD v)
{
    std::memcpy(p, &v, 4);
}
inline void PutDouble(BYTE* p, double v)
{
    std::memcpy(p, &v, 8);
}
inline void AppendLE32(std::vector<BYTE>& out, DWORD v)
{
    const size_t at = out.size();
    out.resize(at + 4);
    PutLE32(out.data() + at, v);
}
inline void AppendDouble(std::vector<BYTE>& out, double v)
{
    const size_t at = out.size();
    out.resize(at + 8);
    PutDouble(out.data() + at, v);
}

// How the content of a record of a shape type is laid out.
enum class Layout
{
    None,
    Point,      // 1, 11, 21
    MultiPoint, // 8, 18, 28
    Parts       // 3, 5, 13, 15, 23, 25
};

inline Layout LayoutOf(std::int32_t type)
{
    switch (type)
    {
    case SHAPE_POINT:
    case SHAPE_POINTZ:
    case SHAPE_POINTM:
        return Layout::Point;
    case SHAPE_MULTIPOINT:
    case SHAPE_MULTIPOINTZ:
    case SHAPE_MULTIPOINTM:
        return Layout::MultiPoint;
    case SHAPE_POLYLINE:
    case SHAPE_POLYGON:
    case SHAPE_POLYLINEZ:
    case SHAPE_POLYGONZ:
    case SHAPE_POLYLINEM:
    case SHAPE_POLYGONM:
        return Layout::Parts;
    default:
        return Layout::None;
    }
}

inline bool HasZ(std::int32_t type)
{
    return type == SHAPE_POINTZ || type == SHAPE_POLYLINEZ || type == SHAPE_POLYGONZ ||
           type == SHAPE_MULTIPOINTZ;
}
inline bool HasOnlyM(std::int32_t type)
{
    return type == SHAPE_POINTM || type == SHAPE_POLYLINEM || type == SHAPE_POLYGONM ||
           type == SHAPE_MULTIPOINTM;
}

// The plain type of a layout family: 1, 3, 5 or 8.
inline ShapefileFeatureType PlainType(std::int32_t type)
{
    switch (type)
    {
    case SHAPE_POINT:
    case SHAPE_POINTZ:
    case SHAPE_POINTM:
        return SHAPE_POINT;
    case SHAPE_POLYLINE:
    case SHAPE_POLYLINEZ:
    case SHAPE_POLYLINEM:
        return SHAPE_POLYLINE;
    case SHAPE_POLYGON:
    case SHAPE_POLYGONZ:
    case SHAPE_POLYGONM:
        return SHAPE_POLYGON;
    case SHAPE_MULTIPOINT:
    case SHAPE_MULTIPOINTZ:
    case SHAPE_MULTIPOINTM:
        return SHAPE_MULTIPOINT;
    default:
        return SHAPE_NULL;
    }
}

// The base of a set's file names: the path up to and including the dot of the file name's
// extension, or the path and a dot when the name has none. The three files are the base
// followed by "SHP", "SHX" and "DBF".
CString ShapeBasePath(const CString& strPath);
// True when the file exists and may be written.
bool IsWritableFile(const CString& strPath);
// Shows a message in the platform's plain message box with an OK button.
void ShapeMessageBox(LPCTSTR text);
} // namespace ShapeUtil
