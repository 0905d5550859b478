#include "export/CFileExportDlg.h"

#include "coordsys/CCoordSysCatalog.h"
#include "coordsys/ConvertUnits.h"
#include "coordsys/GeodeticTransform.h"
#include "coordsys/CWktBase.h"
#include "coordsys/PrjText.h"
#include "coordsys/WktNodes.h"
#include "export/CExportDialogs.h"
#include "export/CFormatExporters.h"
#include "export/CSelectFeaturesDlg.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "geometry/CTextFile.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

#include "core/DevicePath.h"
#include "geodetic/Geodetic.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <new>

CString CFileExportDlg::s_ExportFolder;
CString CFileExportDlg::s_OneFileName;
CString CFileExportDlg::s_LastProjectTitle;

namespace
{
const wchar_t kExportPersist[] = L"Persist";

int ProfileInt(const CString& key, int def)
{
    return AfxGetApp() ? static_cast<int>(AfxGetApp()->GetProfileInt(kExportPersist, key, def)) : def;
}

void WriteProfileNumber(const CString& key, int value)
{
    if (AfxGetApp())
        AfxGetApp()->WriteProfileInt(kExportPersist, key, value);
}

// The profile value that names the last file an export wrote; scripts read it as the program's
// last export file.
const wchar_t kLastExportFile[] = L"Op_FileExport";

// Turns a projected system of the catalogue, defined in its own linear unit, into the same system
// in a display unit: the linear unit is replaced by the display unit's name and length, and the
// false easting and northing, which are given in the system's linear unit, are restated in the
// new one. False for a tree without a unit or a display unit that is not one of the eight.
bool InLinearUnit(CWktProjCs& tree, int displayUnit)
{
    // The display units by their index, with their names in projection files and their exact
    // lengths in metres.
    static const struct
    {
        const wchar_t* name;
        double metres;
    } kUnits[8] = {{L"Meter", 1.0},
                   {L"Foot_US", 1200.0 / 3937.0},
                   {L"Foot", 0.3048},
                   {L"Chain", 20.1168},
                   {L"Kilometer", 1000.0},
                   {L"Statute_Mile", 1609.344},
                   {L"Mile_US", 5280.0 * 1200.0 / 3937.0},
                   {L"Nautical_Mile", 1852.0}};
    if (!tree.m_pUnit || !tree.m_pUnit->m_pName || !tree.m_pUnit->m_pFactor || displayUnit < 0 ||
        displayUnit >= 8)
        return false;
    const double from = tree.m_pUnit->m_pFactor->m_dValue;
    if (!(from > 0.0))
        return false;
    const CString name = kUnits[displayUnit].name;
    const double length = kUnits[displayUnit].metres;
    if (tree.m_pParameters)
        for (POSITION p = tree.m_pParameters->GetHeadPosition(); p;)
        {
            auto* parameter = static_cast<CWktParameter*>(tree.m_pParameters->GetNext(p));
            if (!parameter || !parameter->m_pName || !parameter->m_pValue)
                continue;
            const CString& key = parameter->m_pName->m_strValue;
            if (key.CompareNoCase(L"False_Easting") == 0 || key.CompareNoCase(L"False_Northing") == 0)
                parameter->m_pValue->m_dValue = parameter->m_pValue->m_dValue * from / length;
        }
    tree.m_pUnit->m_pName->m_strValue = name;
    tree.m_pUnit->m_pFactor->m_dValue = length;
    if (tree.m_pName)
    {
        // The catalogue's names end with their unit ("_Feet") or with none (metres).
        CString& system = tree.m_pName->m_strValue;
        for (const wchar_t* suffix : {L"_FeetIntl", L"_Feet", L"_Meters"})
        {
            const int n = static_cast<int>(std::wcslen(suffix));
            if (system.GetLength() > n && system.Right(n).CompareNoCase(suffix) == 0)
            {
                system = system.Left(system.GetLength() - n);
                break;
            }
        }
        system += L"_" + name;
    }
    return true;
}

const wchar_t* const kFormats[] = {L"Text *.txt", L"QNV CR5 *.cr5", L"AutoCAD DXF *.dxf",
                                   L"ArcView Shpfile *.shp", L"TARVIK file *.pdr"};

// The export set's profile keys, in their reading and writing order, each with the setting it
// holds. Every key's default is the application's value, so the first visit exports with the
// project's settings.
struct ExportKey
{
    const wchar_t* key;
    CString CExportSettingSet::*text;
    int CExportSettings::*number;
    bool CExportSettingSet::*flag;
    int CExportSettingSet::*other;
};
const ExportKey kExportKeys[] = {
    {kExportUserNameKey, &CExportSettingSet::strOperator, nullptr, nullptr, nullptr},
    {L"CoordSys_FileExport", nullptr, &CExportSettings::nCoordSys, nullptr, nullptr},
    {L"Units_FileExport", nullptr, &CExportSettings::nUnits, nullptr, nullptr},
    {L"AreaUnits_FileExport", nullptr, nullptr, nullptr, &CExportSettingSet::nAreaUnits},
    {L"BearingStyle_FileExport", nullptr, nullptr, nullptr, &CExportSettingSet::nBearingStyle},
    {L"Use Zone File_FileExport", nullptr, nullptr, &CExportSettingSet::bUseZoneFile, nullptr},
    {L"Z.File_FileExport", &CExportSettingSet::strZoneFile, nullptr, nullptr, nullptr},
    {L"ZoneMethod_FileExport", nullptr, &CExportSettings::nZoneMethod, nullptr, nullptr},
    {L"ZoneSys3D_FileExport", nullptr, &CExportSettings::nZoneSys3D, nullptr, nullptr},
    {L"ZoneSysNAD_FileExport", nullptr, &CExportSettings::nZoneSysNAD, nullptr, nullptr},
    {L"ZoneHDatum3D_FileExport", nullptr, &CExportSettings::nZoneHDatum3D, nullptr, nullptr},
    {L"ZoneHDatumNAD_FileExport", nullptr, &CExportSettings::nZoneHDatumNAD, nullptr, nullptr},
    {L"Zone3D_FileExport", nullptr, &CExportSettings::nZone3D, nullptr, nullptr},
    {L"ZoneNAD_FileExport", nullptr, &CExportSettings::nZoneNAD, nullptr, nullptr},
    {L"ZoneHem_FileExport", nullptr, &CExportSettings::nZoneHem, nullptr, nullptr},
};

// Reads the export set over the values it is given (they are the defaults of missing keys).
void ReadExportSet(CExportSettingSet& set)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (const ExportKey& k : kExportKeys)
    {
        if (k.text)
            set.*k.text = app->GetProfileString(kExportPersist, k.key, set.*k.text);
        else if (k.number)
            set.settings.*k.number =
                static_cast<int>(app->GetProfileInt(kExportPersist, k.key, set.settings.*k.number));
        else if (k.flag)
            set.*k.flag = app->GetProfileInt(kExportPersist, k.key, set.*k.flag ? 1 : 0) != 0;
        else
            set.*k.other = static_cast<int>(app->GetProfileInt(kExportPersist, k.key, set.*k.other));
    }
}

void WriteExportSet(const CExportSettingSet& set)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (const ExportKey& k : kExportKeys)
    {
        if (k.text)
            app->WriteProfileString(kExportPersist, k.key, set.*k.text);
        else if (k.number)
            app->WriteProfileInt(kExportPersist, k.key, set.settings.*k.number);
        else if (k.flag)
            app->WriteProfileInt(kExportPersist, k.key, set.*k.flag ? 1 : 0);
        else
            app->WriteProfileInt(kExportPersist, k.key, set.*k.other);
    }
}
} // namespace

const wchar_t kExportUserNameKey[] = L"Op_FileExportUser";

namespace
{
// The projection of the export's settings (geographic: WGS 84 degrees), as a definition tree;
// null when the catalogue cannot give it.
std::unique_ptr<CWktProjCs> BuildExportProjection(const CExportSettings& s, bool geographic, int autoZone)
{
    CCoordSysCatalog catalog;
    CCoordSysInfo info;
    bool southern = false;
    char unit = 0;
    const int system = s.nZoneMethod == 0 ? s.nZoneSysNAD : s.nZoneSys3D;
    if (geographic)
    {
        // Latitudes and longitudes are WGS 84 degrees whatever the zone settings: the file gets
        // the geographic system of a WGS 84 UTM zone's definition.
        info.m_nMethod = 1;
        info.m_nCoordSys = GetUTMIndex(1, true) - 1;
        info.m_nHDatum = 1;
        info.m_nZone = 31;
        unit = LinearUnitCodeFromFactor(1.0);
    }
    else
    {
        info.m_nMethod = s.nZoneMethod;
        info.m_nCoordSys = system - 1;
        info.m_nHDatum = s.nZoneMethod == 0 ? s.nZoneHDatumNAD : s.nZoneHDatum3D;
        info.m_nZone = s.nZoneMethod == 0 ? s.nZoneNAD : s.nZone3D;
        southern = s.nZoneMethod != 0 && s.nZoneHem != 0;
        // The automatic UTM setting has no zone of its own: the grid values are in the zone that
        // the conversions chose for the exported positions.
        if (info.m_nZone == 0 && autoZone != 0 && system == GetUTMIndex(s.nZoneMethod, true))
        {
            info.m_nZone = std::abs(autoZone);
            southern = autoZone < 0;
        }
        unit = LinearUnitCodeFromFactor(DisplayUnitsToMeters(1.0, s.nUnits));
    }
    CWktProjCs* tree = nullptr;
    bool built = unit != 0 && WritePrjText(catalog, info, unit, tree, southern) && tree;
    if (!built && !geographic)
    {
        // The catalogue holds each zone in one unit or two (most in metres, the State Plane
        // zones of 1927 in US survey feet). The same zone in another unit is such a definition
        // with its linear unit and its false easting and northing restated in that unit.
        for (const double from : {1.0, 1200.0 / 3937.0, 0.3048})
        {
            const char fromCode = LinearUnitCodeFromFactor(from);
            if (fromCode == 0 || fromCode == unit)
                continue;
            delete tree;
            tree = nullptr;
            built = WritePrjText(catalog, info, fromCode, tree, southern) && tree &&
                    InLinearUnit(*tree, s.nUnits);
            if (built)
                break;
        }
    }
    if (!built && !geographic && system == GetCustomIndex(s.nZoneMethod, true))
    {
        // A custom system (a zone file's definition) is in no catalogue: its projection file is
        // the system as PROJ writes it for ESRI, in the export's unit. The conversions are set up
        // for the export's settings while the export runs, so the system is theirs.
        delete tree;
        tree = nullptr;
        CString wkt;
        if (GridSystemEsriWkt(wkt))
            tree = static_cast<CWktProjCs*>(WktParseText(wkt, WKT_PROJCS));
        built = tree && InLinearUnit(*tree, s.nUnits);
    }
    if (!built)
    {
        delete tree;
        return nullptr;
    }
    return std::unique_ptr<CWktProjCs>(tree);
}

// A projection file that could not be written whole replaces no file: its temporary goes, and the
// user is told.
void ProjectionNotWritten(const CString& temporary, const CString& prj)
{
    std::filesystem::path host;
    std::error_code ec;
    if (DevicePath::ToHost(temporary, host))
        std::filesystem::remove(host, ec);
    CString text;
    text.Format(L"File error while creating PRJ file. \n path:%s", prj.GetString());
    ShowMessage(text, 0);
}
} // namespace

CExportProjection::CExportProjection(const CExportSettings& settings, bool geographic)
    : m_Settings(settings), m_bGeographic(geographic)
{
}

CExportProjection::~CExportProjection() = default;

CString CExportProjection::WriteTemporary(const CString& file, int autoZone)
{
    if (m_bCannot)
        return {};
    if (!m_pTree || autoZone != m_nTreeZone)
    {
        m_pTree = BuildExportProjection(m_Settings, m_bGeographic, autoZone);
        m_nTreeZone = autoZone;
    }
    CWktBase* root = !m_pTree ? nullptr
                     : m_bGeographic ? static_cast<CWktBase*>(m_pTree->m_pGeogCs)
                                     : static_cast<CWktBase*>(m_pTree.get());
    if (!root)
    {
        // Said once for the export: every other file would meet the same system.
        m_bCannot = true;
        ShowMessage(L"Could not generate PRJ file for this projection.", 0);
        return {};
    }
    const CString prj = ChangeFileExtension(file, L"PRJ");
    const CString temporary = TemporaryPathFor(prj);
    bool ok = false;
    // The projection file alone is written as 8-bit text; the program's text mode stays as it is.
    const bool unicodeDefault = CTextFile::IsUNICODEDefault();
    CTextFile::SetASCII();
    try
    {
        CTextFile out(FALSE, FALSE);
        if (out.Open(temporary, 0x1002) && root->Write(out))
        {
            out.Close();
            ok = true;
        }
    }
    catch (CException* e)
    {
        e->Delete();
    }
    if (unicodeDefault)
        CTextFile::SetUNICODE();
    if (ok)
        return temporary;
    ProjectionNotWritten(temporary, prj);
    return {};
}

int WriteProjectionFiles(const std::vector<CString>& files, const CExportSettings& s, bool geographic,
                         int autoZone)
{
    CExportProjection projection(s, geographic);
    int written = 0;
    for (const CString& path : files)
    {
        const CString temporary = projection.WriteTemporary(path, autoZone);
        if (temporary.IsEmpty())
            continue;
        const CString prj = ChangeFileExtension(path, L"PRJ");
        try
        {
            ReplaceFileWith(temporary, prj);
            ++written;
        }
        catch (CException* e)
        {
            e->Delete();
            ProjectionNotWritten(temporary, prj);
        }
    }
    return written;
}

BEGIN_MESSAGE_MAP(CFileExportDlg, CStackDialog)
ON_CBN_SELCHANGE(IDC_FE_FORMAT, &CFileExportDlg::OnFormatChange)
ON_BN_CLICKED(IDC_FE_OPTIONS, &CFileExportDlg::OnOptions)
ON_BN_CLICKED(IDC_FE_SELECT_FEATURES, &CFileExportDlg::OnSelectFeatures)
ON_BN_CLICKED(IDC_FE_SELECT_FOLDER, &CFileExportDlg::OnSelectFolder)
ON_BN_CLICKED(IDC_FE_GROUP, &CFileExportDlg::OnFileModeChange)
ON_BN_CLICKED(IDC_FE_ONE_FILE, &CFileExportDlg::OnFileModeChange)
ON_EN_KILLFOCUS(IDC_FE_FILE_NAME, &CFileExportDlg::OnFileNameKillFocus)
ON_BN_CLICKED(IDC_FE_EXPORT, &CFileExportDlg::OnExport)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileExportDlg::CFileExportDlg(CWnd* pParent, IExportShell& shell)
    : CStackDialog(IDD_FILE_EXPORT, pParent), m_Shell(shell)
{
    EnsureExportResources();
    SetCloseOnly();
    if (s_ExportFolder.IsEmpty())
    {
        s_ExportFolder = shell.GetDataFolder() + L"Export";
        if (!FolderExists(s_ExportFolder))
            CreateFolder(s_ExportFolder);
        s_ExportFolder += L"\\";
    }
    CWaitCursor wait;
    try
    {
        if (COrvaFieldDoc* doc = shell.GetDocument())
        {
            m_FeatureCount = static_cast<int>(doc->m_Features.size());
            // One flag per id, up to the highest id of the project's features: ids beyond the signed
            // 32-bit range (from another program's file) would ask for more memory than there is.
            const std::uint32_t last = doc->m_Features.empty() ? 0 : doc->m_Features.rbegin()->first.Value();
            if (last > static_cast<std::uint32_t>(INT_MAX))
                throw std::bad_alloc();
            m_LastFeatureId = static_cast<int>(last);
            m_Selection.assign(static_cast<size_t>(m_LastFeatureId) + 1, 0);
            for (const auto& [id, feature] : doc->m_Features)
                if (!id.IsNone() && doc->m_Filter.Accepts(*feature))
                {
                    m_Selection[id.Value()] = 1;
                    ++m_SelectedCount;
                }
        }
    }
    catch (const std::bad_alloc&)
    {
        // No selection could be made: no id is in it, so that nothing reads past its end.
        m_Selection.clear();
        m_LastFeatureId = 0;
        m_SelectedCount = 0;
        ShowMessage(LoadResString(IDS_EXPORT_LOW_MEMORY), 0);
    }
}

CFileExportDlg::~CFileExportDlg() = default;

void CFileExportDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FE_FORMAT, m_FormatCombo);
    DDX_Text(pDX, IDC_FE_FOLDER, m_Folder);
    DDX_Text(pDX, IDC_FE_FILE_NAME, m_FileName);
    DDX_Text(pDX, IDC_FE_SELECTED, m_SelectedText);
    DDX_Text(pDX, IDC_FE_TOTAL, m_TotalText);
    DDX_Text(pDX, IDC_FE_COORD_FORMAT, m_CoordFormatText);
    DDX_Text(pDX, IDC_FE_UNIT, m_UnitText);
    DDX_Radio(pDX, IDC_FE_GROUP, m_FileMode);
    DDX_Check(pDX, IDC_FE_OVERWRITE, m_Overwrite);
    DDX_Check(pDX, IDC_FE_PROMPT, m_Prompt);
}

BOOL CFileExportDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // The export set goes into the application for the visit; the project's waits here.
    m_ProjectSettings = m_Shell.GetSettingSet();
    CExportSettingSet exportSet = m_ProjectSettings;
    ReadExportSet(exportSet);
    m_Shell.SetSettingSet(exportSet, false);
    m_bExportSettingsIn = true;
    m_TotalText.Format(L"%0d", m_FeatureCount);
    m_SelectedText.Format(L"%0d", m_SelectedCount);
    for (const wchar_t* f : kFormats)
        m_FormatCombo.AddString(f);
    int format = ProfileInt(L"ExpFmt", 0);
    if (format < 0 || format > 4)
        format = 0;
    m_FormatCombo.SetCurSel(format);
    OnFormatChange();

    const CString title = GetFileTitleFromPath(m_Shell.GetProjectPath());
    if (s_OneFileName.IsEmpty() || s_LastProjectTitle != title)
        s_OneFileName = title;
    m_FileName = s_OneFileName;
    s_LastProjectTitle = title;
    m_Folder = s_ExportFolder;
    UpdateSettingTexts();
    UpdateData(FALSE);
    return TRUE;
}

void CFileExportDlg::OnDestroy()
{
    // However the dialog closes: the export set as the user left it is stored, and the project's
    // settings come back, in the application and in its own profile keys.
    if (m_bExportSettingsIn)
    {
        m_bExportSettingsIn = false;
        WriteExportSet(m_Shell.GetSettingSet());
        m_Shell.SetSettingSet(m_ProjectSettings, true);
        if (m_Shell.GetDocument())
            m_Shell.RaiseSettingsChanged();
    }
    CStackDialog::OnDestroy();
}

void CFileExportDlg::UpdateSettingTexts()
{
    const CExportSettings s = m_Shell.GetSettings();
    const CString unit = CExporter::UnitName(s.nUnits);
    if (!unit.IsEmpty())
        m_UnitText = unit;
    if (s.nCoordSys == 0)
        m_CoordFormatText = LoadResString(IDS_LAT_LONG);
    else if (s.nCoordSys == 1)
        m_CoordFormatText = LoadResString(IDS_NORTHING_EASTING);
}

void CFileExportDlg::OnFormatChange()
{
    const int format = m_FormatCombo.GetCurSel();
    WriteProfileNumber(L"ExpFmt", format);
    for (int id : {IDC_FE_GROUP, IDC_FE_ONE_FILE, IDC_FE_OPTIONS})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
    auto disable = [this](int id)
    {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(FALSE);
    };
    switch (format)
    {
    case 0:
        m_FileMode = 0;
        break;
    case 1:
    case 4:
        m_FileMode = 1;
        disable(IDC_FE_OPTIONS);
        break;
    case 2:
        m_FileMode = 1;
        disable(IDC_FE_GROUP);
        break;
    case 3:
        m_FileMode = 0;
        disable(IDC_FE_ONE_FILE);
        break;
    default:
        break;
    }
    UpdateData(FALSE);
    OnFileModeChange();
}

void CFileExportDlg::OnFileModeChange()
{
    UpdateData(TRUE);
    if (CWnd* name = GetDlgItem(IDC_FE_FILE_NAME))
        name->EnableWindow(m_FileMode == 1);
    if (CWnd* prompt = GetDlgItem(IDC_FE_PROMPT))
        prompt->EnableWindow(m_FileMode == 0);
}

void CFileExportDlg::OnFileNameKillFocus()
{
    UpdateData(TRUE);
    s_OneFileName = m_FileName;
}

void CFileExportDlg::OnSelectFolder()
{
    if (ChooseFolderEx(this, m_Folder, false))
    {
        UpdateData(FALSE);
        s_ExportFolder = m_Folder;
    }
}

void CFileExportDlg::OnSelectFeatures()
{
    CSelectFeaturesDlg dlg(this, m_Shell.GetDocument());
    dlg.m_pSelection = m_Selection.data();
    dlg.m_nSelectionSize = m_Selection.size();
    dlg.DoModal();
    m_SelectedCount = 0;
    if (COrvaFieldDoc* doc = m_Shell.GetDocument())
        for (int id = 1; id <= m_LastFeatureId && static_cast<size_t>(id) < m_Selection.size(); ++id)
            if (m_Selection[static_cast<size_t>(id)] &&
                doc->FindFeature(CFeatureId(static_cast<std::uint32_t>(id))))
                ++m_SelectedCount;
    m_SelectedText.Format(L"%0d", m_SelectedCount);
    UpdateData(FALSE);
}

void CFileExportDlg::OnOptions()
{
    switch (m_FormatCombo.GetCurSel())
    {
    case 0:
    {
        CTextExportOptionsDlg dlg(this);
        dlg.DoModal();
        break;
    }
    case 2:
    {
        CDxfExportOptionsDlg dlg(this);
        dlg.DoModal();
        break;
    }
    case 3:
    {
        CShpExportOptionsDlg dlg(this);
        dlg.DoModal();
        break;
    }
    default:
        break;
    }
    UpdateSettingTexts();
    UpdateData(FALSE);
}

std::unique_ptr<CExporter> CFileExportDlg::CreateExporter(int format, IExportShell& shell)
{
    switch (format)
    {
    case 0:
    {
        auto e = std::make_unique<CTxtExporter>(shell);
        bool a, b, c, d, g, at, h, f;
        CString delimiter;
        CTextExportOptionsDlg(nullptr).GetOptions(a, b, c, d, g, at, h, f, delimiter);
        e->SetOptions(a, b, c, d, g, at, h, f, delimiter);
        return e;
    }
    case 1:
        return std::make_unique<CCr5Exporter>(shell);
    case 2:
    {
        auto e = std::make_unique<CDxfExporter>(shell);
        bool a, el, an, p;
        double height;
        CDxfExportOptionsDlg(nullptr).GetOptions(a, el, an, p, height);
        e->SetOptions(a, el, an, p, height);
        return e;
    }
    case 3:
    {
        auto e = std::make_unique<CShpExporter>(shell);
        bool o[9];
        CShpExportOptionsDlg(nullptr).GetOptions(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
        e->SetOptions(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
        return e;
    }
    case 4:
        return std::make_unique<CPdrExporter>(shell);
    default:
        return nullptr;
    }
}

void CFileExportDlg::OnExport()
{
    if (m_SelectedCount == 0)
    {
        ShowMessage(LoadResString(IDS_NO_FEATURES_SELECTED), 0);
        return;
    }
    UpdateData(TRUE);
    std::unique_ptr<CExporter> exporter = CreateExporter(m_FormatCombo.GetCurSel(), m_Shell);
    if (!exporter)
        return;
    exporter->SetFolder(m_Folder);
    exporter->SetFileName(m_FileName);
    exporter->SetSelection(m_Selection.data(), m_FeatureCount, m_SelectedCount, m_LastFeatureId);
    exporter->SetFileOptions(m_Prompt != 0, m_Overwrite != 0);
    // A projection file goes beside every file this export writes, and only there: each is put
    // in place with its file's set (so that an export that wrote nothing leaves none behind, and
    // a power cut never leaves a new set beside an older projection), before the summary says
    // the export is whole.
    CExportProjection projection(m_Shell.GetSettings(), exporter->WritesGeographic());
    CExporter* writer = exporter.get();
    exporter->m_WriteProjection = [&projection, writer](const CString& file, CString& temporary)
    {
        temporary = projection.WriteTemporary(file, writer->GetAutoZone());
        return !temporary.IsEmpty();
    };
    const bool ok = m_FileMode == 1 ? exporter->ExportToOneFile() : exporter->Export();
    exporter->m_WriteProjection = nullptr;
    // A failed write was said by the export with its file's name.
    if (!ok && !exporter->WriteErrorTold())
        ShowMessage(LoadResString(IDS_EXPORT_ERROR), 0);
    std::vector<CString> written;
    if (exporter->GetFileCount() > 0)
        for (const CString& path : exporter->m_Files)
            if (FileExists(path))
                written.push_back(path);
    // The last file written is the program's last export file; an export that wrote nothing
    // leaves the one before it.
    if (!written.empty() && AfxGetApp())
        AfxGetApp()->WriteProfileString(kExportPersist, kLastExportFile, written.back());
    CString summary;
    summary.Format(LoadResString(IDS_EXPORT_SUMMARY).GetString(), exporter->GetTotalPoints(),
                   exporter->GetFileCount(), m_Folder.GetString());
    ShowMessage(summary, 0x40);
}

void RunFileExportCommand(CWnd* pParent, IExportShell& shell)
{
    CFileExportDlg dlg(pParent, shell);
    dlg.DoModal();
}
