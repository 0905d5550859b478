// Feature records made by the laser tests' stand-ins for the application: each counts, when it is
// freed, whether a point was logged into it. The controller frees a feature it made when nothing
// was logged into it; one that took a point the document would keep.
#pragma once

#include "project/CLogFeature.h"

struct FeatureCount
{
    int made = 0;
    int freedUnlogged = 0;
};

class CCountedFeature : public CUdfFeatureRecord
{
public:
    explicit CCountedFeature(FeatureCount& count) : m_count(count) { ++count.made; }
    ~CCountedFeature() override
    {
        if (!m_bLogged)
            ++m_count.freedUnlogged;
    }
    bool m_bLogged = false;

private:
    FeatureCount& m_count;
};

inline CLogFeature MakeCountedFeature(FeatureCount& count)
{
    return CLogFeature(MakeUdfRecord<CCountedFeature>(count));
}

inline void MarkLogged(const CLogFeature& feature)
{
    if (auto* counted = dynamic_cast<CCountedFeature*>(feature.Get()))
        counted->m_bLogged = true;
}
