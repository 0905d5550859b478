// Dialog templates of the export and pack-file dialogs: File Export, Select Features, Export File
// Name, the text, DXF and SHP option dialogs, Un-Pack Files and the pack file list.
#include "res/ExportRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
const DWORD kLabel = WS_VISIBLE | SS_LEFT;
const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
const DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

DialogTemplate Base(const wchar_t* caption, short cy = 196)
{
    DialogTemplate t;
    t.caption = caption;
    t.cx = 160;
    t.cy = cy;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    return t;
}

DialogTemplate FileExportTemplate()
{
    DialogTemplate t = Base(L"File Export");
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Format:", 4, 4, 30, 10, kLabel, 0},
        {IDC_FE_FORMAT, WC_COMBOBOX, L"", 36, 2, 82, 80, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_FE_OPTIONS, WC_BUTTON, L"Options", 122, 2, 34, 13, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Output Directory", 4, 19, 80, 10, kLabel, 0},
        {IDC_FE_FOLDER, WC_EDIT, L"", 4, 30, 118, 12, kEdit | ES_READONLY, 0},
        {IDC_FE_SELECT_FOLDER, WC_BUTTON, L"Select...", 124, 30, 32, 12, kButton, 0},
        {IDC_FE_GROUP, WC_BUTTON, L"Group features as allowed in multiple files", 4, 46, 152, 10,
         kRadio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_FE_ONE_FILE, WC_BUTTON, L"All features to one file:", 4, 58, 96, 10, kRadio, 0},
        {IDC_FE_FILE_NAME, WC_EDIT, L"", 16, 70, 140, 12, kEdit | WS_GROUP, 0},
        {IDC_FE_OVERWRITE, WC_BUTTON, L"Overwite existing files", 4, 86, 152, 10, kCheck, 0},
        {IDC_FE_PROMPT, WC_BUTTON, L"Prompt for filenames", 4, 98, 152, 10, kCheck, 0},
        {IDC_FE_SELECT_FEATURES, WC_BUTTON, L"Select Features ...", 4, 112, 72, 13, kButton, 0},
        {IDC_FE_SELECTED, WC_STATIC, L"", 80, 114, 26, 10, WS_VISIBLE | SS_RIGHT, 0},
        {IDC_STATIC, WC_STATIC, L"of", 108, 114, 10, 10, kLabel, 0},
        {IDC_FE_TOTAL, WC_STATIC, L"", 120, 114, 36, 10, kLabel, 0},
        {IDC_STATIC, WC_BUTTON, L"Project Settings Used", 4, 130, 152, 38, kGroup, 0},
        {IDC_STATIC, WC_STATIC, L"Coordinate Format:  ", 8, 142, 70, 10, kLabel, 0},
        {IDC_FE_COORD_FORMAT, WC_STATIC, L"", 80, 142, 74, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Distance Unit: ", 8, 154, 70, 10, kLabel, 0},
        {IDC_FE_UNIT, WC_STATIC, L"", 80, 154, 74, 10, kLabel, 0},
        {IDC_FE_EXPORT, WC_BUTTON, L"Export", 56, 174, 48, 16, kButton, 0},
    };
    return t;
}

DialogTemplate SelectFeaturesTemplate()
{
    DialogTemplate t = Base(L"Select Features");
    const DWORD list = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS;
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Not selected", 2, 2, 76, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Selected", 82, 2, 76, 10, kLabel, 0},
        {IDC_SF_AVAILABLE, WC_LISTVIEW, L"", 2, 14, 76, 150, list, 0},
        {IDC_SF_SELECTED, WC_LISTVIEW, L"", 82, 14, 76, 150, list, 0},
        {IDC_SF_ADD_ALL, WC_BUTTON, L"Add All >>", 2, 168, 38, 14, kButton, 0},
        {IDC_SF_ADD, WC_BUTTON, L"Add >>", 42, 168, 36, 14, kButton, 0},
        {IDC_SF_REMOVE, WC_BUTTON, L"<< Remove", 82, 168, 36, 14, kButton, 0},
        {IDC_SF_REMOVE_ALL, WC_BUTTON, L"<< Remove All", 120, 168, 38, 14, kButton | BS_MULTILINE, 0},
    };
    return t;
}

DialogTemplate FileNameTemplate()
{
    DialogTemplate t = Base(L"Export File Name");
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Enter the file name for the following feature:", 4, 4, 152, 20, kLabel, 0},
        {IDC_EFN_FILE_NAME, WC_EDIT, L"", 4, 26, 152, 12, kEdit, 0},
        {IDC_EFN_SUFFIX, WC_STATIC, L"", 4, 42, 30, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"will be appended automatically", 36, 42, 120, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Feature Name:  ", 4, 60, 62, 10, kLabel, 0},
        {IDC_EFN_FEATURE_NAME, WC_STATIC, L"", 68, 60, 88, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Feature Type:  ", 4, 74, 62, 10, kLabel, 0},
        {IDC_EFN_FEATURE_TYPE, WC_STATIC, L"", 68, 74, 88, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Last point:", 4, 88, 62, 10, kLabel, 0},
        {IDC_EFN_LAST_POINT, WC_STATIC, L"", 68, 88, 88, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Number of Points: ", 4, 102, 62, 10, kLabel, 0},
        {IDC_EFN_POINT_COUNT, WC_STATIC, L"", 68, 102, 88, 10, kLabel, 0},
        {IDC_EFN_CANCEL_EXPORT, WC_BUTTON, L"Cancel Export", 50, 124, 60, 16, kButton, 0},
    };
    return t;
}

DialogTemplate TextOptionsTemplate()
{
    DialogTemplate t = Base(L"Text Export Options");
    t.items = {
        {IDC_TXT_FEATURE_NAMES, WC_BUTTON, L"Feature names", 4, 4, 76, 10, kCheck, 0},
        {IDC_TXT_FEATURE_NUMBERS, WC_BUTTON, L"Feature numbers", 82, 4, 76, 10, kCheck, 0},
        {IDC_TXT_POINT_NAMES, WC_BUTTON, L"Point names", 4, 18, 76, 10, kCheck, 0},
        {IDC_TXT_POINT_NUMBERS, WC_BUTTON, L"Point numbers   ", 82, 18, 76, 10, kCheck, 0},
        {IDC_TXT_GPS, WC_BUTTON, L"GPS Time / Status", 4, 32, 76, 10, kCheck, 0},
        {IDC_TXT_ATTRIBUTES, WC_BUTTON, L"Attributes", 82, 32, 76, 10, kCheck, 0},
        {IDC_TXT_HEADER, WC_BUTTON, L"Header", 4, 46, 76, 10, kCheck, 0},
        {IDC_TXT_FOOTER, WC_BUTTON, L"Footer", 82, 46, 76, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Field delimiter:", 4, 64, 60, 10, kLabel, 0},
        {IDC_TXT_DELIMITER, WC_EDIT, L"", 66, 62, 60, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"To enter TAB or Carriage Return type in <TAB> or <CR>", 4, 80, 152, 20, kLabel, 0},
        {IDC_PROJECTIONS, WC_BUTTON, L"Projections...", 4, 110, 64, 14, kButton, 0},
    };
    return t;
}

DialogTemplate DxfOptionsTemplate()
{
    DialogTemplate t = Base(L"DXF Export Options");
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Select items to include in the exported files: ", 4, 4, 152, 20, kLabel, 0},
        {IDC_DXF_ATTRIBUTES, WC_BUTTON, L"Attributes", 4, 26, 100, 10, kCheck, 0},
        {IDC_DXF_ELEVATIONS, WC_BUTTON, L"Elevations", 4, 40, 100, 10, kCheck, 0},
        {IDC_DXF_ANNOTATION, WC_BUTTON, L"Annotation Layers", 4, 54, 100, 10, kCheck, 0},
        {IDC_DXF_PZD, WC_BUTTON, L"PZD", 16, 68, 40, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_DXF_PNEZD, WC_BUTTON, L"PNEZD", 60, 68, 40, 10, kRadio, 0},
        {IDC_STATIC, WC_STATIC, L"Text Height (in export units):", 16, 84, 100, 10, kLabel | WS_GROUP, 0},
        {IDC_DXF_TEXT_HEIGHT, WC_EDIT, L"", 118, 82, 38, 12, kEdit, 0},
        {IDC_PROJECTIONS, WC_BUTTON, L"Projections...", 4, 110, 64, 14, kButton, 0},
    };
    return t;
}

DialogTemplate ShpOptionsTemplate()
{
    DialogTemplate t = Base(L"SHP Export Options");
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Select items to include in the DBF: ", 4, 4, 152, 10, kLabel, 0},
        {IDC_SHP_END_NAMES, WC_BUTTON, L"Start and end point names for line/area features", 4, 16, 152, 18,
         kCheck | BS_MULTILINE, 0},
        {IDC_SHP_POINT_NAMES, WC_BUTTON, L"Point names for point features ", 4, 36, 152, 10, kCheck, 0},
        {IDC_SHP_POINT_NUMBERS, WC_BUTTON, L"Point numbers for point features ", 4, 48, 152, 10, kCheck, 0},
        {IDC_SHP_FEATURE_NUMBERS, WC_BUTTON, L"Feature numbers", 4, 60, 152, 10, kCheck, 0},
        {IDC_SHP_3D, WC_BUTTON, L"3D (Z type) Shapefile, with elevations", 4, 72, 152, 10, kCheck, 0},
        {IDC_SHP_TIME, WC_BUTTON, L"Time and Date", 4, 84, 152, 10, kCheck, 0},
        {IDC_SHP_STATUS, WC_BUTTON, L"Measurement status flag", 4, 96, 152, 10, kCheck, 0},
        {IDC_SHP_SPACES, WC_BUTTON, L"Convert space chars to \"_\" in field names", 4, 108, 152, 10, kCheck, 0},
        {IDC_SHP_COORDS, WC_BUTTON, L"NEZ and LLA for point features", 4, 120, 152, 10, kCheck, 0},
        {IDC_PROJECTIONS, WC_BUTTON, L"Projections...", 4, 138, 64, 14, kButton, 0},
    };
    return t;
}

DialogTemplate UnpackTemplate()
{
    DialogTemplate t = Base(L"Un-Pack Files");
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Package File", 2, 0, 156, 40, kGroup, 0},
        {IDC_UP_PACK_PATH, WC_EDIT, L"", 6, 10, 114, 12, kEdit | ES_READONLY, 0},
        {IDC_UP_SELECT_PACK, WC_BUTTON, L"Select...", 122, 10, 34, 12, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"XPK size:", 6, 26, 34, 10, kLabel, 0},
        {IDC_UP_PACK_SIZE, WC_STATIC, L"", 42, 26, 50, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"# Files: ", 94, 26, 30, 10, kLabel, 0},
        {IDC_UP_FILE_COUNT, WC_STATIC, L"", 124, 26, 30, 10, kLabel, 0},
        {IDC_STATIC, WC_BUTTON, L"Basemap Files", 2, 42, 156, 52, kGroup, 0},
        {IDC_UP_EXTRACT_BASEMAPS, WC_BUTTON, L"Extract Basemap Files", 6, 52, 100, 10, kCheck, 0},
        {IDC_UP_FAST, WC_BUTTON, L"Set fast settings", 6, 64, 80, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"# Files: ", 88, 64, 30, 10, kLabel, 0},
        {IDC_UP_BASEMAP_COUNT, WC_STATIC, L"", 118, 64, 36, 10, kLabel, 0},
        {IDC_UP_BASEMAP_FOLDER, WC_EDIT, L"", 6, 78, 114, 12, kEdit | ES_READONLY, 0},
        {IDC_UP_SELECT_FOLDER, WC_BUTTON, L"Dir..", 122, 78, 34, 12, kButton, 0},
        {IDC_UP_BASEMAP_SIZE, WC_STATIC, L"", 108, 52, 48, 10, kLabel, 0},
        {IDC_UP_SKIP_EXISTING, WC_BUTTON, L"Don't extract existing files", 6, 98, 150, 10, kCheck, 0},
        {IDC_STATIC, WC_BUTTON, L"Prompt At:", 2, 110, 156, 24, kGroup, 0},
        {IDC_UP_PROMPT_EACH, WC_BUTTON, L"each file", 6, 120, 40, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_UP_PROMPT_OVERWRITES, WC_BUTTON, L"overwrites only", 46, 120, 56, 10, kRadio, 0},
        {IDC_UP_PROMPT_NONE, WC_BUTTON, L"none - overwrite all", 102, 120, 56, 10, kRadio | BS_MULTILINE, 0},
        {IDC_STATIC, WC_BUTTON, L"Info", 2, 136, 156, 24, kGroup | WS_GROUP, 0},
        {IDC_STATIC, WC_STATIC, L"# Exist:", 6, 146, 30, 10, kLabel, 0},
        {IDC_UP_EXIST_COUNT, WC_STATIC, L"", 36, 146, 14, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"# Extract: ", 52, 146, 36, 10, kLabel, 0},
        {IDC_UP_EXTRACT_COUNT, WC_STATIC, L"", 88, 146, 14, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Size:", 104, 146, 18, 10, kLabel, 0},
        {IDC_UP_EXTRACT_SIZE, WC_STATIC, L"", 122, 146, 34, 10, kLabel, 0},
        {IDC_UP_LIST, WC_BUTTON, L"List...", 4, 166, 48, 16, kButton, 0},
        {IDC_UP_EXTRACT, WC_BUTTON, L"Extract...", 56, 166, 48, 16, kButton, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 108, 166, 48, 16, kButton, 0},
    };
    return t;
}

DialogTemplate PackListTemplate()
{
    DialogTemplate t = Base(L"XPK file list");
    t.items = {
        {IDC_PFL_LIST, WC_LISTVIEW, L"", 2, 2, 156, 190,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED, 0},
    };
    return t;
}
} // namespace

void RegisterExportDialogs()
{
    RegisterDialogTemplate(IDD_FILE_EXPORT, FileExportTemplate());
    RegisterDialogTemplate(IDD_SELECT_FEATURES, SelectFeaturesTemplate());
    RegisterDialogTemplate(IDD_EXPORT_FILE_NAME, FileNameTemplate());
    RegisterDialogTemplate(IDD_TEXT_EXPORT_OPTIONS, TextOptionsTemplate());
    RegisterDialogTemplate(IDD_DXF_EXPORT_OPTIONS, DxfOptionsTemplate());
    RegisterDialogTemplate(IDD_SHP_EXPORT_OPTIONS, ShpOptionsTemplate());
    RegisterDialogTemplate(IDD_UNPACK_FILES, UnpackTemplate());
    RegisterDialogTemplate(IDD_PACK_FILE_LIST, PackListTemplate());
}
