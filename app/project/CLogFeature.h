// The feature a position is logged into. A new feature is owned here, by the code that made it,
// until the document takes it with its first point (COrvaFieldDoc::AppendLoggedPoint); from then
// on, as for a feature of the project named here from the start, the document owns it and this
// only names it. Whether the feature is new is known from what this holds, never from the log
// target's mode, which a dialog or a resident script may change meanwhile. Letting go of a new
// feature frees it; a feature of the project is never freed here.
#pragma once

#include "project/CUdfFeatureRecord.h"

#include <utility>

class CLogFeature
{
public:
    CLogFeature() = default;
    // A new feature, not yet in the project.
    explicit CLogFeature(CUdfOwner<CUdfFeatureRecord> made)
        : m_Made(std::move(made)), m_pFeature(m_Made.get())
    {
    }
    // A feature of the project (the document owns it).
    static CLogFeature OfProject(CUdfFeatureRecord* feature)
    {
        CLogFeature named;
        named.m_pFeature = feature;
        return named;
    }
    CLogFeature(CLogFeature&& other) noexcept
        : m_Made(std::move(other.m_Made)), m_pFeature(std::exchange(other.m_pFeature, nullptr))
    {
    }
    CLogFeature& operator=(CLogFeature&& other) noexcept
    {
        if (this != &other)
        {
            m_Made = std::move(other.m_Made);
            m_pFeature = std::exchange(other.m_pFeature, nullptr);
        }
        return *this;
    }
    CLogFeature(const CLogFeature&) = delete;
    CLogFeature& operator=(const CLogFeature&) = delete;

    CUdfFeatureRecord* Get() const { return m_pFeature; }
    CUdfFeatureRecord* operator->() const { return m_pFeature; }
    explicit operator bool() const { return m_pFeature != nullptr; }
    // Not yet taken by the document.
    bool IsNew() const { return m_Made != nullptr; }
    // Lets go of the feature: a new one is freed, one of the project is left to the document.
    void Reset()
    {
        m_Made.reset();
        m_pFeature = nullptr;
    }

private:
    friend class COrvaFieldDoc;
    CUdfOwner<CUdfFeatureRecord> m_Made;
    CUdfFeatureRecord* m_pFeature = nullptr;
};
