#include "dgn/CDgnCell2d.h"

#include "dgn/DgnCodec.h"
#include "dgn/DgnLevelMap.h"

void CDgnCell2d::AddSubElement(CDgnElement* component)
{
    if (!component)
        return;
    CDgnElement::AddSubElement(component);
    if (component->GetClassType() != DGN_ELEMCLASS_CELL2D)
    {
        const unsigned short* words = component->GetData();
        AddClassToMap(static_cast<unsigned short>(words[16] & 0x0F));
        AddLevelToMap(static_cast<unsigned short>(component->Level()));
    }
    else
    {
        const auto* cell = static_cast<const CDgnCell2d*>(component);
        SetClassMap(static_cast<short>(GetClassMap() | cell->GetClassMap()));
        for (int level = 1; level <= 64; ++level)
            if (GetIsLevelUsed(level) || cell->GetIsLevelUsed(level))
                SetIsLevelUsed(level, true);
    }
    SetModified();
}

CString CDgnCell2d::GetName() const
{
    return DgnGetRad50Name(GetRaw32At(38));
}

void CDgnCell2d::SetName(const char* name)
{
    SetRaw32At(38, DgnPutRad50Name(name));
    SetModified();
}

void CDgnCell2d::SetClassMap(short map)
{
    SetWordAt(42, static_cast<std::uint16_t>(map));
    SetModified();
}

void CDgnCell2d::AddClassToMap(unsigned short elementClass)
{
    if (elementClass < 16)
        SetWordAt(42, static_cast<std::uint16_t>(GetWordAt(42) | (1u << elementClass)));
    SetModified();
}

bool CDgnCell2d::GetIsLevelUsed(int level) const
{
    return DgnLevelMapGet(Bytes() + 44, level);
}

void CDgnCell2d::SetIsLevelUsed(int level, bool used)
{
    if (DgnLevelMapSet(Bytes() + 44, level, used))
        SetModified();
}

void CDgnCell2d::SetRangeLowX(double x)
{
    SetRaw32At(52, PutXRange(x));
    SetModified();
}

void CDgnCell2d::SetRangeLowY(double y)
{
    SetRaw32At(56, PutYRange(y));
    SetModified();
}

void CDgnCell2d::SetRangeHighX(double x)
{
    SetRaw32At(60, PutXRange(x));
    SetModified();
}

void CDgnCell2d::SetRangeHighY(double y)
{
    SetRaw32At(64, PutYRange(y));
    SetModified();
}

void CDgnCell2d::GetRotationScale(double& scaleX, double& scaleY, double& rotation) const
{
    DgnGetRotationScale(Bytes() + 68, scaleX, scaleY, rotation);
}

void CDgnCell2d::SetRotationScale(double scaleX, double scaleY, double rotation)
{
    DgnPutRotationScale(scaleX, scaleY, rotation, Bytes() + 68);
    SetModified();
}

void CDgnCell2d::SetOriginX(double x)
{
    SetRaw32At(84, static_cast<std::uint32_t>(PutXLong(x)));
    SetModified();
}

void CDgnCell2d::SetOriginY(double y)
{
    SetRaw32At(88, static_cast<std::uint32_t>(PutYLong(y)));
    SetModified();
}
