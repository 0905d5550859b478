// Fuzz target of the project data file: any bytes as a .udf file, in a device root of its own
// for each input. It is opened as the program opens a project (COrvaFieldDoc::ReadProject: the
// header, features, points, links and side records into the document, any question answered
// "no"), then read record by record (deleted records included), every record's values and
// blocks looked at and written again, then repaired into a copy. The copy must read back whole:
// every record a repair keeps is readable.
#include "FreshRoot.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The program's open of a project file, with the application state a fresh start has.
void OpenAsProject()
{
    CProjectApp& app = GetProjectApp();
    app.messageBox = [](const CString&, UINT) { return IDNO; };
    app.m_strDataFolder = L"\\";
    app.m_strBackupFolder = L"\\";
    app.m_strProjectPath = L"\\input.udf";
    app.m_strFeatureFile.Empty();
    app.m_strWaypointFile.Empty();
    app.m_strZoneFile.Empty();
    app.m_bZoneFileInUse = false;
    app.m_Features.DeleteAll();
    app.m_FeatureOrder.clear();
    COrvaFieldDoc doc;
    doc.ReadProject();
    doc.DeleteContents();
    app.m_Features.DeleteAll();
    app.m_FeatureOrder.clear();
}

void LookAt(CUdfRecord& record)
{
    CUdfMemFile mem;
    record.Write(mem, 0, 0);
    switch (record.m_nType)
    {
    case UDF_RECORD_FEATURE:
        static_cast<CUdfFeatureRecord&>(record).GetKindName();
        break;
    case UDF_RECORD_ATTRIBUTE:
        static_cast<CUdfAttributeRecord&>(record).GetValueText(false);
        break;
    case UDF_RECORD_BLOB:
    {
        auto& blob = static_cast<CUdfBlobRecord&>(record);
        CString name;
        std::vector<unsigned char> data;
        blob.GetData(name, data);
        CPointId id;
        float a, b, c, d;
        int value;
        DWORD w1, w2, w3, w4;
        blob.GetKind7(name, w1, w2, w3, w4);
        blob.GetKind9(id, a, b, c, d);
        CFeatureChange change;
        blob.GetKind10(change);
        blob.GetKind11(id, a, b, c, d, value);
        blob.GetKind12(id, a, b, c);
        blob.GetKind13(w1, w2, name);
        break;
    }
    default:
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FreshRoot root("project");
    const std::string host = root.Dir() + "/input.udf";
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        if (size)
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    OpenAsProject();
    CUdfFile udf;
    if (udf.Open(L"\\input.udf"))
    {
        for (int i = 0; i < 100000; ++i)
        {
            CUdfOwner<CUdfRecord> record(udf.ReadNextRecord(false));
            if (!record)
                break;
            LookAt(*record);
        }
        udf.GetErrorText();
    }
    std::filesystem::remove(root.Dir() + "/fixed.udf");
    // A recovery that stops at damage still leaves the whole records before it to read.
    const bool recovered = udf.RecoverTo(L"\\input.udf", L"\\fixed.udf", 0);
    static_cast<void>(udf.Close()); // read only: its close loses nothing

    CUdfFile fixed;
    if ((recovered || std::filesystem::exists(root.Dir() + "/fixed.udf")) && fixed.Open(L"\\fixed.udf"))
    {
        for (;;)
        {
            CUdfOwner<CUdfRecord> record(fixed.ReadNextRecord(true));
            if (!record)
                break;
        }
        if (fixed.GetError() != 1)
            std::abort(); // a repaired copy that does not read back whole
    }
    return 0;
}
