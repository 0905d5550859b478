// The constant rows from which CCoordSysCatalog builds its tables (CatalogTables.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace CatalogTables
{
struct PrimeMeridianRow
{
    const wchar_t* name;
    int32_t code;
    double longitude;
};
struct SpheroidRow
{
    int32_t code;
    const wchar_t* name;
    double semiMajorAxis;
    double inverseFlattening;
};
struct ParameterRow
{
    const wchar_t* name;
    uint32_t bit;
};
struct GeogCsRow
{
    const wchar_t* name;
    int32_t spheroidCode;
};
// The names are pointers, so two rows with the same text need not hold the same address; match
// them by comparing characters.
struct GeogCsDatumRow
{
    const wchar_t* geogCsName;
    const wchar_t* datumName;
    int32_t primeMeridianCode;
    int16_t angularUnit;
};

extern const PrimeMeridianRow kPrimeMeridians[];
extern const SpheroidRow kSpheroids[];
extern const ParameterRow kParameters[];
extern const GeogCsRow kGeogCs[];
extern const GeogCsDatumRow kGeogCsDatums[];
// The arrays above are declared without a bound, so sizeof cannot give their length to an
// including file. Loops take their end from these counts, which must agree with the definitions.
extern const size_t kPrimeMeridianCount;
extern const size_t kSpheroidCount;
extern const size_t kParameterCount;
extern const size_t kGeogCsCount;
extern const size_t kGeogCsDatumCount;
} // namespace CatalogTables
