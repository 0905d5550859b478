// The ids of logged features and points. An id is given out by the document and stored in the
// records; it is taken from a record, a file or a script, compared and ordered, and never computed
// from another id: the type has no arithmetic, so "the previous feature" cannot be guessed as
// "id - 1" (after a Duplicate, a Split, a merge or a deletion that is another feature, or none).
// The number stored in the file is Value().
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>

template <class Tag> class CRecordId
{
public:
    constexpr CRecordId() = default;
    // The id stored in a record or named by a script or a link.
    constexpr explicit CRecordId(std::uint32_t stored) : m_nValue(stored) {}

    // The number as the file stores it (and as a script or a list shows it).
    constexpr std::uint32_t Value() const { return m_nValue; }
    // Id 0 names no feature or point of a project.
    constexpr bool IsNone() const { return m_nValue == 0; }

    friend constexpr bool operator==(CRecordId, CRecordId) = default;
    friend constexpr std::strong_ordering operator<=>(CRecordId, CRecordId) = default;
    // Written as the stored number (diagnostics and test messages).
    friend std::ostream& operator<<(std::ostream& os, CRecordId id) { return os << id.m_nValue; }

private:
    std::uint32_t m_nValue = 0;
};

using CFeatureId = CRecordId<struct FeatureIdTag>;
using CPointId = CRecordId<struct PointIdTag>;

template <class Tag> struct std::hash<CRecordId<Tag>>
{
    std::size_t operator()(CRecordId<Tag> id) const noexcept
    {
        return std::hash<std::uint32_t>()(id.Value());
    }
};
