#include "dgn/CDgnDisplayElement.h"

#include "dgn/CDgnLinkage.h"

#include <cstring>

namespace
{
int RoundUpEven(int x)
{
    return (x + 1) & ~1;
}
} // namespace

CDgnDisplayElement::CDgnDisplayElement(CDgnFile& file, unsigned type, unsigned sizeInBytes)
    : CDgnElement(file, type, sizeInBytes)
{
    SetWordAt(30, static_cast<std::uint16_t>(GetSize() - 16));
}

bool CDgnDisplayElement::IsClassTypeOf(DGN_ELEMCLASSTYPE type)
{
    return type == DGN_ELEMCLASS_DISPLAY || CDgnElement::IsClassTypeOf(type);
}

CDgnLinkage* CDgnDisplayElement::GetFirstLinkage()
{
    return CDgnLinkage::CreateLinkage(this, static_cast<unsigned short>(GetAttributeIndex() + 16));
}

CDgnDatabaseLinkage* CDgnDisplayElement::GetFirstDatabaseLinkage()
{
    CDgnLinkage* l = GetFirstLinkage();
    while (l && !l->IsDatabaseLinkage())
    {
        CDgnLinkage* next = l->GetNextLinkage();
        delete l;
        l = next;
    }
    return static_cast<CDgnDatabaseLinkage*>(l);
}

void CDgnDisplayElement::AddLinkage(unsigned short* words, unsigned count)
{
    const unsigned size = GetSize();
    if (!words || size + count > DGN_MAX_ELEMENT_WORDS)
        return;
    std::memcpy(GetData() + size, words, count * 2u);
    EH()->words = static_cast<std::uint16_t>(EH()->words + count);
    SetWordAt(32, static_cast<std::uint16_t>(GetWordAt(32) | 0x0800));
    if (IsComplexHeader())
        AddToSubElemsSize(static_cast<int>(count));
    SetResized();
    SetModified();
}

void CDgnDisplayElement::RemoveLinkage(CDgnLinkage* linkage)
{
    if (!linkage || linkage->GetElement() != this)
        return;
    const unsigned n = linkage->GetLinkageSize();
    const unsigned o = linkage->GetOffset();
    const unsigned size = GetSize();
    // A linkage whose words run past the element's end cannot be cut out cleanly.
    if (n == 0 || o + n > size)
        return;
    std::memmove(GetData() + o, GetData() + o + n, (size - o - n) * 2u);
    std::memset(GetData() + size - n, 0, n * 2u);
    EH()->words = static_cast<std::uint16_t>(EH()->words - n);
    if (IsComplexHeader())
        AddToSubElemsSize(-static_cast<int>(n));
    if (GetSize() <= GetAttributeIndex() + 16u)
        SetWordAt(32, static_cast<std::uint16_t>(GetWordAt(32) & ~0x0800));
    SetResized();
    SetModified();
}

int CDgnDisplayElement::ResizeElementBuffer(int dataBytes, int regionOffset, int oldLength, int newLength)
{
    const int total = GetSize() * 2;
    if (total - oldLength + newLength > static_cast<int>(kBufferBytes))
        return kResizeTooLarge;
    if (oldLength == newLength)
        return kResizeSameLength;
    const int delta = RoundUpEven(dataBytes + newLength - oldLength) - RoundUpEven(dataBytes);
    const int tailStart = regionOffset + RoundUpEven(oldLength);
    // The region has to lie inside the element and the moved tail inside the buffer; counts
    // taken from a damaged element can promise otherwise.
    if (regionOffset < 0 || oldLength < 0 || newLength < 0 || tailStart > total || tailStart + delta < 0 ||
        total + delta > static_cast<int>(kBufferBytes) || total + delta < regionOffset + newLength)
        return kResizeTooLarge;
    unsigned char* bytes = Bytes();
    std::memmove(bytes + tailStart + delta, bytes + tailStart, static_cast<std::size_t>(total - tailStart));
    if (delta < 0)
        std::memset(bytes + total + delta, 0, static_cast<std::size_t>(-delta));
    EH()->words = static_cast<std::uint16_t>(EH()->words + delta / 2);
    SetWordAt(30, static_cast<std::uint16_t>(GetAttributeIndex() + delta / 2));
    SetResized();
    return kResizeDone;
}
