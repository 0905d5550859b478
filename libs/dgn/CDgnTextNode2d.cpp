/*
 * Reads and writes the header fields of a text node and looks up its lines. Header sizes use the
 * same conversion as CDgnText2d, but are returned as whole numbers. Line queries go through
 * LineText to the component's own getters, so they do not depend on the counts kept in the header.
 */
#include "dgn/CDgnTextNode2d.h"

#include "dgn/CDgnFile.h"
#include "dgn/CDgnText2d.h"
#include "dgn/DgnCodec.h"

namespace
{
// The component of a line, when it is a text element.
CDgnText2d* LineText(const CDgnElement* node, int line)
{
    // A negative line becomes a very large unsigned index here.
    CDgnElement* e = node->GetSubElem(static_cast<unsigned>(line));
    // The class is tested before the downcast; a component of another class counts as no text and
    // gives null.
    if (!e || e->GetClassType() != DGN_ELEMCLASS_TEXT2D)
        return nullptr;
    return static_cast<CDgnText2d*>(e);
}
} // namespace

CDgnTextNode2d::CDgnTextNode2d(CDgnFile& file) : CDgnDisplayElement(file, 7, 70)
{
    SetAddSubElemsToDrawing(true);
}

// The conversion to long drops the fraction: a stored 400 at scale 1 is 2.4 master units and
// returns 2.
long CDgnTextNode2d::GetSizeAt(unsigned offset) const
{
    return static_cast<long>(CDgnText2d::TextSizeFromStored(GetLongAt(offset), GetFile().GetScale()));
}

// Takes a fractional size although GetSizeAt returns whole units: 1.5 at scale 1 is stored as 250
// and reads back as 1.
void CDgnTextNode2d::SetSizeAt(unsigned offset, double value)
{
    SetLongAt(offset, CDgnText2d::TextSizeToStored(value, GetFile().GetScale()));
    SetModified();
}

// Stored as given, without being worked out from the node's components.
void CDgnTextNode2d::Settotwords(unsigned short words)
{
    SetWordAt(36, words);
    SetModified();
}

// Also stored as given; GetText does not consult this count when it looks for a line.
void CDgnTextNode2d::Setnumstrngs(short count)
{
    SetWordAt(38, static_cast<std::uint16_t>(count));
    SetModified();
}

void CDgnTextNode2d::Setnodenumber(short number)
{
    SetWordAt(40, static_cast<std::uint16_t>(number));
    SetModified();
}

void CDgnTextNode2d::Setmaxlngth(unsigned char length)
{
    SetByteAt(42, length);
    SetModified();
}

void CDgnTextNode2d::Setmaxused(unsigned char used)
{
    SetByteAt(43, used);
    SetModified();
}

void CDgnTextNode2d::Setfont(unsigned char font)
{
    SetByteAt(44, font);
    SetModified();
}

void CDgnTextNode2d::Setjust(unsigned char justification)
{
    SetByteAt(45, justification);
    SetModified();
}

// Whole master units, so a spacing below 1 reads as 0.
long CDgnTextNode2d::Getlinespc() const
{
    return GetSizeAt(46);
}

void CDgnTextNode2d::Setlinespc(double spacing)
{
    SetSizeAt(46, spacing);
}

long CDgnTextNode2d::Getlngthmult() const
{
    return GetSizeAt(50);
}

void CDgnTextNode2d::Setlngthmult(double multiplier)
{
    SetSizeAt(50, multiplier);
}

long CDgnTextNode2d::Gethghtmult() const
{
    return GetSizeAt(54);
}

void CDgnTextNode2d::Sethghtmult(double multiplier)
{
    SetSizeAt(54, multiplier);
}

// The angle is kept as a 32-bit count of 1/360000 degree and returned in radians.
double CDgnTextNode2d::Getrotation() const
{
    return DgnGetAngle(GetRaw32At(58));
}

void CDgnTextNode2d::Setrotation(double radians)
{
    SetRaw32At(58, DgnPutAngle(radians));
    SetModified();
}

double CDgnTextNode2d::GetOriginX() const
{
    return GetXCoord(static_cast<std::int32_t>(GetRaw32At(62)));
}

void CDgnTextNode2d::SetOriginX(double x)
{
    SetRaw32At(62, static_cast<std::uint32_t>(PutXLong(x)));
    SetModified();
}

double CDgnTextNode2d::GetOriginY() const
{
    return GetYCoord(static_cast<std::int32_t>(GetRaw32At(66)));
}

void CDgnTextNode2d::SetOriginY(double y)
{
    SetRaw32At(66, static_cast<std::uint32_t>(PutYLong(y)));
    SetModified();
}

// A missing line and a line with no characters both give an empty string.
CString CDgnTextNode2d::GetText(int line) const
{
    const CDgnText2d* text = LineText(this, line);
    return text ? text->GetText() : CString();
}

// The height comes from the line's text element, not from the node's own multiplier. A result of 0
// means either that there is no text element or that its height is below 1.
long CDgnTextNode2d::GetTextLineHight(int line) const
{
    const CDgnText2d* text = LineText(this, line);
    return text ? static_cast<long>(text->GetHeight()) : 0;
}

// Works as GetTextLineHight does, with the width of the line's text element.
long CDgnTextNode2d::GetTextLineWidth(int line) const
{
    const CDgnText2d* text = LineText(this, line);
    return text ? static_cast<long>(text->GetWidth()) : 0;
}
