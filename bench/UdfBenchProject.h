// The project files the project benchmarks read: line features, each with its attribute values,
// its points and an end record, written straight as records.
#pragma once

#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

// Puts a record (header and body in its own version) at the end of the buffer.
inline void PutUdfRecord(std::vector<unsigned char>& out, CUdfRecord& record)
{
    CUdfMemFile body;
    record.Write(body, 0, 0);
    unsigned char h[14];
    const std::uint32_t type = record.m_nType, status = 0x202,
                        length = static_cast<std::uint32_t>(body.Data().size());
    std::memcpy(h, &type, 4);
    std::memcpy(h + 4, &record.m_nVersion, 2);
    std::memcpy(h + 6, &status, 4);
    std::memcpy(h + 10, &length, 4);
    out.insert(out.end(), h, h + 14);
    out.insert(out.end(), body.Data().begin(), body.Data().end());
}

// Writes the file at the host path: the file header, a project record (with the geodetic text
// when one is given), then `features` line features with `values` attribute values (at most five)
// and `pointsPerFeature` points each. Answers the file's size in bytes, 0 when it can't be written.
inline size_t WriteBenchProject(const std::string& host, int features, int pointsPerFeature, int values,
                                const wchar_t* geodeticParams = nullptr)
{
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return 0;
    size_t size = 0;
    std::vector<unsigned char> out;
    out.reserve(1 << 22);
    out.insert(out.end(), CUdfFile::kSignature, CUdfFile::kSignature + 42);
    const unsigned char rest[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    out.insert(out.end(), rest, rest + 8);
    CUdfProjectRecord project;
    project.m_strUserName = L"Bench";
    if (geodeticParams)
        project.m_strGeodeticParams = geodeticParams;
    PutUdfRecord(out, project);
    const wchar_t* names[5] = {L"Material", L"Height", L"Condition", L"Owner", L"Comment:"};
    std::uint32_t pointId = 0;
    for (std::uint32_t feature = 1; feature <= static_cast<std::uint32_t>(features); ++feature)
    {
        CUdfFeatureRecord fr;
        fr.m_nId = CFeatureId(feature);
        fr.m_strName = L"Fence line";
        fr.m_nKind = 2;
        PutUdfRecord(out, fr);
        for (int a = 0; a < values && a < 5; ++a)
        {
            CUdfAttributeRecord value;
            value.m_nFeatureId = CFeatureId(feature);
            value.m_strName = names[a];
            value.m_nValueKind = a == 1 ? 2 : 1;
            value.m_strValue = L"Barbed wire on wooden posts";
            value.m_dValue = 1.25;
            PutUdfRecord(out, value);
        }
        for (int i = 0; i < pointsPerFeature; ++i)
        {
            CUdfPointRecord p;
            p.m_nFeatureId = CFeatureId(feature);
            p.m_nPointId = CPointId(++pointId);
            p.m_strName.Format(L"Post %u", pointId);
            p.m_tTime = 1700000000u + pointId;
            p.m_dLatitude = 0.8 + pointId * 1e-9;
            p.m_dLongitude = -2.1 + pointId * 1e-9;
            p.m_dHeight = 100.0;
            p.m_nQuality = 2;
            p.m_nEpochs = 5;
            PutUdfRecord(out, p);
        }
        CUdfFeatureEndRecord end;
        end.m_nFeatureId = CFeatureId(feature);
        PutUdfRecord(out, end);
        if (out.size() > (1u << 22))
        {
            std::fwrite(out.data(), 1, out.size(), f);
            size += out.size();
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    size += out.size();
    // Written through to the storage here: an open marks the file's header and flushes it, and
    // the first timed open would otherwise also pay for writing all of the generator's bytes.
    std::fflush(f);
    ::fsync(::fileno(f));
    std::fclose(f);
    return size;
}
