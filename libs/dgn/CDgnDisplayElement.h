// Base of the graphic elements: the display header with its symbology (style, weight, colour),
// the attribute linkages at the element's end, and the resizing of a variable-length region
// (vertices, characters) that keeps the linkages after it and the word counts consistent.
#pragma once

#include "dgn/CDgnElement.h"

class CDgnLinkage;
class CDgnDatabaseLinkage;

class CDgnDisplayElement : public CDgnElement
{
public:
    CDgnDisplayElement(CDgnFile& file, unsigned type, unsigned sizeInBytes);

    bool IsDisplayElement() const override { return true; }
    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_DISPLAY; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override;

    Disp_hdr* DH() const { return reinterpret_cast<Disp_hdr*>(GetData() + 14); }
    unsigned short* GetGraphData() const { return GetData() + 18; }
    int GetColor() const { return GetByteAt(35); }
    bool HasAttributeData() const { return (GetWordAt(32) & 0x0800) != 0; }

    CDgnLinkage* GetFirstLinkage();
    CDgnDatabaseLinkage* GetFirstDatabaseLinkage();
    void AddLinkage(unsigned short* words, unsigned count);
    void RemoveLinkage(CDgnLinkage* linkage);

    // Answers of ResizeElementBuffer.
    static constexpr int kResizeDone = 0;
    static constexpr int kResizeSameLength = 1;
    static constexpr int kResizeTooLarge = 1537;

protected:
    int ResizeElementBuffer(int dataBytes, int regionOffset, int oldLength, int newLength);
    unsigned short GetAttributeIndex() const { return GetWordAt(30); }
};
