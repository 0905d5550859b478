// Cell library header (type 1): the header of a cell stored in a cell library; it carries no
// display header.
#pragma once

#include "core/CString.h"
#include "dgn/CDgnElement.h"

// Each numeric field is a 16-bit word at a fixed byte offset between 28 and 42; the four-byte name
// sits among them at 32 and the level map follows at 44.
class CDgnLibraryCell2d : public CDgnElement
{
public:
    explicit CDgnLibraryCell2d(CDgnFile& file) : CDgnElement(file, 1, 70) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_LIBRARYCELL2D; }
    // Falls back on CDgnElement, so a type that the base class accepts is accepted here too.
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_LIBRARYCELL2D || CDgnElement::IsClassTypeOf(type);
    }

    short GetCellType() const { return static_cast<short>(GetWordAt(28)); }
    void SetCellType(short value) { SetShort(28, value); }
    short GetAttributeIndex() const { return static_cast<short>(GetWordAt(30)); }
    void SetAttributeIndex(short value) { SetShort(30, value); }
    CString GetName() const;
    void SetName(const char* name);
    short GetProperties() const { return static_cast<short>(GetWordAt(38)); }
    void SetProperties(short value) { SetShort(38, value); }
    short GetDisplaySymbology() const { return static_cast<short>(GetWordAt(40)); }
    void SetDisplaySymbology(short value) { SetShort(40, value); }
    short GetCellClass() const { return static_cast<short>(GetWordAt(42)); }
    void SetCellClass(short value) { SetShort(42, value); }
    bool GetIsLevelUsed(int level) const;
    void SetIsLevelUsed(int level, bool used);

private:
    // Common path of the word setters. The unsigned cast keeps the bit pattern, so -1 is stored as
    // 0xFFFF and the getter's cast to short gives -1 again.
    void SetShort(unsigned offset, short value)
    {
        SetWordAt(offset, static_cast<std::uint16_t>(value));
        SetModified();
    }
};
