// Dialog templates of the export and pack-file dialogs: File Export, Select Features, Export File
// Name, the text, DXF and SHP option dialogs, Un-Pack Files and the pack file list.
#include "res/ExportRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
// These style sets hold what the rows below have in common. A row adds with | what it alone needs,
// such as ES_READONLY or BS_MULTILINE.
const DWORD kLabel = WS_VISIBLE | SS_LEFT;
const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Has no WS_TABSTOP: the first button of a set adds it together with WS_GROUP, so Tab stops once
// at the set and the arrow keys move within it. An automatic radio button clears the others of its
// group when chosen, so a group border in the wrong place would change which choices exclude each
// other.
const DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

// Gives the dialogs of this file one width and one popup style. Their templates do not pass
// through MakeBelowCommandBar or MoveBelowCommandBar, so the coordinates in the tables are final,
// and each table itself leaves the top 16 units free for the command bar.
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
    // A row gives id, class, text, x, y, width, height and style. Row order is also the Tab order
    // and bounds the radio group: it opens at IDC_FE_GROUP, takes in IDC_FE_ONE_FILE and closes at
    // IDC_FE_FILE_NAME, which carries WS_GROUP for that purpose. The format box's height of 80
    // includes its dropped list, so it may overlap the rows under it.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Format:", 4, 22, 30, 10, kLabel, 0},
        {IDC_FE_FORMAT, WC_COMBOBOX, L"", 34, 20, 122, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_STATIC, WC_STATIC, L"Output Directory", 4, 37, 80, 10, kLabel, 0},
        {IDC_FE_OPTIONS, WC_BUTTON, L"Options", 122, 34, 34, 12, kButton, 0},
        {IDC_FE_FOLDER, WC_EDIT, L"", 4, 47, 118, 12, kEdit | ES_READONLY, 0},
        {IDC_FE_SELECT_FOLDER, WC_BUTTON, L"Select...", 124, 47, 32, 12, kButton, 0},
        {IDC_FE_GROUP, WC_BUTTON, L"Group features as allowed in multiple files", 4, 62, 152, 18,
         kRadio | BS_MULTILINE | WS_GROUP | WS_TABSTOP, 0},
        {IDC_FE_ONE_FILE, WC_BUTTON, L"All features to one file:", 4, 81, 120, 10, kRadio, 0},
        {IDC_FE_FILE_NAME, WC_EDIT, L"", 16, 93, 140, 12, kEdit | WS_GROUP, 0},
        {IDC_FE_OVERWRITE, WC_BUTTON, L"Overwite existing files", 4, 108, 152, 10, kCheck, 0},
        {IDC_FE_PROMPT, WC_BUTTON, L"Prompt for filenames", 4, 120, 152, 10, kCheck, 0},
        {IDC_FE_SELECT_FEATURES, WC_BUTTON, L"Select Features ...", 4, 134, 68, 14, kButton, 0},
        {IDC_FE_SELECTED, WC_STATIC, L"", 74, 136, 18, 10, WS_VISIBLE | SS_RIGHT, 0},
        {IDC_STATIC, WC_STATIC, L"of", 94, 136, 10, 10, kLabel, 0},
        {IDC_FE_TOTAL, WC_STATIC, L"", 104, 136, 18, 10, kLabel, 0},
        {IDC_FE_EXPORT, WC_BUTTON, L"Export", 122, 134, 34, 14, kButton, 0},
        {IDC_STATIC, WC_BUTTON, L"Project Settings Used", 4, 151, 152, 36, kGroup, 0},
        {IDC_STATIC, WC_STATIC, L"Coordinate Format:  ", 8, 162, 74, 10, kLabel, 0},
        {IDC_FE_COORD_FORMAT, WC_STATIC, L"", 84, 162, 70, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Distance Unit: ", 8, 174, 74, 10, kLabel, 0},
        {IDC_FE_UNIT, WC_STATIC, L"", 84, 174, 70, 10, kLabel, 0},
    };
    return t;
}

DialogTemplate SelectFeaturesTemplate()
{
    DialogTemplate t = Base(L"Select Features");
    // LVS_OWNERDATA makes both lists virtual: they know a row count and ask the dialog for the
    // content of a row when it is needed. LVS_OWNERDRAWFIXED leaves the painting to the dialog
    // too. LVS_SHOWSELALWAYS keeps the selection visible once the focus has gone to a button.
    const DWORD list = WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED |
                       LVS_SHOWSELALWAYS;
    // The lists meet at x = 80, and each pair of buttons stands under the list it takes features
    // from. The buttons end at 164 + 26 = 190, inside the 195 units of the screen.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Not selected", 2, 20, 76, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Selected", 82, 20, 76, 10, kLabel, 0},
        {IDC_SF_AVAILABLE, WC_LISTVIEW, L"", 1, 31, 79, 130, list, 0},
        {IDC_SF_SELECTED, WC_LISTVIEW, L"", 80, 31, 78, 130, list, 0},
        // Tall enough for "<< Remove All" in three lines.
        {IDC_SF_ADD_ALL, WC_BUTTON, L"Add All >>", 2, 164, 38, 26, kButton | BS_MULTILINE, 0},
        {IDC_SF_ADD, WC_BUTTON, L"Add >>", 41, 164, 38, 26, kButton, 0},
        {IDC_SF_REMOVE, WC_BUTTON, L"<< Remove", 81, 164, 38, 26, kButton | BS_MULTILINE, 0},
        {IDC_SF_REMOVE_ALL, WC_BUTTON, L"<< Remove All", 120, 164, 38, 26, kButton | BS_MULTILINE, 0},
    };
    return t;
}

DialogTemplate FileNameTemplate()
{
    DialogTemplate t = Base(L"Export File Name");
    // The name is typed without its ending; IDC_EFN_SUFFIX is the place for that, in front of the
    // words saying it will be appended. The cancel button has an id of its own instead of
    // IDCANCEL, so the dialog can tell it from the Escape key.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Enter the file name for the following feature:", 4, 20, 152, 18, kLabel, 0},
        {IDC_EFN_FILE_NAME, WC_EDIT, L"", 4, 40, 152, 12, kEdit, 0},
        {IDC_EFN_SUFFIX, WC_STATIC, L"", 4, 56, 30, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"will be appended automatically", 36, 56, 120, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Feature Name:  ", 4, 74, 70, 10, kLabel, 0},
        {IDC_EFN_FEATURE_NAME, WC_STATIC, L"", 76, 74, 80, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Feature Type:  ", 4, 88, 70, 10, kLabel, 0},
        {IDC_EFN_FEATURE_TYPE, WC_STATIC, L"", 76, 88, 80, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Last point:", 4, 102, 70, 10, kLabel, 0},
        {IDC_EFN_LAST_POINT, WC_STATIC, L"", 76, 102, 80, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Number of Points: ", 4, 116, 70, 10, kLabel, 0},
        {IDC_EFN_POINT_COUNT, WC_STATIC, L"", 76, 116, 80, 10, kLabel, 0},
        {IDC_EFN_CANCEL_EXPORT, WC_BUTTON, L"Cancel Export", 50, 136, 60, 16, kButton, 0},
    };
    return t;
}

DialogTemplate TextOptionsTemplate()
{
    DialogTemplate t = Base(L"Text Export Options");
    // The check boxes stand in two columns, at x = 4 and x = 82. The GPS box has two lines of text
    // and therefore starts 2 units above its neighbour; it ends at 48 + 18 = 66, exactly where the
    // Header row begins. In the delimiter field the Tab key moves the focus instead of entering a
    // character, which is why the hint offers a written form.
    t.items = {
        {IDC_TXT_FEATURE_NAMES, WC_BUTTON, L"Feature names", 4, 22, 76, 10, kCheck, 0},
        {IDC_TXT_FEATURE_NUMBERS, WC_BUTTON, L"Feature numbers", 82, 22, 76, 10, kCheck, 0},
        {IDC_TXT_POINT_NAMES, WC_BUTTON, L"Point names", 4, 36, 76, 10, kCheck, 0},
        {IDC_TXT_POINT_NUMBERS, WC_BUTTON, L"Point numbers   ", 82, 36, 76, 10, kCheck, 0},
        {IDC_TXT_GPS, WC_BUTTON, L"GPS Time / Status", 4, 48, 76, 18, kCheck | BS_MULTILINE, 0},
        {IDC_TXT_ATTRIBUTES, WC_BUTTON, L"Attributes", 82, 50, 76, 10, kCheck, 0},
        {IDC_TXT_HEADER, WC_BUTTON, L"Header", 4, 66, 76, 10, kCheck, 0},
        {IDC_TXT_FOOTER, WC_BUTTON, L"Footer", 82, 66, 76, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Field delimiter:", 4, 82, 60, 10, kLabel, 0},
        {IDC_TXT_DELIMITER, WC_EDIT, L"", 66, 80, 60, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"To enter TAB or Carriage Return type in <TAB> or <CR>", 4, 98, 152, 18,
         kLabel, 0},
        {IDC_PROJECTIONS, WC_BUTTON, L"Projections...", 4, 124, 64, 14, kButton, 0},
    };
    return t;
}

DialogTemplate DxfOptionsTemplate()
{
    DialogTemplate t = Base(L"DXF Export Options");
    // PZD and PNEZD are one radio group, opened by WS_GROUP on the first and closed by WS_GROUP on
    // the text height label. They are set in to x = 16, beneath Annotation Layers.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Select items to include in the exported files: ", 4, 20, 152, 18, kLabel,
         0},
        {IDC_DXF_ATTRIBUTES, WC_BUTTON, L"Attributes", 4, 40, 100, 10, kCheck, 0},
        {IDC_DXF_ELEVATIONS, WC_BUTTON, L"Elevations", 4, 54, 100, 10, kCheck, 0},
        {IDC_DXF_ANNOTATION, WC_BUTTON, L"Annotation Layers", 4, 68, 100, 10, kCheck, 0},
        {IDC_DXF_PZD, WC_BUTTON, L"PZD", 16, 82, 40, 10, kRadio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_DXF_PNEZD, WC_BUTTON, L"PNEZD", 60, 82, 40, 10, kRadio, 0},
        {IDC_STATIC, WC_STATIC, L"Text Height (in export units):", 16, 96, 96, 18, kLabel | WS_GROUP, 0},
        {IDC_DXF_TEXT_HEIGHT, WC_EDIT, L"", 114, 96, 42, 12, kEdit, 0},
        {IDC_PROJECTIONS, WC_BUTTON, L"Projections...", 4, 124, 64, 14, kButton, 0},
    };
    return t;
}

DialogTemplate ShpOptionsTemplate()
{
    DialogTemplate t = Base(L"SHP Export Options");
    // Positions are absolute, so a new row means moving the rows under it. A check box with one
    // line of text takes 12 units and one with two lines takes 20: the first box fills 32 to 50
    // and the next starts at 52. IDC_PROJECTIONS is the id that the text and DXF options use as
    // well.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Select items to include in the DBF: ", 4, 20, 152, 10, kLabel, 0},
        {IDC_SHP_END_NAMES, WC_BUTTON, L"Start and end point names for line/area features", 4, 32, 152, 18,
         kCheck | BS_MULTILINE, 0},
        {IDC_SHP_POINT_NAMES, WC_BUTTON, L"Point names for point features ", 4, 52, 152, 10, kCheck, 0},
        {IDC_SHP_POINT_NUMBERS, WC_BUTTON, L"Point numbers for point features ", 4, 64, 152, 10, kCheck, 0},
        {IDC_SHP_FEATURE_NUMBERS, WC_BUTTON, L"Feature numbers", 4, 76, 152, 10, kCheck, 0},
        {IDC_SHP_3D, WC_BUTTON, L"3D (Z type) Shapefile, with elevations", 4, 88, 152, 10, kCheck, 0},
        {IDC_SHP_TIME, WC_BUTTON, L"Time and Date", 4, 100, 152, 10, kCheck, 0},
        {IDC_SHP_STATUS, WC_BUTTON, L"Measurement status flag", 4, 112, 152, 10, kCheck, 0},
        {IDC_SHP_SPACES, WC_BUTTON, L"Convert space chars to \"_\" in field names", 4, 124, 152, 18,
         kCheck | BS_MULTILINE, 0},
        {IDC_SHP_COORDS, WC_BUTTON, L"NEZ and LLA for point features", 4, 144, 152, 10, kCheck, 0},
        {IDC_PROJECTIONS, WC_BUTTON, L"Projections...", 4, 160, 64, 14, kButton, 0},
    };
    return t;
}

DialogTemplate UnpackTemplate()
{
    DialogTemplate t = Base(L"Un-Pack Files");
    // A group box is only a frame, and coordinates alone decide what appears inside it: "Prompt
    // At:" spans 115 to 143 and its radio buttons lie between 123 and 142. The radio group itself
    // ends at the "Info" frame, through the WS_GROUP on that row. Cancel uses IDCANCEL, so the
    // button and the Escape key reach the dialog as the same command.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Package File", 2, 17, 156, 36, kGroup, 0},
        {IDC_UP_PACK_PATH, WC_EDIT, L"", 6, 26, 114, 12, kEdit | ES_READONLY, 0},
        {IDC_UP_SELECT_PACK, WC_BUTTON, L"Select...", 122, 26, 34, 12, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"XPK size:", 6, 40, 34, 10, kLabel, 0},
        {IDC_UP_PACK_SIZE, WC_STATIC, L"", 42, 40, 48, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"# Files: ", 92, 40, 30, 10, kLabel, 0},
        {IDC_UP_FILE_COUNT, WC_STATIC, L"", 122, 40, 32, 10, kLabel, 0},
        {IDC_STATIC, WC_BUTTON, L"Basemap Files", 2, 54, 156, 48, kGroup, 0},
        {IDC_UP_EXTRACT_BASEMAPS, WC_BUTTON, L"Extract Basemap Files", 6, 63, 102, 10, kCheck, 0},
        {IDC_UP_BASEMAP_SIZE, WC_STATIC, L"", 110, 63, 46, 10, kLabel, 0},
        {IDC_UP_FAST, WC_BUTTON, L"Set fast settings", 6, 75, 80, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"# Files: ", 88, 75, 30, 10, kLabel, 0},
        {IDC_UP_BASEMAP_COUNT, WC_STATIC, L"", 118, 75, 36, 10, kLabel, 0},
        {IDC_UP_BASEMAP_FOLDER, WC_EDIT, L"", 6, 87, 114, 12, kEdit | ES_READONLY, 0},
        {IDC_UP_SELECT_FOLDER, WC_BUTTON, L"Dir..", 122, 87, 34, 12, kButton, 0},
        {IDC_UP_SKIP_EXISTING, WC_BUTTON, L"Don't extract existing files", 6, 104, 150, 10, kCheck, 0},
        {IDC_STATIC, WC_BUTTON, L"Prompt At:", 2, 115, 156, 28, kGroup, 0},
        {IDC_UP_PROMPT_EACH, WC_BUTTON, L"each file", 6, 123, 48, 9, kRadio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_UP_PROMPT_OVERWRITES, WC_BUTTON, L"overwrites only", 56, 123, 70, 9, kRadio, 0},
        {IDC_UP_PROMPT_NONE, WC_BUTTON, L"none - overwrite all", 6, 132, 100, 10, kRadio, 0},
        {IDC_STATIC, WC_BUTTON, L"Info", 2, 144, 156, 32, kGroup | WS_GROUP, 0},
        {IDC_STATIC, WC_STATIC, L"# Exist:", 6, 153, 32, 10, kLabel, 0},
        {IDC_UP_EXIST_COUNT, WC_STATIC, L"", 40, 153, 30, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"# Extract: ", 76, 153, 40, 10, kLabel, 0},
        {IDC_UP_EXTRACT_COUNT, WC_STATIC, L"", 118, 153, 36, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Size:", 6, 164, 32, 10, kLabel, 0},
        {IDC_UP_EXTRACT_SIZE, WC_STATIC, L"", 40, 164, 114, 10, kLabel, 0},
        {IDC_UP_LIST, WC_BUTTON, L"List...", 4, 178, 48, 14, kButton, 0},
        {IDC_UP_EXTRACT, WC_BUTTON, L"Extract...", 56, 178, 48, 14, kButton, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 108, 178, 48, 14, kButton, 0},
    };
    return t;
}

DialogTemplate PackListTemplate()
{
    DialogTemplate t = Base(L"XPK file list");
    // Without LVS_OWNERDATA, unlike the lists of Select Features, this list stores its rows
    // itself, so they have to be inserted; only the painting is left to the dialog.
    t.items = {
        {IDC_PFL_LIST, WC_LISTVIEW, L"", 2, 18, 156, 172,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED, 0},
    };
    return t;
}
} // namespace

// Builds the templates at once and hands each over under its dialog id, so it has to run before
// one of these dialogs is opened. No earlier call is remembered: a second one builds and registers
// them again.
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
