// Text node (type 7): the header of a multi-line text, whose components are the text elements of
// its lines.
#pragma once

#include "core/CString.h"
#include "dgn/CDgnDisplayElement.h"

// Header fields lie at fixed offsets from byte 36, and the last one, the Y origin, ends at byte
// 70, the number given to the base constructor. The lines are separate sub-elements, reached by
// index.
class CDgnTextNode2d : public CDgnDisplayElement
{
public:
    explicit CDgnTextNode2d(CDgnFile& file);

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_TEXTNODE2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_TEXTNODE2D || CDgnDisplayElement::IsClassTypeOf(type);
    }

    unsigned short Gettotwords() const { return GetWordAt(36); }
    void Settotwords(unsigned short words);
    // Kept as an unsigned word and cast back to short, so a negative value survives the round
    // trip.
    short Getnumstrngs() const { return static_cast<short>(GetWordAt(38)); }
    void Setnumstrngs(short count);
    short Getnodenumber() const { return static_cast<short>(GetWordAt(40)); }
    void Setnodenumber(short number);
    unsigned char Getmaxlngth() const { return GetByteAt(42); }
    void Setmaxlngth(unsigned char length);
    unsigned char Getmaxused() const { return GetByteAt(43); }
    void Setmaxused(unsigned char used);
    unsigned char Getfont() const { return GetByteAt(44); }
    void Setfont(unsigned char font);
    unsigned char Getjust() const { return GetByteAt(45); }
    void Setjust(unsigned char justification);
    // The three size getters return whole master units, while their setters take fractions; the
    // stored value is finer than what is read back.
    long Getlinespc() const;
    void Setlinespc(double spacing);
    long Getlngthmult() const;
    void Setlngthmult(double multiplier);
    long Gethghtmult() const;
    void Sethghtmult(double multiplier);
    double Getrotation() const;
    void Setrotation(double radians);
    double GetOriginX() const;
    void SetOriginX(double x);
    double GetOriginY() const;
    void SetOriginY(double y);

    // The text of a line (a component), empty for an index outside the lines.
    CString GetText(int line) const;
    // Both line measures are cut to whole master units and are 0 when the index leads to no text
    // element.
    long GetTextLineHight(int line) const;
    long GetTextLineWidth(int line) const;

private:
    // Shared by the size fields at bytes 46, 50 and 54; the file's scale takes part in both
    // directions.
    long GetSizeAt(unsigned offset) const;
    void SetSizeAt(unsigned offset, double value);
};
