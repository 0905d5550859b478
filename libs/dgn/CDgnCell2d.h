// Cell header (type 2): a placed symbol whose components are the cell's elements, with its
// Radix-50 name, class and level maps, range, transformation and origin.
#pragma once

#include "core/CString.h"
#include "dgn/CDgnDisplayElement.h"

class CDgnCell2d : public CDgnDisplayElement
{
public:
    explicit CDgnCell2d(CDgnFile& file) : CDgnDisplayElement(file, 2, 92) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_CELL2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_CELL2D || CDgnDisplayElement::IsClassTypeOf(type);
    }
    void AddSubElement(CDgnElement* component) override;

    CString GetName() const;
    void SetName(const char* name);
    short GetClassMap() const { return static_cast<short>(GetWordAt(42)); }
    void SetClassMap(short map);
    void AddClassToMap(unsigned short elementClass);
    bool GetIsLevelUsed(int level) const;
    void SetIsLevelUsed(int level, bool used);
    void AddLevelToMap(unsigned short level) { SetIsLevelUsed(level, true); }
    double GetRangeLowX() const { return GetXCoord(static_cast<std::int32_t>(GetRaw32At(52))); }
    double GetRangeLowY() const { return GetYCoord(static_cast<std::int32_t>(GetRaw32At(56))); }
    double GetRangeHighX() const { return GetXCoord(static_cast<std::int32_t>(GetRaw32At(60))); }
    double GetRangeHighY() const { return GetYCoord(static_cast<std::int32_t>(GetRaw32At(64))); }
    void SetRangeLowX(double x);
    void SetRangeLowY(double y);
    void SetRangeHighX(double x);
    void SetRangeHighY(double y);
    void GetRotationScale(double& scaleX, double& scaleY, double& rotation) const;
    void SetRotationScale(double scaleX, double scaleY, double rotation);
    double GetOriginX() const { return GetXCoord(static_cast<std::int32_t>(GetRaw32At(84))); }
    double GetOriginY() const { return GetYCoord(static_cast<std::int32_t>(GetRaw32At(88))); }
    void SetOriginX(double x);
    void SetOriginY(double y);
};
