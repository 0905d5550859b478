// A project for the raw-data logs and connector receivers in tests: it has a document and records
// every mark the logs append.
#pragma once

#include "devices/RawLogProject.h"

#include <string>
#include <tuple>
#include <vector>

class CRecordingRawLogProject : public CRawLogProject
{
public:
    bool HasDocument() override { return true; }
    void AppendRawDataMark(const CString& name, DWORD feature, DWORD point, DWORD a, DWORD b) override
    {
        marks.emplace_back(name.Str(), feature, point, a, b);
    }
    // Name, feature id, point id and the two values of each mark, in order.
    std::vector<std::tuple<std::wstring, DWORD, DWORD, DWORD, DWORD>> marks;
};
