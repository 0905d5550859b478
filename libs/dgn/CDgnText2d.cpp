/*
 * Converts the fields of a text element between their stored form and master units, radians and
 * strings. Sizes depend on the file's scale, while positions and angles go through the inherited
 * and codec conversions. SetText is the one setter that can change the element's length.
 */
#include "dgn/CDgnText2d.h"

#include "dgn/CDgnFile.h"
#include "dgn/DgnCodec.h"

#include <cstring>

// A stored 1000 at scale 1 gives 6.0.
double CDgnText2d::TextSizeFromStored(std::int32_t stored, double scale)
{
    return stored * 6.0 / (scale * 1000.0);
}

// Truncation drops any part of a stored unit, so a size may read back slightly smaller in
// magnitude than it was set.
std::int32_t CDgnText2d::TextSizeToStored(double value, double scale)
{
    return DgnTruncToInt32((value / 6.0) * (scale * 1000.0));
}

void CDgnText2d::SetFont(unsigned char font)
{
    SetByteAt(36, font);
    SetModified();
}

void CDgnText2d::SetJustification(unsigned char justification)
{
    SetByteAt(37, justification);
    SetModified();
}

double CDgnText2d::GetWidth() const
{
    return TextSizeFromStored(GetLongAt(38), GetFile().GetScale());
}

void CDgnText2d::SetWidth(double width)
{
    SetLongAt(38, TextSizeToStored(width, GetFile().GetScale()));
    SetModified();
}

double CDgnText2d::GetHeight() const
{
    return TextSizeFromStored(GetLongAt(42), GetFile().GetScale());
}

void CDgnText2d::SetHeight(double height)
{
    SetLongAt(42, TextSizeToStored(height, GetFile().GetScale()));
    SetModified();
}

double CDgnText2d::GetRotation() const
{
    return DgnGetAngle(GetRaw32At(46));
}

void CDgnText2d::SetRotation(double radians)
{
    SetRaw32At(46, DgnPutAngle(radians));
    SetModified();
}

double CDgnText2d::GetOriginX() const
{
    return GetXCoord(static_cast<std::int32_t>(GetRaw32At(50)));
}

void CDgnText2d::SetOriginX(double x)
{
    SetRaw32At(50, static_cast<std::uint32_t>(PutXLong(x)));
    SetModified();
}

double CDgnText2d::GetOriginY() const
{
    return GetYCoord(static_cast<std::int32_t>(GetRaw32At(54)));
}

void CDgnText2d::SetOriginY(double y)
{
    SetRaw32At(54, static_cast<std::uint32_t>(PutYLong(y)));
    SetModified();
}

CString CDgnText2d::GetText() const
{
    if (IsFrom3dDesign())
        return CString();
    // The character count is checked against the element's own words.
    int n = GetByteAt(58);
    // Characters start at byte 60, so an element of 33 words has room for 6, and a count of 9 is
    // cut to 6.
    const int available = GetSize() * 2 - 60;
    if (n > available)
        n = available > 0 ? available : 0;
    if (n == 0)
        return CString();
    const auto* chars = reinterpret_cast<const char*>(Bytes() + 60);
    return CString(chars, n);
}

void CDgnText2d::SetText(const char* text)
{
    // Null is treated as the empty text.
    if (!text)
        text = "";
    std::size_t length = std::strlen(text);
    // The count is one byte: longer texts keep their first 255 characters.
    if (length > 255)
        length = 255;
    const int n = static_cast<int>(length);
    const int count = GetByteAt(58);
    // The count in byte 59 is added to the old length, so the bytes it covers are replaced along
    // with the characters; the byte is then cleared.
    const int old = count + GetByteAt(59);
    if (n != count)
    {
        // An odd old length was followed by a pad byte, which is taken off here so that only bytes
        // in use are counted.
        const int dataBytes = GetAttributeIndex() * 2 - (old & 1);
        if (ResizeElementBuffer(dataBytes, 60, old, n) == kResizeTooLarge)
            return;
        // Counts change only after the resize has succeeded, so a text that does not fit leaves
        // them as they were.
        SetByteAt(58, static_cast<std::uint8_t>(n));
        SetByteAt(59, 0);
        // Pads to a whole word: a text of 5 characters gets a zero at byte 65.
        if (n & 1)
            SetByteAt(60u + static_cast<unsigned>(n), 0);
    }
    // Runs for an unchanged length too, where no resize is needed. No terminator is stored, as the
    // count gives the length.
    std::memcpy(Bytes() + 60, text, length);
    SetModified();
}
