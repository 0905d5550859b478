// Base of every element object: the element's words exactly as stored (at most 768 words), where
// it lies in the file, the components of a complex element, and the modified and resized state.
// Also the factory that makes the element class for a type, reading with components, saving in
// place or at the end of the design, and the conversions between stored values and master units.
#pragma once

#include "core/Collections.h"
#include "dgn/CDgnFile.h"
#include "dgn/DgnCodec.h"
#include "dgn/DgnTypes.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

class CDgnElement
{
public:
    CDgnElement(CDgnFile& file, unsigned type, unsigned sizeInBytes);
    virtual ~CDgnElement();
    CDgnElement(const CDgnElement&) = delete;
    CDgnElement& operator=(const CDgnElement&) = delete;

    // A walk makes and frees one element object after another: a freed element's memory is kept
    // by the thread for the next element of its size.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    virtual bool IsDisplayElement() const { return false; }
    virtual DGN_ELEMCLASSTYPE GetClassType() const { return DGN_ELEMCLASS_ELEMENT; }
    virtual bool IsClassTypeOf(DGN_ELEMCLASSTYPE type);
    virtual void AddSubElement(CDgnElement* component);

    static CDgnElement* CreateFromFile(CDgnFile& file, std::uint32_t pos, bool withComponents);
    static CDgnElement* CreateNew(CDgnFile& file, unsigned type, unsigned level);
    bool InitFromFile(const Elm_hdr& header, std::uint32_t pos);

    Elm_hdr* EH() const { return reinterpret_cast<Elm_hdr*>(const_cast<std::uint16_t*>(m_wBuffer)); }
    unsigned short* GetData() const { return const_cast<std::uint16_t*>(m_wBuffer); }
    unsigned Type() const { return m_wBuffer[0] >> 8 & 0x7F; }
    unsigned Level() const { return m_wBuffer[0] & 0x3F; }
    unsigned short GetSize() const { return static_cast<unsigned short>(m_wBuffer[1] + 2); }
    unsigned short GetFullSize() const;
    static bool IsComplexHeader(unsigned short type);
    bool IsComplexHeader() const { return IsComplexHeader(static_cast<unsigned short>(Type())); }
    std::uint32_t GetFilePos() const { return m_dwFilePos; }
    void SetFilePos(std::uint32_t pos) { m_dwFilePos = pos; }
    CDgnFile& GetFile() const { return m_File; }

    CTypedPtrArray<CPtrArray, CDgnElement*>& GetSubElements() { return m_SubElements; }
    unsigned GetNumSubElems() const { return static_cast<unsigned>(m_SubElements.GetSize()); }
    CDgnElement* GetSubElem(unsigned index) const;
    unsigned GetComplexWTF() const;
    void SetComplexWTF(unsigned length);
    unsigned GetSubElemsSize() const;
    void AddToSubElemsSize(int delta);
    bool ShouldAddSubElemsToDrawing() const { return m_bAddSubElemsToDrawing; }
    void SetAddSubElemsToDrawing(bool add) { m_bAddSubElemsToDrawing = add; }

    [[nodiscard]] bool Save();
    [[nodiscard]] bool Add();
    [[nodiscard]] bool AddToFile(CDgnFile& other);
    void SetModified() { m_bModified = true; }
    bool WasModified();
    bool WasResized() const;

    // True when the element was read from a three-dimensional design (see CDgnFile::Is3D).
    bool IsFrom3dDesign() const;
    // Design coordinates of a two-dimensional layout; NaN for an element of a three-dimensional
    // design, whose layout puts other values at those places.
    double GetXCoord(std::int32_t raw) const;
    double GetYCoord(std::int32_t raw) const;
    double GetZCoord(std::int32_t raw) const;
    double GetXRange(std::uint32_t raw) const;
    double GetYRange(std::uint32_t raw) const;
    double GetZRange(std::uint32_t raw) const;
    double GetRevXRange(std::uint32_t raw) const;
    double GetRevYRange(std::uint32_t raw) const;
    double GetRevZRange(std::uint32_t raw) const;
    std::int32_t PutXLong(double x) const;
    std::int32_t PutYLong(double y) const;
    std::int32_t PutZLong(double z) const;
    std::uint32_t PutXRange(double x) const;
    std::uint32_t PutYRange(double y) const;
    std::uint32_t PutZRange(double z) const;
    std::uint32_t PutRevXRange(double x) const;
    std::uint32_t PutRevYRange(double y) const;
    std::uint32_t PutRevZRange(double z) const;
    double PutXDouble(double x) const;
    double PutYDouble(double y) const;
    double PutZDouble(double z) const;

    void GetExtents(double& xLow, double& yLow, double& xHigh, double& yHigh) const;
    void SetExtents(double xLow, double yLow, double xHigh, double yHigh);

    // Full size of header and components, measured without the 16-bit wrap of GetFullSize.
    std::uint64_t FullSize32() const;

    // Deepest nesting of complex elements read from a file; components below it are not read.
    static constexpr int kMaxNesting = 16;

protected:
    static CDgnElement* CreateElement(CDgnFile& file, unsigned type, unsigned level);
    static CDgnElement* CreateFromFile(CDgnFile& file, std::uint32_t pos, bool withComponents, int depth);
    [[nodiscard]] bool _Save(bool force);
    void SetResized() { m_bResized = true; }
    void SetLevel(unsigned level);

    // Bounds-checked access to the stored bytes of the element buffer: reads outside the 1536
    // bytes answer 0, writes outside are dropped. 32-bit values are raw (use DgnCodec.h).
    unsigned char* Bytes() const { return reinterpret_cast<unsigned char*>(GetData()); }
    std::uint8_t GetByteAt(unsigned offset) const { return offset < kBufferBytes ? Bytes()[offset] : 0; }
    void SetByteAt(unsigned offset, std::uint8_t value);
    std::uint16_t GetWordAt(unsigned offset) const
    {
        if (offset + 2 > kBufferBytes)
            return 0;
        const unsigned char* b = Bytes() + offset;
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    void SetWordAt(unsigned offset, std::uint16_t value);
    std::uint32_t GetRaw32At(unsigned offset) const
    {
        return offset + 4 > kBufferBytes ? 0 : DgnLoadRaw32(Bytes() + offset);
    }
    void SetRaw32At(unsigned offset, std::uint32_t raw);
    double GetRaw64At(unsigned offset) const;
    void SetRaw64At(unsigned offset, double raw);
    // Signed middle-endian long at a byte offset, and master-unit helpers built on it.
    std::int32_t GetLongAt(unsigned offset) const;
    void SetLongAt(unsigned offset, std::int32_t value);
    double GetVaxAt(unsigned offset) const;
    void SetVaxAt(unsigned offset, double value);

    static constexpr unsigned kBufferBytes = DGN_MAX_ELEMENT_WORDS * 2;

private:
    alignas(8) std::uint16_t m_wBuffer[DGN_MAX_ELEMENT_WORDS];
    CDgnFile& m_File;
    std::uint32_t m_dwFilePos;
    bool m_bResized;
    bool m_bAddSubElemsToDrawing;
    CTypedPtrArray<CPtrArray, CDgnElement*> m_SubElements;
    bool m_bModified;
};

// Read for every coordinate of every element walked, so kept inline.
inline bool CDgnElement::IsFrom3dDesign() const
{
    return m_File.Is3D();
}

inline double CDgnElement::GetXCoord(std::int32_t raw) const
{
    if (IsFrom3dDesign())
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<std::int32_t>(DgnGetLong(static_cast<std::uint32_t>(raw))) / m_File.m_dScale -
           m_File.m_dOriginX;
}

inline double CDgnElement::GetYCoord(std::int32_t raw) const
{
    if (IsFrom3dDesign())
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<std::int32_t>(DgnGetLong(static_cast<std::uint32_t>(raw))) / m_File.m_dScale -
           m_File.m_dOriginY;
}

