// Roads of File Export through the program, shared by its tests: a point logged at a known place,
// an export through File > Export, and what GDAL reads back from the files written.
#pragma once

#include "ShellTestUtil.h"

#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "res/ExportRes.h"
#include "res/ShellRes.h"
#include "ui/Dialog.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace exportroad
{
// Logs a point feature Post with a number attribute Depth that holds 1.75, although the attribute
// shows no decimals, at a known place in Seattle (UTM zone 10).
inline constexpr double kLat = 47.6, kLon = -122.33;

inline void LogPost(COrvaFieldApp& app, double lat = kLat, double lon = kLon)
{
    COrvaFieldDoc* doc = app.GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
    post->m_strName = L"Post";
    post->m_nKind = UDF_KIND_POINT;
    auto* depth = new CUdfAttributeRecord;
    depth->m_strName = L"Depth";
    depth->m_nValueKind = UDF_VALUE_NUMBER;
    depth->m_nDecimals = 0;
    depth->m_dValue = 1.75;
    post->m_Attributes.AddTail(depth);
    const double rad = 3.14159265358979323846 / 180.0;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    ASSERT_NE(app.LogPointToFeature(post, lat * rad, lon * rad, 50.0, 0, L"P1", 0, 1, 2, true, true, 0, 0),
              nullptr);
    doc->m_LogTarget.Reset();
}

// One export through File > Export: the format, "Overwite existing files", Export, Close. Returns
// the output folder the dialog showed; before Export the dialog's unit text is kept.
inline CString ExportWith(COrvaFieldApp& app, int format, CString* unitText = nullptr,
                   const std::function<void(CWnd*)>& before = nullptr)
{
    app.WriteProfileInt(L"Persist", L"ExpFmt", format);
    CString folder;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              if (before)
                                  before(w);
                              folder = CTestDriver::GetText(w, IDC_FE_FOLDER);
                              if (unitText)
                                  *unitText = CTestDriver::GetText(w, IDC_FE_UNIT);
                              CTestDriver::PressButton(w, IDC_FE_OVERWRITE);
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app.GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    return folder;
}

// The longitude and latitude of the first feature of a file set as ogr2ogr gives them in WGS 84
// through the file's projection file.
inline bool BackToLatLon(const std::string& file, double& lon, double& lat)
{
    const std::string csv =
        HostCommandOutput("ogr2ogr -f CSV /vsistdout/ -t_srs EPSG:4326 -lco GEOMETRY=AS_XY '" + file + "'");
    const size_t row = csv.find('\n');
    return row != std::string::npos && std::sscanf(csv.c_str() + row + 1, "%lf,%lf", &lon, &lat) == 2;
}

// The value of a field in `ogrinfo -al` output ("  DEPTH (Real) = 1.75").
inline std::string OgrField(const std::string& info, const std::string& field)
{
    const size_t at = info.find("  " + field + " (");
    if (at == std::string::npos)
        return std::string();
    const size_t eq = info.find("= ", at);
    const size_t end = info.find('\n', eq);
    return eq == std::string::npos ? std::string() : info.substr(eq + 2, end - eq - 2);
}
} // namespace exportroad
