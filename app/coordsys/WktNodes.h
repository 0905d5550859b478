// The node classes of the well-known-text tree, one per element kind, plus the number and text
// items. Member pointers name children for direct access and never own them: every node is owned
// through its parent's m_children. The four classes with a list own the list object only.
#pragma once

#include "coordsys/CWktBase.h"

#include <initializer_list>

class CWktNum;
class CWktText;
class CWktAuthority;
class CWktAxis;
class CWktUnit;

// One place of a grammar, for Validate.
struct WktPlace
{
    // Decides what happens when the next child does not fit the place: Required makes the whole
    // check fail, Optional passes the child on to the next place, and Repeated ends its run, which
    // may be empty.
    enum Mode
    {
        Required,
        Optional,
        Repeated
    };
    // Either one concrete kind or a group such as WKT_ANY_MT; WktKindMatches resolves both.
    int kind;
    Mode mode;
    const CWktBase* member; // the member that receives the place (null for repeated places)
    const CPtrList* list;   // the class list of a repeated place, if any
};

// Checks the children against the places in order, and their count against [minCount, maxCount].
bool WktValidatePlaces(const CWktBase& node, int kind, std::initializer_list<WktPlace> places, int minCount,
                       int maxCount);

// A leaf of the tree holding one number. Both constructors set the kind, so a node built in code
// passes Validate without having been parsed.
class CWktNum : public CWktBase
{
public:
    CWktNum() { m_nType = WKT_NUMBER; }
    explicit CWktNum(double value) : m_dValue(value) { m_nType = WKT_NUMBER; }
    int Parse(CTokenizer& tokenizer) override;
    bool Write(CTextFile& file) override;
    CString GetClassName() const override { return L"CWktNum"; }
    bool Validate() const override;
    // Changed by Parse only after a successful read.
    double m_dValue = 0.0;
};

// The number as the writer puts it: "%.20f" with at most 17 significant digits (zeros after
// them), trailing zeros removed and one put back when any were removed.
CString WktFormatNumber(double value);

// A leaf holding one quoted string; names and authority codes are nodes of this class.
class CWktText : public CWktBase
{
public:
    CWktText() { m_nType = WKT_TEXT; }
    explicit CWktText(const CString& value) : m_strValue(value) { m_nType = WKT_TEXT; }
    int Parse(CTokenizer& tokenizer) override;
    bool Write(CTextFile& file) override;
    CString GetClassName() const override { return L"CWktText"; }
    bool Validate() const override;
    // The text without its surrounding quotes: Parse strips them and Write adds them.
    CString m_strValue;
};

// Declares what the bracketed elements have in common. Write hands the kind to the base class, and
// GetClassName turns the class token into a wide string, which some parse errors quote. Parse and
// Validate are only declared, so each user must define both. The macro leaves the access level at
// public, so the members written after it are public too.
#define ORVA_WKT_NODE(cls, kind)                                                                             \
public:                                                                                                      \
    int Parse(CTokenizer& tokenizer) override;                                                               \
    bool Write(CTextFile& file) override                                                                     \
    {                                                                                                        \
        return CWktBase::Write(kind, file);                                                                  \
    }                                                                                                        \
    CString GetClassName() const override                                                                    \
    {                                                                                                        \
        return L## #cls;                                                                                     \
    }                                                                                                        \
    bool Validate() const override;

// Closes many of the other elements as an optional last child, and has two texts of its own.
class CWktAuthority : public CWktBase
{
    ORVA_WKT_NODE(CWktAuthority, WKT_AUTHORITY)
    CWktAuthority() { m_nType = WKT_AUTHORITY; }
    CWktText* m_pName = nullptr;
    CWktText* m_pCode = nullptr;
};

// Written out without the macro because its Write differs: the direction is a value of this class
// and not a child node.
class CWktAxis : public CWktBase
{
public:
    CWktAxis() { m_nType = WKT_AXIS; }
    int Parse(CTokenizer& tokenizer) override;
    bool Write(CTextFile& file) override;
    CString GetClassName() const override { return L"CWktAxis"; }
    bool Validate() const override;
    CWktText* m_pName = nullptr;
    int32_t m_eDirection = 7; // 0 NORTH, 1 SOUTH, 2 EAST, 3 WEST, 4 UP, 5 DOWN, 6 OTHER, 7 not set
};

class CWktUnit : public CWktBase
{
    ORVA_WKT_NODE(CWktUnit, WKT_UNIT)
    CWktUnit() { m_nType = WKT_UNIT; }
    // Takes the factor as a plain number and leaves m_pAuthority null.
    CWktUnit(const CString& name, double factor);
    CWktText* m_pName = nullptr;
    CWktNum* m_pFactor = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktSpheroid : public CWktBase
{
    ORVA_WKT_NODE(CWktSpheroid, WKT_SPHEROID)
    CWktSpheroid() { m_nType = WKT_SPHEROID; }
    // Takes over authority when one is given; the other values are wrapped in new item nodes.
    CWktSpheroid(const CString& name, double semiMajorAxis, double inverseFlattening,
                 CWktAuthority* authority = nullptr);
    CWktText* m_pName = nullptr;
    CWktNum* m_pSemiMajorAxis = nullptr;
    CWktNum* m_pInverseFlattening = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktPrimeMeridian : public CWktBase
{
    ORVA_WKT_NODE(CWktPrimeMeridian, WKT_PRIMEM)
    CWktPrimeMeridian() { m_nType = WKT_PRIMEM; }
    CWktPrimeMeridian(const CString& name, double longitude, CWktAuthority* authority = nullptr);
    CWktText* m_pName = nullptr;
    CWktNum* m_pLongitude = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktWgs84 : public CWktBase
{
    ORVA_WKT_NODE(CWktWgs84, WKT_TOWGS84)
    CWktWgs84() { m_nType = WKT_TOWGS84; }
    // In the order of the text, and null until parsed. There is no constructor taking values, so
    // code that builds this node must fill the slots and adopt the numbers in the same order.
    CWktNum* m_pValues[7] = {};
};

class CWktDatum : public CWktBase
{
    ORVA_WKT_NODE(CWktDatum, WKT_DATUM)
    CWktDatum() { m_nType = WKT_DATUM; }
    // Takes over the nodes passed in. The name and the spheroid must not be null, and the two
    // defaults are the parts the grammar lets out.
    CWktDatum(CWktText* name, CWktSpheroid* spheroid, CWktWgs84* toWgs84 = nullptr,
              CWktAuthority* authority = nullptr);
    CWktText* m_pName = nullptr;
    CWktSpheroid* m_pSpheroid = nullptr;
    CWktWgs84* m_pToWgs84 = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

// Names the projection method and stands directly before the parameters in a PROJCS.
class CWktProjection : public CWktBase
{
    ORVA_WKT_NODE(CWktProjection, WKT_PROJECTION)
    CWktProjection() { m_nType = WKT_PROJECTION; }
    explicit CWktProjection(const CString& name, CWktAuthority* authority = nullptr);
    CWktText* m_pName = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktParameter : public CWktBase
{
    ORVA_WKT_NODE(CWktParameter, WKT_PARAMETER)
    CWktParameter() { m_nType = WKT_PARAMETER; }
    // Takes over two existing nodes instead of plain values, unlike the constructor of CWktUnit.
    CWktParameter(CWktText* name, CWktNum* value);
    CWktText* m_pName = nullptr;
    CWktNum* m_pValue = nullptr;
};

class CWktGeographicCs : public CWktBase
{
    ORVA_WKT_NODE(CWktGeographicCs, WKT_GEOGCS)
    CWktGeographicCs() { m_nType = WKT_GEOGCS; }
    // The first four arguments must not be null. The axes count only when both are given.
    CWktGeographicCs(CWktText* name, CWktDatum* datum, CWktPrimeMeridian* primeMeridian, CWktUnit* unit,
                     CWktAxis* axis1 = nullptr, CWktAxis* axis2 = nullptr,
                     CWktAuthority* authority = nullptr);
    CWktText* m_pName = nullptr;
    CWktDatum* m_pDatum = nullptr;
    CWktPrimeMeridian* m_pPrimeMeridian = nullptr;
    CWktUnit* m_pUnit = nullptr;
    // Both axes are null when the text has none; Parse does not accept one alone.
    CWktAxis* m_pAxis1 = nullptr;
    CWktAxis* m_pAxis2 = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktProjCs : public CWktBase
{
    ORVA_WKT_NODE(CWktProjCs, WKT_PROJCS)
    CWktProjCs() : m_pParameters(new CPtrList(10)) { m_nType = WKT_PROJCS; }
    // Adopts the parameter list object and its nodes.
    CWktProjCs(CWktText* name, CWktGeographicCs* geogCs, CWktProjection* projection, CPtrList* parameters,
               CWktUnit* unit, CWktAxis* axis1 = nullptr, CWktAxis* axis2 = nullptr,
               CWktAuthority* authority = nullptr);
    // Deletes the list object alone. CPtrList does not delete what its pointers refer to, and the
    // parameters belong to m_children, so deleting them here would free them twice.
    ~CWktProjCs() override { delete m_pParameters; }
    CWktText* m_pName = nullptr;
    CWktGeographicCs* m_pGeogCs = nullptr;
    CWktProjection* m_pProjection = nullptr;
    // A second view of the PARAMETER children. Code that adds a parameter must put the same
    // pointer here and in m_children, or Validate fails. The 10 given to CPtrList is its
    // allocation block size and not a limit.
    CPtrList* m_pParameters = nullptr;
    CWktUnit* m_pUnit = nullptr;
    CWktAxis* m_pAxis1 = nullptr;
    CWktAxis* m_pAxis2 = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

// Has the same leading parts as CWktGeographicCs, but a set of three axes in place of a pair.
class CWktGeocentricCs : public CWktBase
{
    ORVA_WKT_NODE(CWktGeocentricCs, WKT_GEOCCS)
    CWktGeocentricCs() { m_nType = WKT_GEOCCS; }
    CWktText* m_pName = nullptr;
    CWktDatum* m_pDatum = nullptr;
    CWktPrimeMeridian* m_pPrimeMeridian = nullptr;
    CWktUnit* m_pUnit = nullptr;
    CWktAxis* m_pAxis1 = nullptr;
    CWktAxis* m_pAxis2 = nullptr;
    // Set together with the other two axes by Parse, or null along with them.
    CWktAxis* m_pAxis3 = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktVertDatum : public CWktBase
{
    ORVA_WKT_NODE(CWktVertDatum, WKT_VERT_DATUM)
    CWktVertDatum() { m_nType = WKT_VERT_DATUM; }
    CWktText* m_pName = nullptr;
    // Kept as a number node, so the value is a double inside it.
    CWktNum* m_pDatumType = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

// Uses its own datum class and needs no prime meridian.
class CWktVertCs : public CWktBase
{
    ORVA_WKT_NODE(CWktVertCs, WKT_VERT_CS)
    CWktVertCs() { m_nType = WKT_VERT_CS; }
    CWktText* m_pName = nullptr;
    CWktVertDatum* m_pDatum = nullptr;
    CWktUnit* m_pUnit = nullptr;
    // Optional and complete by itself.
    CWktAxis* m_pAxis1 = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktCompdCs : public CWktBase
{
    ORVA_WKT_NODE(CWktCompdCs, WKT_COMPD_CS)
    CWktCompdCs() { m_nType = WKT_COMPD_CS; }
    CWktText* m_pName = nullptr;
    // Head and tail may be of several classes, so they are held by the base type, and m_nType
    // tells which one it is.
    CWktBase* m_pHeadCs = nullptr;
    CWktBase* m_pTailCs = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktFittedCs : public CWktBase
{
    ORVA_WKT_NODE(CWktFittedCs, WKT_FITTED_CS)
    CWktFittedCs() { m_nType = WKT_FITTED_CS; }
    CWktText* m_pName = nullptr;
    // A transform from the WKT_ANY_TO_BASE_MT group, held by the base type because its class
    // varies.
    CWktBase* m_pToBase = nullptr;
    CWktBase* m_pBaseCs = nullptr;
};

// Matches CWktVertDatum member for member; the kind is what keeps them apart.
class CWktLocalDatum : public CWktBase
{
    ORVA_WKT_NODE(CWktLocalDatum, WKT_LOCAL_DATUM)
    CWktLocalDatum() { m_nType = WKT_LOCAL_DATUM; }
    CWktText* m_pName = nullptr;
    CWktNum* m_pDatumType = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktLocalCs : public CWktBase
{
    ORVA_WKT_NODE(CWktLocalCs, WKT_LOCAL_CS)
    CWktLocalCs() : m_pAxes(new CPtrList(10)) { m_nType = WKT_LOCAL_CS; }
    // Frees the list object; the axis nodes in it belong to m_children.
    ~CWktLocalCs() override { delete m_pAxes; }
    CWktText* m_pName = nullptr;
    CWktLocalDatum* m_pDatum = nullptr;
    CWktUnit* m_pUnit = nullptr;
    CWktAxis* m_pAxis1 = nullptr;
    // The axes after m_pAxis1, so the total is one more than the count of this list.
    CPtrList* m_pAxes = nullptr;
    CWktAuthority* m_pAuthority = nullptr;
};

class CWktParamMt : public CWktBase
{
    ORVA_WKT_NODE(CWktParamMt, WKT_PARAM_MT)
    CWktParamMt() : m_pParameters(new CPtrList(10)) { m_nType = WKT_PARAM_MT; }
    ~CWktParamMt() override { delete m_pParameters; }
    CWktText* m_pName = nullptr;
    // The PARAMETER children in text order; empty when the transform has none.
    CPtrList* m_pParameters = nullptr;
};

// A chain of one or more transforms with no name of its own.
class CWktConcatMt : public CWktBase
{
    ORVA_WKT_NODE(CWktConcatMt, WKT_CONCAT_MT)
    CWktConcatMt() : m_pTransforms(new CPtrList(10)) { m_nType = WKT_CONCAT_MT; }
    ~CWktConcatMt() override { delete m_pTransforms; }
    CWktBase* m_pTransform = nullptr;
    // The transforms after m_pTransform. To walk the whole chain, start with that member and go on
    // with this list, or go through m_children.
    CPtrList* m_pTransforms = nullptr;
};

// Also made for PASSTHROUGH_MT, which then fails: there is no grammar for it.
class CWktInverseMt : public CWktBase
{
    ORVA_WKT_NODE(CWktInverseMt, WKT_INVERSE_MT)
    CWktInverseMt() { m_nType = WKT_INVERSE_MT; }
    // The transform to be inverted, and the sole child of this node; its class varies, so it is
    // held by the base type.
    CWktBase* m_pTransform = nullptr;
};

#undef ORVA_WKT_NODE
