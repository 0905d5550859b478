// The feature a position is logged into. A new feature is owned here, by the code that made it,
// until the document takes it with its first point (COrvaFieldDoc::AppendLoggedPoint); from then
// on, as for a feature of the project named here from the start, the document owns it and this
// only names it. Whether the feature is new is known from what this holds, never from the log
// target's mode, which a dialog or a resident script may change meanwhile. Letting go of a new
// feature frees it; a feature of the project is never freed here. A new feature made for a project
// (its document's project serial) goes into no other: a project opened meanwhile, by a resident
// script's handler inside a dialog's loop, takes none of its points.
#pragma once

#include "project/CUdfFeatureRecord.h"

#include <cstdint>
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
    // A new feature made for the project of this serial (COrvaFieldDoc::GetProjectSerial).
    CLogFeature(CUdfOwner<CUdfFeatureRecord> made, std::uint64_t project)
        : m_Made(std::move(made)), m_pFeature(m_Made.get()), m_nProject(project)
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
        : m_Made(std::move(other.m_Made)), m_pFeature(std::exchange(other.m_pFeature, nullptr)),
          m_nProject(std::exchange(other.m_nProject, 0))
    {
    }
    CLogFeature& operator=(CLogFeature&& other) noexcept
    {
        if (this != &other)
        {
            m_Made = std::move(other.m_Made);
            m_pFeature = std::exchange(other.m_pFeature, nullptr);
            m_nProject = std::exchange(other.m_nProject, 0);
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
    // A new feature made for another project than the one of this serial (one made without a
    // project, as the file's own writers make them, belongs to any).
    bool MadeForAnotherProject(std::uint64_t project) const
    {
        return IsNew() && m_nProject != 0 && m_nProject != project;
    }
    // Lets go of the feature: a new one is freed, one of the project is left to the document.
    void Reset()
    {
        m_Made.reset();
        m_pFeature = nullptr;
        m_nProject = 0;
    }

private:
    friend class COrvaFieldDoc;
    CUdfOwner<CUdfFeatureRecord> m_Made;
    CUdfFeatureRecord* m_pFeature = nullptr;
    std::uint64_t m_nProject = 0;
};
