// One logged feature (record type 1): a point, line or area of a feature type, with its attribute
// values, its points and its end record, and the measures computed from its points.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfPointRecord.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CRect2D;

// Lists of pointers; the feature record that holds them deletes the records.
using CUdfAttributeList = CTypedPtrList<CPtrList, CUdfAttributeRecord*>;

// The points of a feature: a list whose points are also found by their index (FindIndex) without
// walking it, through an index of positions made at the first such look-up. Appending and taking
// off the last point keep the index (a line being logged); any other change drops it, and the
// next look-up makes it again.
class CUdfPointList : public CTypedPtrList<CPtrList, CUdfPointRecord*>
{
    using Base = CTypedPtrList<CPtrList, CUdfPointRecord*>;

public:
    CUdfPointList() = default;
    CUdfPointList(const CUdfPointList&) = delete;
    CUdfPointList& operator=(const CUdfPointList&) = delete;

    POSITION AddTail(CUdfPointRecord* point)
    {
        ++s_nChanges;
        const POSITION pos = Base::AddTail(point);
        if (m_bIndexed)
            m_Index.push_back(pos);
        return pos;
    }
    // As AddTail, without counting the change: for the project's read, which adds a million
    // points (each count is an atomic increment) and counts its changes once (CountChange) before
    // anything derived from the lists is asked for.
    POSITION AddTailUncounted(CUdfPointRecord* point)
    {
        const POSITION pos = Base::AddTail(point);
        if (m_bIndexed)
            m_Index.push_back(pos);
        return pos;
    }
    static void CountChange() { ++s_nChanges; }
    POSITION AddHead(CUdfPointRecord* point)
    {
        DropIndex();
        return Base::AddHead(point);
    }
    POSITION InsertBefore(POSITION position, CUdfPointRecord* point)
    {
        DropIndex();
        return Base::InsertBefore(position, point);
    }
    POSITION InsertAfter(POSITION position, CUdfPointRecord* point)
    {
        if (position == GetTailPosition())
            return AddTail(point);
        DropIndex();
        return Base::InsertAfter(position, point);
    }
    void RemoveAt(POSITION position)
    {
        if (position != nullptr && position == GetTailPosition())
        {
            RemoveTail();
            return;
        }
        DropIndex();
        Base::RemoveAt(position);
    }
    CUdfPointRecord* RemoveHead()
    {
        DropIndex();
        return Base::RemoveHead();
    }
    CUdfPointRecord* RemoveTail()
    {
        ++s_nChanges;
        if (m_bIndexed && !m_Index.empty())
            m_Index.pop_back();
        return Base::RemoveTail();
    }
    void RemoveAll()
    {
        DropIndex();
        Base::RemoveAll();
    }
    void SetAt(POSITION position, CUdfPointRecord* point)
    {
        ++s_nChanges;
        Base::SetAt(position, point);
    }
    // The position of the point at a zero-based index; null when out of range.
    POSITION FindIndex(int index) const;
    // Counts the changes of every point list of the program (a point added, taken out or
    // replaced): what is derived from the points of many lists is kept while it stays the same.
    static std::uint64_t Changes() { return s_nChanges; }

private:
    void DropIndex()
    {
        ++s_nChanges;
        m_bIndexed = false;
        std::vector<POSITION>().swap(m_Index);
    }
    mutable std::vector<POSITION> m_Index;
    mutable bool m_bIndexed = false;
    static inline std::atomic<std::uint64_t> s_nChanges{0};
};

enum UDF_FEATURE_KIND
{
    UDF_KIND_POINT = 1,
    UDF_KIND_LINE = 2,
    UDF_KIND_AREA = 3
};

// Freed only by its owner: the document once it holds the feature (it retires a deleted one and
// frees it later), or a CUdfOwner until then. `delete` elsewhere does not compile.
class CUdfFeatureRecord : public CUdfRecord
{
protected:
    // Protected, not private: a record class derived from this one (the tests' counting records)
    // reaches it from its own destructor and through the record factory, which a private
    // redeclaration here would forbid.
    using CUdfRecord::operator delete;

private:
    friend struct CUdfRecordDeleter;
    friend class COrvaFieldDoc;

public:
    CUdfFeatureRecord();
    // Copies the fields and makes its own copies of the attribute values, points and end record.
    CUdfFeatureRecord(const CUdfFeatureRecord& other);
    CUdfFeatureRecord& operator=(const CUdfFeatureRecord&) = delete;
    ~CUdfFeatureRecord() override;

    std::uint32_t GetSize(WORD version = 0) const override;
    bool ReadFields(const unsigned char* body) override;
    bool Write(CFile& file, DWORD flags, WORD version) override;
    bool Equals(const CUdfRecord& other) const override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override;

    CFeatureId GetId() const { return m_nId; }
    void SetId(CFeatureId id) { m_nId = id; }

    // The first attribute value whose name equals the given one ignoring case, or null.
    CUdfAttributeRecord* FindAttribute(const CString& name) const;
    // "Point", "Line" or "Area"; empty for other kinds.
    CString GetKindName() const;
    // Copies colour, name, kind, icon symbol, display values and label; false without a feature.
    bool CopyHeader(const CUdfFeatureRecord* other);
    // Same number of values with, pairwise, the same names and value kinds.
    bool HasSameAttributes(const CUdfFeatureRecord* other) const;

    // Measures on the points projected to the grid (lengths, area) or as stored (extent, heights).
    double GetLength(bool closed) const;
    double GetArea() const;
    bool GetExtent(CRect2D& rect) const;
    double GetVerticalLength(bool closed) const;
    double Get3DLength(bool closed) const;

    CString m_strName;
    int m_nKind = UDF_KIND_POINT;
    DWORD m_crColor = 0;
    WORD m_nIconSymbol = 0;
    WORD m_nDisplayA = 1;
    WORD m_nDisplayB = 0;
    CString m_strLabel;
    CUdfAttributeList m_Attributes;
    CUdfPointList m_Points;
    CUdfFeatureEndRecord* m_pEndRecord = nullptr;
    CFeatureId m_nId;
};
