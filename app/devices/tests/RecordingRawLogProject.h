// A project for the raw-data logs and connector receivers in tests: it has a document, hands out
// the feature and point ids it was given, and records every mark the logs append.
#pragma once

#include "devices/RawLogProject.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class CRecordingRawLogProject : public CRawLogProject
{
public:
    CRecordingRawLogProject(std::uint32_t nextFeatureId, std::uint32_t nextPointId)
        : m_NextFeatureId(nextFeatureId), m_NextPointId(nextPointId)
    {
    }
    bool HasDocument() override { return true; }
    std::uint32_t GetNextFeatureId() override { return m_NextFeatureId; }
    std::uint32_t GetNextPointId() override { return m_NextPointId; }
    void AppendRawDataMark(const CString& name, DWORD feature, DWORD point, DWORD a, DWORD b) override
    {
        marks.emplace_back(name.Str(), feature, point, a, b);
    }
    // Name, feature id, point id and the two values of each mark, in order.
    std::vector<std::tuple<std::wstring, DWORD, DWORD, DWORD, DWORD>> marks;

private:
    std::uint32_t m_NextFeatureId, m_NextPointId;
};
