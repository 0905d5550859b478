/*
 * Lets the user plan a grid of way points over the selected area and writes the points to a
 * way-point file. CGridLayoutDlg is the hub: it loads the settings from the profile into m_Values,
 * passes a copy to CGridGenerationDlg and takes the results back on OK. For generation it asks
 * CLabelingOrderDlg for the labels, then hands settings, rules and a file writer to
 * CGridGenerator. Cell sizes are kept in the chosen unit and converted to the grid unit just
 * before the engine gets them. The helpers at the top convert units, read stored numbers, draw the
 * pictures and choose files.
 */
#include "maptools/GridDialogs.h"

#include "maptools/CGridGenerator.h"
#include "maptools/GridAreaSelection.h"
#include "maptools/MapToolsHost.h"
#include "maptools/PatternDialogs.h"
#include "res/MapToolsRes.h"
#include "res/OrvaResources.h"

#include "foundation/CDistanceUnits.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "ui/Controls.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

namespace
{
const double kDegToRad = 0.017453292519943295;

// The length of one unit of a grid's cells, in the zone's grid unit (the area is in grid
// coordinates, which may be feet). The unit table keeps the factor stored layer files were
// written with; a link of a grid is what surveyors measure, a hundredth of the table's chain.
bool GridLengthOfUnit(const CString& name, double& gridPerUnit)
{
    double metres = 0.0;
    if (!CDistanceUnits().LookupFactor(name, metres))
        return false;
    // Unit 6 must still be found by the lookup above, but its factor is then replaced by a
    // hundredth of that of unit 1.
    if (GetDistanceUnitIndex(name) == 6)
        metres = GetDistanceUnitFactor(1) / 100.0;
    gridPerUnit = MetresToGrid(metres);
    return true;
}
const wchar_t* kPersist = L"Persist";

void ShowId(UINT id)
{
    CString text;
    text.LoadString(id);
    ShowMessage(text, MB_OK);
}

// Writes six decimals, so 30 is stored as 30.000000 and a finer value comes back rounded through
// ParseProfileDouble.
CString FormatLf(double v)
{
    CString s;
    s.Format(L"%lf", v);
    return s;
}

// The default is used twice: it goes to the profile lookup, and it is parsed here when the text
// that comes back is not a number. A damaged entry therefore acts like a missing one.
double ParseProfileDouble(const wchar_t* key, const wchar_t* def)
{
    const CString text = MtProfileString(kPersist, key, def);
    double v = 0;
    if (ParseDoubleValue(text, v))
        return v;
    ParseDoubleValue(def, v);
    return v;
}

CGridHooks EngineHooks()
{
    CGridHooks hooks;
    hooks.toLatLon = MT_HOOK(gridToLatLon);
    return hooks;
}

bool ChooseFile(bool save, const CString& ext, const CString& name, DWORD flags, const CString& filter,
                const CString& folder, CString& path)
{
    // A host that supplies its own chooser replaces the dialog altogether, and its answer is
    // returned unchanged. With the built-in dialog, path is left as it was when the user cancels.
    if (MapToolsHost().chooseFile)
        return MapToolsHost().chooseFile(save, ext, name, flags, filter, folder, path);
    CFileDialogCE2 dlg(!save, ext, name, flags, filter);
    dlg.m_strInitialDir = folder;
    // Over the dialog that asks (the top of the stack), which is active again afterwards.
    dlg.m_pParentWnd = CStackDialog::GetTopDialog();
    if (dlg.DoModal() != IDOK)
        return false;
    path = dlg.GetPathName();
    return true;
}

// A picture of a labeling order on two rows of three cells: the labels the way points get, with
// the path through the cells in the order they are labelled. Sequential turns back at the end of
// each row, Linear starts every row at the same end, and Row, Column names each cell by its column
// and row. A 32-bit bitmap of the given size that the caller owns.
// A new 32-bit bitmap of the given size, filled white, selected into a new memory DC.
HBITMAP NewWhitePicture(int width, int height, HDC& dc, HGDIOBJ& oldBitmap)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height stores the rows from the top down, so the first row in memory is the top
    // of the picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // From here on the caller has to select oldBitmap back and delete the DC when it has finished
    // drawing. If the bitmap could not be created, dc and oldBitmap stay as they were passed in
    // and there is nothing to release.
    dc = ::CreateCompatibleDC(nullptr);
    oldBitmap = ::SelectObject(dc, bitmap);
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    return bitmap;
}

// The picture of a cell shape in the Grid Layout dialog: four square cells, or a hexagon.
HBITMAP DrawCellShapePicture(int shape, int width, int height)
{
    HDC dc = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HBITMAP bitmap = NewWhitePicture(width, height, dc, oldBitmap);
    if (!bitmap)
        return nullptr;
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(0, 0, 160));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    // The four pixels held back leave a margin of two on either side for the thick pen. A picture
    // of 32 x 32 gives a size of 28 with left and top at 2.
    const int size = std::min(width, height) - 4;
    const int left = (width - size) / 2, top = (height - size) / 2;
    if (shape == 1)
    {
        POINT corners[7];
        for (int k = 0; k < 7; ++k)
        {
            // The corners lie 60 degrees apart, starting at the right, and the seventh repeats the
            // first to close the line. The sine is subtracted because y grows downwards. With a
            // size of 28 and a margin of 2, the first two corners are (30, 16) and (23, 4).
            const double a = M_PI / 3 * k;
            corners[k] = POINT{left + size / 2 + static_cast<int>(std::lround(size / 2.0 * std::cos(a))),
                               top + size / 2 - static_cast<int>(std::lround(size / 2.0 * std::sin(a)))};
        }
        ::Polyline(dc, corners, 7);
    }
    else
        for (int i = 0; i <= 2; ++i)
        {
            ::MoveToEx(dc, left + i * size / 2, top, nullptr);
            ::LineTo(dc, left + i * size / 2, top + size);
            ::MoveToEx(dc, left, top + i * size / 2, nullptr);
            ::LineTo(dc, left + size, top + i * size / 2);
        }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    return bitmap;
}

constexpr int kShapeIconSize = 32;

// An icon of the cell shape picture (size x size pixels) whose white background is transparent,
// so the frame and face of the control that shows it stay visible around the lines.
HICON MakeCellShapeIcon(int shape, int size)
{
    HBITMAP colour = DrawCellShapePicture(shape, size, size);
    if (!colour)
        return nullptr;
    // The mask: one bit a pixel, rows padded to 16 bits, 1 where transparent; those pixels are
    // black in the colour image.
    const int stride = (size + 15) / 16 * 2;
    // For a size of 32 the stride is (32 + 15) / 16 * 2 = 4 bytes, so the mask takes 128 bytes. It
    // starts as all zeros, which means opaque.
    std::vector<unsigned char> maskBits(static_cast<size_t>(stride * size), 0);
    if (HDC dc = ::CreateCompatibleDC(nullptr))
    {
        HGDIOBJ old = ::SelectObject(dc, colour);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (::GetPixel(dc, x, y) == RGB(255, 255, 255))
                {
                    // The leftmost pixel is the highest bit of its byte: x = 10 sets the bit 0x20
                    // in the second byte of the row.
                    maskBits[static_cast<size_t>(y * stride + x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
                    ::SetPixel(dc, x, y, 0);
                }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    // CreateIconIndirect copies both bitmaps, so they are deleted below whether or not the icon
    // was made. The caller owns the icon and has to destroy it.
    HICON icon = mask ? ::CreateIconIndirect(&info) : nullptr;
    if (mask)
        ::DeleteObject(mask);
    ::DeleteObject(colour);
    return icon;
}

// The path and the labels both take their cells from cellOf, so the line joins the cells in the
// very order in which they are numbered. Path, cell borders and labels are painted in that
// sequence because the later ones have to cover the earlier ones.
HBITMAP DrawOrderPicture(int order, int width, int height, HFONT font)
{
    HDC dc = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HBITMAP bitmap = NewWhitePicture(width, height, dc, oldBitmap);
    if (!bitmap)
        return nullptr;
    const int columns = 3, rows = 2;
    // One pixel is held back so that the closing line still falls inside the picture: a width of
    // 100 gives cells of 33 and lines at 0, 33, 66 and 99.
    const int cellWidth = (width - 1) / columns, cellHeight = (height - 1) / rows;
    // The cell of the k-th label (from 0) in this order.
    auto cellOf = [&](int k, int& row, int& column)
    {
        row = k / columns;
        column = k % columns;
        // Order 0 runs the second row backwards: k = 3, 4 and 5, labelled 4, 5 and 6, land in
        // columns 2, 1 and 0.
        if (order == 0 && row % 2 == 1)
            column = columns - 1 - column;
    };
    // Order 2 names a cell by its position, so there is no sequence to draw as a path.
    if (order != 2)
    {
        POINT path[columns * rows];
        for (int k = 0; k < columns * rows; ++k)
        {
            int row = 0, column = 0;
            cellOf(k, row, column);
            path[k] = POINT{column * cellWidth + cellWidth / 2, row * cellHeight + cellHeight / 2};
        }
        HPEN pathPen = ::CreatePen(PS_SOLID, 2, RGB(120, 160, 255));
        HGDIOBJ oldPen = ::SelectObject(dc, pathPen);
        ::Polyline(dc, path, columns * rows);
        ::SelectObject(dc, oldPen);
        ::DeleteObject(pathPen);
    }
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    for (int c = 0; c <= columns; ++c)
    {
        ::MoveToEx(dc, c * cellWidth, 0, nullptr);
        ::LineTo(dc, c * cellWidth, rows * cellHeight + 1);
    }
    for (int r = 0; r <= rows; ++r)
    {
        ::MoveToEx(dc, 0, r * cellHeight, nullptr);
        ::LineTo(dc, columns * cellWidth + 1, r * cellHeight);
    }
    ::SelectObject(dc, oldPen);
    // The labels stand on white over the path, which then runs between them.
    HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::SetTextColor(dc, RGB(0, 0, 0));
    for (int k = 0; k < columns * rows; ++k)
    {
        int row = 0, column = 0;
        cellOf(k, row, column);
        CString label;
        // Column comes before row and both count from 1, so the last cell, k = 5, reads 3_2.
        if (order == 2)
            label.Format(L"%d_%d", column + 1, row + 1);
        else
            label.Format(L"%d", k + 1);
        RECT cell{column * cellWidth + 1, row * cellHeight + 1, (column + 1) * cellWidth,
                  (row + 1) * cellHeight};
        ::DrawTextW(dc, label, -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    return bitmap;
}

CString ProjectFolder()
{
    return MT_HOOK(projectFolder)();
}

// The folder of the program's way-point file, without its closing backslash.
CString WaypointFolder()
{
    CString folder = MT_HOOK(waypointFolder)();
    // FolderOf returns a folder without a closing backslash, and the two results are compared as
    // text, so this one has to end the same way.
    folder.TrimRight(L'\\');
    return folder;
}

// A path without a backslash gives an empty folder, which then compares as different from the
// way-point folder.
CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    return slash >= 0 ? path.Left(slash) : CString();
}
} // namespace

// ---- Grid Generation ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGridGenerationDlg, CStackDialog)
ON_BN_CLICKED(IDC_GG_OK, &CGridGenerationDlg::OnOK)
ON_EN_CHANGE(IDC_GG_WIDTH, &CGridGenerationDlg::OnWidthChange)
ON_EN_CHANGE(IDC_GG_HEIGHT, &CGridGenerationDlg::OnWidthChange)
ON_EN_CHANGE(IDC_GG_AREA, &CGridGenerationDlg::OnAreaChange)
ON_EN_CHANGE(IDC_GG_COUNT, &CGridGenerationDlg::SolveCellSize)
ON_EN_CHANGE(IDC_GG_ORIENTATION, &CGridGenerationDlg::OnOrientationChange)
ON_CBN_SELCHANGE(IDC_GG_UNITS, &CGridGenerationDlg::OnUnitsChange)
ON_BN_CLICKED(IDC_GG_SQUARE, &CGridGenerationDlg::OnSquare)
ON_BN_CLICKED(IDC_GG_HEXAGON, &CGridGenerationDlg::OnHexagon)
ON_BN_CLICKED(IDC_GG_WITH_WAYPOINTS, &CGridGenerationDlg::OnCountModeChange)
ON_BN_CLICKED(IDC_GG_INSIDE, &CGridGenerationDlg::OnCountModeChange)
ON_BN_CLICKED(IDC_GG_INTERSECTING, &CGridGenerationDlg::OnCountModeChange)
ON_BN_CLICKED(IDC_GG_GRID_LINES, &CGridGenerationDlg::OnOutputGridLines)
ON_BN_CLICKED(IDC_GG_ALIGNMENT, &CGridGenerationDlg::OnAlignmentPoint)
END_MESSAGE_MAP()

CGridGenerationDlg::CGridGenerationDlg(const CGridLayoutValues& parentValues, CWnd* parent)
    : CStackDialog(IDD_MT_GRID_GENERATION, parent), m_Parent(parentValues)
{
    RegisterMapToolsResources();
}

// EndDialog does not leave the running handler, so callers have to return by themselves after this
// call and must not go on to use the missing area.
void CGridGenerationDlg::CloseForMissingArea()
{
    ShowId(IDS_SELECT_AREA_FEATURE);
    EndDialog(IDCANCEL);
}

BOOL CGridGenerationDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    const bool view = MT_HOOK(hasView)();
    if (!view)
    {
        ShowId(IDS_NO_OPEN_VIEW);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (!IsGridAreaSelected())
    {
        CloseForMissingArea();
        return TRUE;
    }
    auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_GG_UNITS));
    // The index in the combo box is used as the unit's index in the table, so the names have to
    // stay in table order.
    for (int i = 0; i < CDistanceUnits::Count; ++i)
        units->AddString(GetDistanceUnitName(i));
    units->SetCurSel(m_Parent.unit);
    m_nUnit = m_Parent.unit;
    m_dWidth = m_Parent.width;
    m_dHeight = m_Parent.height;
    m_dArea = m_Parent.area;
    m_dOrientation = m_Parent.angle;
    m_Align = m_Parent.align;
    m_bGridLines = m_Parent.gridLines ? 1 : 0;
    m_labelOrder = m_Parent.labelOrder;
    m_cellShape = m_Parent.gridType;
    GetDlgItem(IDC_GG_HEIGHT)->EnableWindow(m_cellShape == 0);
    CheckDlgButton(IDC_GG_SQUARE, m_cellShape == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_GG_HEXAGON, m_cellShape == 1 ? BST_CHECKED : BST_UNCHECKED);
    // The counting mode is not part of the values the parent hands over, so it comes straight from
    // the profile.
    m_countMode = MtProfileInt(kPersist, L"CellNumType", 1);
    // RecountCells takes the unit from the combo box and not from m_nUnit, so the selection has to
    // be set before this call.
    m_nCountStatus = RecountCells(m_nCount, m_cellShape, m_dOrientation, m_dWidth, m_dHeight, m_countMode, true);
    WriteFields();
    return TRUE;
}

// Setting the text of an edit control raises its change notification, which would run the handlers
// in the middle of the transfer. While m_bUpdating is set they return at once, so values are to be
// shown through this method and not by a bare UpdateData(FALSE).
void CGridGenerationDlg::WriteFields()
{
    m_bUpdating = true;
    UpdateData(FALSE);
    m_bUpdating = false;
}

// The count field can hold a text in place of a number: >5000 for status 1 and ERROR for status 2.
// When reading, either text leaves m_nCount as it was, so that a change in another field is not
// refused because of it. When writing, the number goes in first and the text then replaces it.
void CGridGenerationDlg::ExchangeCellCount(CDataExchange* pDX)
{
    if (pDX->m_bSaveAndValidate)
    {
        CString text;
        GetDlgItemText(IDC_GG_COUNT, text);
        if (text == L">5000" || text == L"ERROR")
            return;
        DDX_Text(pDX, IDC_GG_COUNT, m_nCount);
        DDV_MinMaxInt(pDX, m_nCount, 0, 5000);
        return;
    }
    DDX_Text(pDX, IDC_GG_COUNT, m_nCount);
    if (m_nCountStatus == 1)
        SetDlgItemText(IDC_GG_COUNT, L">5000");
    else if (m_nCountStatus == 2)
        SetDlgItemText(IDC_GG_COUNT, L"ERROR");
}

void CGridGenerationDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_GG_UNITS, m_nUnit);
    DDX_Text(pDX, IDC_GG_WIDTH, m_dWidth);
    DDV_MinMaxDouble(pDX, m_dWidth, 1e-6, 1e21);
    DDX_Text(pDX, IDC_GG_HEIGHT, m_dHeight);
    // The height field is disabled for hexagons and follows the width, so its range is not checked
    // for them.
    if (m_cellShape == 0)
        DDV_MinMaxDouble(pDX, m_dHeight, 1e-6, 1e21);
    DDX_Text(pDX, IDC_GG_AREA, m_dArea);
    DDV_MinMaxDouble(pDX, m_dArea, 1e-14, 1e21);
    DDX_Text(pDX, IDC_GG_ORIENTATION, m_dOrientation);
    DDV_MinMaxDouble(pDX, m_dOrientation, -360, 360);
    DDX_Check(pDX, IDC_GG_GRID_LINES, m_bGridLines);
    // The radio group is numbered from 0, starting at this button, and that number is passed on to
    // the engine as the counting mode.
    DDX_Radio(pDX, IDC_GG_WITH_WAYPOINTS, m_countMode);
    ExchangeCellCount(pDX);
}

// Reads the entry selected in the combo box, so a newly chosen unit counts even before UpdateData
// has moved it to m_nUnit. Fails when nothing is selected or the name is not in the unit table.
bool CGridGenerationDlg::GetUnitFactor(double& factor)
{
    auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_GG_UNITS));
    const int sel = units ? units->GetCurSel() : -1;
    if (sel < 0)
        return false;
    CString name;
    units->GetLBText(sel, name);
    return GridLengthOfUnit(name, factor);
}

// Takes the sizes as arguments and leaves the dialog's own width and height alone, which lets
// SolveCellSize try out sizes. The result is the engine's status, and the number of cells comes
// back in count. A missing unit or area gives a count of 0 with COUNT_ERROR, and a missing area
// also closes the dialog.
int CGridGenerationDlg::RecountCells(int& count, int shape, double orientation, double width, double height, int mode,
                                     bool limit)
{
    double factor = 0;
    if (!GetUnitFactor(factor))
    {
        count = 0;
        return CGridGenerator::COUNT_ERROR;
    }
    CPolyline outline;
    std::vector<CPolyline> rings;
    if (!GetGridArea(outline, rings))
    {
        CloseForMissingArea();
        count = 0;
        return CGridGenerator::COUNT_ERROR;
    }
    CGridGenerator engine(EngineHooks());
    // The outline is in grid coordinates while the sizes are in the chosen unit, so the factor
    // brings them to the same unit.
    if (shape == 1)
        return engine.CountHexCells(count, rings, outline, m_Align, orientation, width * factor, mode, limit);
    return engine.CountSquareCells(count, rings, outline, m_Align, orientation, width * factor, height * factor, mode,
                                   limit);
}

// The width of a hexagon is the length of its side, and its area is 3 times the square of the side
// times half the root of 3. A width of 10 gives about 259.8 for a hexagon and, with a height of
// 10, 100 for a square. OnAreaChange holds the inverse, so the two have to be changed together.
double CGridGenerationDlg::ComputeCellArea() const
{
    return m_cellShape == 1 ? 3 * m_dWidth * m_dWidth * 0.8660254037844 : m_dWidth * m_dHeight;
}

void CGridGenerationDlg::CountAndShow()
{
    m_nCountStatus = RecountCells(m_nCount, m_cellShape, m_dOrientation, m_dWidth, m_dHeight, m_countMode, true);
    WriteFields();
}

// Serves edits of the width and of the height, and also a change of shape through OnSquare and
// OnHexagon. If a field fails its check, the handler stops before the area and the count are
// worked out.
void CGridGenerationDlg::OnWidthChange()
{
    if (m_bUpdating || !UpdateData(TRUE))
        return;
    // A hexagon has one size: its height field follows the width.
    if (m_cellShape == 1)
        m_dHeight = m_dWidth;
    m_dArea = ComputeCellArea();
    CountAndShow();
}

void CGridGenerationDlg::OnAreaChange()
{
    if (m_bUpdating)
        return;
    const double old = m_dArea;
    // A refused entry is replaced by the last area, so the field does not keep a value that the
    // size was not derived from.
    if (!UpdateData(TRUE))
    {
        m_dArea = old;
        WriteFields();
        return;
    }
    // Turns ComputeCellArea round: 900 gives a square side of 30, and 259.8 gives a hexagon side
    // of about 10. Width and height both take the result, so an oblong cell becomes square when
    // its area is edited.
    const double side = m_cellShape == 1 ? std::sqrt(m_dArea / 2.5980762113531997) : std::sqrt(m_dArea);
    if (side != m_dWidth || side != m_dHeight)
        m_dWidth = m_dHeight = side;
    CountAndShow();
}

void CGridGenerationDlg::OnOrientationChange()
{
    if (m_bUpdating)
        return;
    const double old = m_dOrientation;
    if (!UpdateData(TRUE))
    {
        // The previous angle goes back into the field, and the count below is then taken with it.
        m_dOrientation = old;
        WriteFields();
    }
    CountAndShow();
}

void CGridGenerationDlg::OnUnitsChange()
{
    if (m_bUpdating)
        return;
    // Width and height keep their numbers when the unit changes: 30 stays 30 but now means another
    // length, so the cells have to be counted again.
    UpdateData(TRUE);
    CountAndShow();
}

void CGridGenerationDlg::OnSquare()
{
    // The shape is set before the fields are read, because the exchange checks the height's range
    // for square cells alone.
    m_cellShape = 0;
    GetDlgItem(IDC_GG_HEIGHT)->EnableWindow(TRUE);
    OnWidthChange();
}

void CGridGenerationDlg::OnHexagon()
{
    m_cellShape = 1;
    GetDlgItem(IDC_GG_HEIGHT)->EnableWindow(FALSE);
    m_dHeight = m_dWidth;
    // Puts a readable height into the disabled field, since OnWidthChange starts by reading every
    // field back.
    WriteFields();
    OnWidthChange();
}

// The number in the count field is kept as the goal. Another way of counting reaches it at another
// size, so the size is solved again and not just the count.
void CGridGenerationDlg::OnCountModeChange()
{
    UpdateData(TRUE);
    SolveCellSize();
}

void CGridGenerationDlg::OnOutputGridLines()
{
    UpdateData(TRUE);
    // Stored at once, so the choice outlives a cancelled dialog. CGridLayoutDlg reads this same
    // key when it opens.
    MtWriteProfileInt(L"Grid Generation", L"Grid Line", m_bGridLines);
}

void CGridGenerationDlg::OnAlignmentPoint()
{
    CString title;
    title.LoadString(IDS_MT_FROM_POINT);
    const int switches[5] = {1, 1, 1, 1, 1};
    // An alignment point outside the zone (or none yet) opens the choice without a position.
    CGeoPosition position;
    if (!CGeoPosition::FromProjected(m_Align.x, m_Align.y, 0.0, position))
        position = CGeoPosition();
    // The position goes in as the starting point and comes back as the choice. A cancelled choice
    // leaves m_Align and the stored coordinates alone.
    if (!MT_HOOK(selectPoint)(title, 2, switches, position))
        return;
    m_Align = CPoint2D(position.GetX(), position.GetY());
    CString text;
    text.Format(L"%f", m_Align.x);
    MtWriteProfileString(kPersist, L"GridAlignmentPointX", text);
    text.Format(L"%f", m_Align.y);
    MtWriteProfileString(kPersist, L"GridAlignmentPointY", text);
}

// Searches for the cell size that gives the requested number of cells. It starts from an even
// share of the area, takes one proportional step to get a second sample, then follows the straight
// line through two samples, and finally moves in halving steps. The count changes in jumps, so an
// exact match may not exist; the search then ends with the last size tried and its real count.
void CGridGenerationDlg::SolveCellSize()
{
    if (m_bUpdating)
        return;
    const int oldN = m_nCount;
    if (!UpdateData(TRUE))
    {
        m_nCount = oldN;
        WriteFields();
        return;
    }
    const int N = m_nCount;
    double A = 0;
    if (!GetGridAreaSize(A))
    {
        CloseForMissingArea();
        return;
    }
    double factor = 0;
    // The factor is a divisor below. Testing for not greater than zero also turns away a value
    // that is not a number.
    if (!GetUnitFactor(factor) || !(factor > 0))
        return;
    // The first guess is the side of a square holding an even share: an area of 90000 for 100
    // cells gives 30. The area is in grid units, so the result is then divided by the factor to
    // get the chosen unit. Hexagons start from the same guess and leave the correction to the
    // search.
    double s = N > 0 ? std::sqrt(A / N) : A;
    s /= factor;
    // A requested count of 0 gives no size to search for: keep the size and only count again.
    if (N <= 0)
    {
        CountAndShow();
        return;
    }
    int count = 0;
    // Each trial uses one size for width and height, so solving for a count turns an oblong cell
    // into a square one. The status stays in m_nCountStatus, where the steps below and the count
    // field look for it.
    auto countAt = [&](double size, bool limit) {
        m_nCountStatus = RecountCells(count, m_cellShape, m_dOrientation, size, size, m_countMode, limit);
        return m_nCountStatus;
    };
    countAt(s, true);
    // Status 1 means too many cells to count, so the size is doubled, which cuts the number to
    // about a quarter.
    if (m_nCountStatus == 1)
    {
        s *= 2;
        countAt(s, true);
    }
    struct Pair
    {
        double size;
        int count;
    };
    Pair P{s, count};
    // The step is the relative error applied to the size: 120 cells at size 30 with 100 wanted
    // give a step of 6, so 36 is tried next.
    double delta = std::fabs(static_cast<double>(static_cast<long long>(count - N))) / N * s;
    if (count != N)
    {
        // Too many cells call for larger ones and too few for smaller ones. A count of 0 makes the
        // step as large as the size itself, so the size is halved there instead of falling to
        // zero.
        if (count > N)
            s += delta;
        else
            s = (s - delta <= 0) ? s / 2 : s - delta;
        countAt(s, true);
        // Still too many cells after the step: the size grows by a further half and then a further
        // quarter of that step.
        if (m_nCountStatus == 1)
        {
            s += delta / 2;
            countAt(s, true);
            if (m_nCountStatus == 1)
            {
                s += delta / 4;
                countAt(s, true);
            }
        }
    }
    Pair Q{s, count};
    // Orders the two starting samples so that P has the smaller size.
    if (Q.size < P.size)
        std::swap(P, Q);
    bool useSecant = true;
    double previousGap = 1e200, slope = 1.0, previous = 0;
    // The limit of 200 passes ends a search in which the count jumps over the requested number.
    for (int guard = 0; count != N && guard < 200; ++guard)
    {
        // The search stops when a trial gave no usable count, when the slope is too flat or too
        // steep to work with, or when the step has shrunk to 0.001. The slope starts at 1.0 so
        // that the first pass gets through this test.
        if (m_nCountStatus == 1 || std::fabs(std::trunc(slope)) <= 1e-6 || !(slope < 1e200) || m_nCountStatus == 2 ||
            !(delta > 0.001))
            break;
        if (useSecant && P.count != Q.count)
        {
            previous = s;
            // The line through both samples is solved for N. Counts of 120 at size 30 and 80 at
            // size 36 give a slope of about -6.67 and an intercept of 320, so 100 cells are
            // expected at size 33.
            slope = (P.count - Q.count) / (P.size - Q.size);
            const double intercept = P.count - slope * P.size;
            s = (N - intercept) / slope;
            // The line can point to a size of zero or less, which no cell can have, so half the
            // smaller sample is tried instead.
            if (s <= 0)
                s = std::min(P.size, Q.size) / 2;
            countAt(s, false);
            if (count == N)
                break;
            const double gap = std::fabs(std::trunc(static_cast<double>(P.count - Q.count)));
            // The line has stopped helping when a trial repeats a known count, or when the gap
            // between the two samples is still more than half of the previous one. The huge
            // starting value of previousGap lets the first pass through the second test.
            if (count == P.count || count == Q.count || previousGap / 2 < gap)
                useSecant = false;
            previousGap = gap;
            if (count >= N)
                Q = {s, count};
            else
                P = {s, count};
        }
        else
        {
            useSecant = false;
            // Moves by half of the previous move: after a move of 4 come steps of 2, 1 and 0.5, in
            // the direction the last count asks for. If the line was not used at all, previous is
            // still 0 and the first step is half the size.
            delta = std::fabs(previous - s) / 2;
            previous = s;
            if (count > N)
                s += delta;
            else if (count < N)
                s -= delta;
            countAt(s, false);
        }
    }
    // The field shows the count that was reached, which can differ from the number typed.
    m_nCount = count;
    // A size that is unchanged, negative or not a number is not taken over. The fields are still
    // rewritten, because the count and its status may have changed.
    if ((s == m_dWidth && s == m_dHeight) || s < 0 || std::isnan(s))
    {
        m_dArea = ComputeCellArea();
        WriteFields();
        return;
    }
    m_dWidth = m_dHeight = s;
    m_dArea = ComputeCellArea();
    WriteFields();
}

void CGridGenerationDlg::OnOK()
{
    auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_GG_UNITS));
    // The unit is taken from the combo box; the other values are stored as the change handlers
    // left them in the members.
    m_nUnit = units->GetCurSel();
    MtWriteProfileInt(kPersist, L"GridUnits", m_nUnit);
    MtWriteProfileString(kPersist, L"GridWidth", FormatLf(m_dWidth));
    MtWriteProfileString(kPersist, L"GridHeight", FormatLf(m_dHeight));
    MtWriteProfileString(kPersist, L"GridArea", FormatLf(m_dArea));
    MtWriteProfileString(kPersist, L"GridAngle", FormatLf(m_dOrientation));
    MtWriteProfileInt(kPersist, L"GridOutputCells", m_bGridLines);
    // Nothing in this dialog's handlers edits the label order, so it is written back as it came
    // from the parent's values.
    MtWriteProfileInt(kPersist, L"GridLabelOrder", m_labelOrder);
    MtWriteProfileInt(kPersist, L"GridType", m_cellShape);
    MtWriteProfileInt(kPersist, L"CellNumType", m_countMode);
    // Whole degrees are tested: -360, 0 and 360 pass, while 90 brings up the message. It is advice
    // and does not stop the dialog from closing with OK.
    const long long whole = static_cast<long long>(m_dOrientation);
    if (whole % 360 != 0 || m_cellShape == 1)
        AfxMessageBox(L"You have selected either hexagons or an angle other than 0 or 360. The disribution setting of "
                      L"\"Unalligned\" is not compatable with these settings. It is strongly suggested that you change "
                      L"any rules that specify \"Unalligned\" as a distribution to a different distribution.");
    CStackDialog::OnOK();
}

// ---- Labeling Order ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLabelingOrderDlg, CDialog)
ON_BN_CLICKED(IDC_LO_SEQUENTIAL, &CLabelingOrderDlg::OnOrderClicked)
ON_BN_CLICKED(IDC_LO_LINEAR, &CLabelingOrderDlg::OnOrderClicked)
ON_BN_CLICKED(IDC_LO_ROW_COLUMN, &CLabelingOrderDlg::OnOrderClicked)
ON_EN_CHANGE(IDC_LO_PREFIX, &CLabelingOrderDlg::OnPrefixChange)
END_MESSAGE_MAP()

CLabelingOrderDlg::CLabelingOrderDlg(int cellShape, CWnd* parent)
    : CDialog(IDD_MT_LABELING_ORDER, parent), m_cellShape(cellShape)
{
    RegisterMapToolsResources();
}

CLabelingOrderDlg::~CLabelingOrderDlg()
{
    // The dialog owns the pictures it gave to the static controls, so it deletes them itself.
    for (HBITMAP& picture : m_hPictures)
        if (picture)
        {
            ::DeleteObject(picture);
            picture = nullptr;
        }
}

void CLabelingOrderDlg::ShowPictures()
{
    CFont font;
    // The font is needed just while the pictures are drawn and goes away with this function. The
    // negative height asks for characters 9 pixels high.
    font.CreateFont(-9, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    const int ids[3] = {IDC_LO_PICTURE0, IDC_LO_PICTURE1, IDC_LO_PICTURE2};
    for (int order = 0; order < 3; ++order)
    {
        auto* control = static_cast<CStatic*>(GetDlgItem(ids[order]));
        if (!control)
            continue;
        CRect rc;
        control->GetClientRect(&rc);
        HBITMAP picture =
            DrawOrderPicture(order, rc.Width(), rc.Height(), static_cast<HFONT>(font.GetSafeHandle()));
        // The control gets the new picture before the old one is deleted, so it is not left
        // holding a deleted bitmap.
        control->SetBitmap(picture);
        if (m_hPictures[order])
            ::DeleteObject(m_hPictures[order]);
        m_hPictures[order] = picture;
    }
}

BOOL CLabelingOrderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowPictures();
    const bool square = m_cellShape != 1;
    // Hexagons offer no choice of order, so the buttons and two of the pictures give way to a
    // note. The first picture is not in this list and keeps its state for both shapes.
    for (int id : {IDC_LO_PICTURE1, IDC_LO_PICTURE2, IDC_LO_SEQUENTIAL, IDC_LO_LINEAR, IDC_LO_ROW_COLUMN})
        GetDlgItem(id)->ShowWindow(square ? SW_SHOW : SW_HIDE);
    GetDlgItem(IDC_LO_HEX_NOTE)->ShowWindow(square ? SW_HIDE : SW_SHOW);
    ShowStartY();
    return TRUE;
}

// Labels of order 2 consist of a column and a row, so that order alone gets a second starting
// number.
void CLabelingOrderDlg::ShowStartY()
{
    const int show = m_labelOrder == 2 ? SW_SHOW : SW_HIDE;
    GetDlgItem(IDC_LO_START_Y)->ShowWindow(show);
    GetDlgItem(IDC_LO_START_Y_LABEL)->ShowWindow(show);
}

void CLabelingOrderDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LO_PREFIX, m_strPrefix);
    DDX_Text(pDX, IDC_LO_START_X, m_nStartX);
    DDX_Text(pDX, IDC_LO_START_Y, m_nStartY);
    DDX_Check(pDX, IDC_LO_ADD_EXISTING, m_bAddToExisting);
    // For hexagons the radio group is written but not read back, so the hidden buttons cannot
    // change the order that the caller put in.
    if (m_cellShape != 1 || !pDX->m_bSaveAndValidate)
        DDX_Radio(pDX, IDC_LO_SEQUENTIAL, m_labelOrder);
    // Doing this on every exchange lets OnOrderClicked switch the field by calling UpdateData
    // alone.
    if (GetSafeHwnd())
        ShowStartY();
}

void CLabelingOrderDlg::OnOrderClicked()
{
    UpdateData(TRUE);
}

void CLabelingOrderDlg::OnOK()
{
    // The order is taken from the buttons themselves, and it stays as it was when none of them is
    // checked.
    if (m_cellShape != 1)
    {
        if (IsDlgButtonChecked(IDC_LO_SEQUENTIAL))
            m_labelOrder = 0;
        else if (IsDlgButtonChecked(IDC_LO_LINEAR))
            m_labelOrder = 1;
        else if (IsDlgButtonChecked(IDC_LO_ROW_COLUMN))
            m_labelOrder = 2;
    }
    CDialog::OnOK();
}

void CLabelingOrderDlg::OnPrefixChange()
{
    UpdateData(TRUE);
    if (m_strPrefix.Find(L',') >= 0)
    {
        // A comma clears the whole prefix, not just the comma. Writing the empty text back raises
        // the change notification once more, which then finds no comma and ends there.
        m_strPrefix.Empty();
        ShowId(IDS_MT_PREFIX_COMMA);
        UpdateData(FALSE);
    }
}

// ---- Grid Layout -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGridLayoutDlg, CStackDialog)
ON_BN_CLICKED(IDC_GL_REMOVE, &CGridLayoutDlg::OnRemoveSelected)
ON_BN_CLICKED(IDC_GL_ADD, &CGridLayoutDlg::OnAddWaypointType)
ON_BN_CLICKED(IDC_GL_GENERATE, &CGridLayoutDlg::OnGenerateGrid)
ON_BN_CLICKED(IDC_GL_CHANGE, &CGridLayoutDlg::OnChangeSettings)
ON_BN_CLICKED(IDC_GL_SAVE, &CGridLayoutDlg::SaveRulesFile)
ON_BN_CLICKED(IDC_GL_LOAD, &CGridLayoutDlg::LoadRulesFile)
ON_BN_CLICKED(IDC_GL_GRID_LINES, &CGridLayoutDlg::OnOutputGridlines)
ON_NOTIFY(NM_CLICK, IDC_GL_RULES, &CGridLayoutDlg::OnRuleListClick)
ON_NOTIFY(NM_DBLCLK, IDC_GL_RULES, &CGridLayoutDlg::OnRuleListDoubleClick)
END_MESSAGE_MAP()

CGridLayoutDlg::CGridLayoutDlg(CWnd* parent) : CStackDialog(IDD_MT_GRID_LAYOUT, parent)
{
    RegisterMapToolsResources();
    m_Rules.reserve(10);
}

CGridLayoutDlg::~CGridLayoutDlg()
{
    if (m_hShapeIcon)
        ::DestroyIcon(m_hShapeIcon);
    // The list owns its rules through plain pointers, whether they were made here, taken from
    // CPointLayoutDlg or loaded from a file. Code that drops a rule from the list has to delete it
    // as well.
    for (CGridRule* r : m_Rules)
        delete r;
}

void CGridLayoutDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GL_RULES, m_RuleList);
    DDX_Control(pDX, IDC_GL_ICON, m_TypeIcon);
    // DDX_Check works on an int, so a local carries the flag in both directions.
    int lines = m_Values.gridLines ? 1 : 0;
    DDX_Check(pDX, IDC_GL_GRID_LINES, lines);
    m_Values.gridLines = lines != 0;
    DDX_Text(pDX, IDC_GL_WIDTH, m_strWidth);
    DDX_Text(pDX, IDC_GL_TYPE, m_strType);
    DDX_Text(pDX, IDC_GL_UNITS, m_strUnits);
    DDX_Text(pDX, IDC_GL_HEIGHT, m_strHeight);
    DDX_Text(pDX, IDC_GL_ANGLE, m_strAngle);
}

BOOL CGridLayoutDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CRect client;
    GetClientRect(&client);
    // The dialog font's average character width plus its internal leading.
    const int cw = 8;
    const wchar_t* headings[] = {L"Rank", L"Style", L"%Area", L"Placement"};
    m_RuleList.InsertColumn(0, L"Icon", LVCFMT_LEFT, 33);
    int used = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int len = static_cast<int>(wcslen(headings[i]));
        m_RuleList.InsertColumn(i + 1, headings[i], LVCFMT_LEFT, len * cw + (i == 0 ? 3 : 0));
        used += len;
    }
    used += 4; // "Icon"
    // The last column takes the width that is left. The other headings have 27 characters, 216
    // pixels at 8 each, so a client width of 400 leaves 184. The minimum of 40 keeps the column
    // visible in a narrow window.
    m_RuleList.InsertColumn(5, L"Description", LVCFMT_LEFT, std::max(client.Width() - used * cw, 40));
    const bool view = MT_HOOK(hasView)();
    if (!view)
    {
        ShowId(IDS_NO_OPEN_VIEW);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (!IsGridAreaSelected())
    {
        ShowId(IDS_SELECT_AREA_FEATURE);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    int unit = MtProfileInt(kPersist, L"GridUnits", 7);
    // A stored unit outside 0 to 12 becomes 0, while a missing entry gets the default of 7 above.
    if (unit < 0 || unit > 12)
        unit = 0;
    m_Values.unit = unit;
    m_Values.width = ParseProfileDouble(L"GridWidth", L"30.0");
    m_Values.height = ParseProfileDouble(L"GridHeight", L"30.0");
    m_Values.area = ParseProfileDouble(L"GridArea", L"900.0");
    m_Values.angle = ParseProfileDouble(L"GridAngle", L"0.0");
    m_Values.align =
        CPoint2D(ParseProfileDouble(L"GridAlignmentPointX", L"0.0"), ParseProfileDouble(L"GridAlignmentPointY", L"0.0"));
    m_Values.labelOrder = MtProfileInt(kPersist, L"GridLabelOrder", 0);
    m_Values.gridType = MtProfileInt(kPersist, L"GridType", 0);
    m_Values.gridLines = MtProfileInt(L"Grid Generation", L"Grid Line", 0) != 0;
    UpdateGridParameters();
    // An empty list gets one starting rule, shown as Every 1, centred, at 100 percent, so a grid
    // can be generated without editing any rules.
    if (m_Rules.empty())
    {
        auto* rule = new CGridRule();
        rule->m_strDescription = L"Waypoint";
        rule->m_nType = CGridRule::TypeEvery;
        rule->m_nEvery = 1;
        rule->m_nPlacement = CGridRule::PlaceCentered;
        rule->m_nPercent = 100;
        rule->m_nPatternWidth = 2;
        rule->m_nPatternHeight = 2;
        // Two rows of two entries, which have to agree with the pattern width and height set
        // above.
        rule->m_Rows = {{0, 0}, {0, 1}};
        m_Rules.push_back(rule);
    }
    FillRuleList();
    return TRUE;
}

// Builds the shown texts from m_Values, so it has to be called after each change of those values.
// Without a window it prepares the strings and leaves the controls and the icon alone.
void CGridLayoutDlg::UpdateGridParameters()
{
    m_strType = m_Values.gridType == 1 ? L"Hexagon" : L"Square";
    const int unit = (m_Values.unit >= 0 && m_Values.unit < CDistanceUnits::Count) ? m_Values.unit : 0;
    m_strUnits = CString(L"Linear Units: ") + GetDistanceUnitName(unit);
    m_strAngle.Format(L"Grid Angle: %g", m_Values.angle);
    m_strHeight.Format(L"Height: %g", m_Values.height);
    m_strWidth.Format(L"Width: %g", m_Values.width);
    if (GetSafeHwnd())
    {
        UpdateData(FALSE);
        // The 32 x 32 icon of the cell shape beside its name.
        HICON shape = MakeCellShapeIcon(m_Values.gridType, kShapeIconSize);
        m_TypeIcon.SetIconSize(kShapeIconSize, kShapeIconSize);
        // The new icon is in place before the old one is destroyed, and m_hShapeIcon then keeps
        // the new one for the destructor.
        m_TypeIcon.SetIcon(shape);
        if (m_hShapeIcon)
            ::DestroyIcon(m_hShapeIcon);
        m_hShapeIcon = shape;
    }
}

void CGridLayoutDlg::SetupImageList()
{
    // The list is built on the first fill and kept, since FillRuleList comes through here each
    // time.
    if (m_pImageList)
        return;
    m_pImageList = std::make_unique<CImageList>();
    m_pImageList->Create(32, 32, ILC_COLOR32 | ILC_MASK, 0, 8);
    m_pImageList->SetBkColor(RGB(255, 255, 255));
    const int count = MT_HOOK(symbolCount)();
    // The position in the image list is the symbol number that a rule keeps in m_nIcon, so the
    // icons have to be added in symbol order.
    for (int i = 0; i < count; ++i)
        m_pImageList->Add(MT_HOOK(symbolIcon)(i));
    m_RuleList.SetImageList(m_pImageList.get(), LVSIL_SMALL);
}

// Row i shows m_Rules[i], and the handlers use the row number as the index into m_Rules. The list
// therefore has to be filled again after a change and must not be sorted on its own.
void CGridLayoutDlg::FillRuleList()
{
    m_RuleList.DeleteAllItems();
    SetupImageList();
    CString text;
    for (size_t i = 0; i < m_Rules.size(); ++i)
    {
        const CGridRule& r = *m_Rules[i];
        const int row = m_RuleList.InsertItem(static_cast<int>(i), L"Icon", r.m_nIcon);
        if (r.m_bIgnoreWeight)
            text = L"Ignore";
        else
            text.Format(L"%i", static_cast<int>(r.m_nWeight));
        m_RuleList.SetItemText(row, 1, text);
        if (r.m_nType == 0)
            text = L"Pattern";
        else if (r.m_nType == 1)
            text.Format(L"Every %i", static_cast<int>(r.m_nEvery));
        else if (r.m_nType == 2)
            text = L"All";
        else
            text = L"ERROR";
        m_RuleList.SetItemText(row, 2, text);
        text.Format(L"%i", static_cast<int>(r.m_nPercent));
        m_RuleList.SetItemText(row, 3, text);
        const wchar_t* placements[] = {L"Centered", L"Unalligned", L"Random"};
        // The range check keeps an unknown placement from reading past the three names.
        m_RuleList.SetItemText(row, 4, (r.m_nPlacement >= 0 && r.m_nPlacement <= 2) ? placements[r.m_nPlacement] : L"ERROR");
        m_RuleList.SetItemText(row, 5, r.m_strDescription);
    }
    m_RuleList.Invalidate();
}

void CGridLayoutDlg::OnRemoveSelected()
{
    // Removing a row moves the ones below it up, so the search starts from the top again after
    // each deletion. Rule and row go together, which keeps the numbers matching until the loop
    // finds no more selected rows.
    for (;;)
    {
        const int row = m_RuleList.GetNextItem(-1, LVNI_SELECTED);
        if (row < 0 || static_cast<size_t>(row) >= m_Rules.size())
            break;
        delete m_Rules[static_cast<size_t>(row)];
        m_Rules.erase(m_Rules.begin() + row);
        m_RuleList.DeleteItem(row);
    }
    FillRuleList();
}

void CGridLayoutDlg::OnAddWaypointType()
{
    CPointLayoutDlg dlg(this);
    dlg.m_nGridType = m_Values.gridType;
    dlg.m_dGridAngle = m_Values.angle;
    dlg.m_pRules = &m_Rules;
    // TakeNewRule hands the rule over, and from then on this dialog has to delete it. A null
    // result adds nothing.
    if (dlg.DoModal() == IDOK)
        if (CGridRule* rule = dlg.TakeNewRule())
            m_Rules.push_back(rule);
    FillRuleList();
}

int CGridLayoutDlg::RowAtMessagePoint(NMHDR* nm)
{
    // The point of the tap that the notification carries, tested against each row's bounds.
    const CPoint pt = reinterpret_cast<NMITEMACTIVATE*>(nm)->ptAction;
    for (int i = 0; i < m_RuleList.GetItemCount(); ++i)
    {
        CRect rc;
        if (m_RuleList.GetItemRect(i, &rc, LVIR_BOUNDS) && rc.PtInRect(pt))
            return i;
    }
    return -1;
}

void CGridLayoutDlg::OnRuleListClick(NMHDR* nm, LRESULT* result)
{
    // A tap on any column selects the row, and a tap below the last row gives -1 and changes
    // nothing.
    const int row = RowAtMessagePoint(nm);
    if (row >= 0)
        m_RuleList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    *result = 0;
}

void CGridLayoutDlg::OnRuleListDoubleClick(NMHDR* nm, LRESULT* result)
{
    const int row = RowAtMessagePoint(nm);
    *result = 0;
    if (row < 0 || static_cast<size_t>(row) >= m_Rules.size())
        return;
    CPointLayoutDlg dlg(this);
    dlg.m_nGridType = m_Values.gridType;
    dlg.m_dGridAngle = m_Values.angle;
    dlg.m_pRules = &m_Rules;
    // The dialog gets the list's own rule and no copy to hand back, so ownership does not move and
    // a new fill is all that OK needs.
    dlg.m_pRule = m_Rules[static_cast<size_t>(row)];
    dlg.m_bEditing = true;
    if (dlg.DoModal() == IDOK)
        FillRuleList();
}

void CGridLayoutDlg::OnOutputGridlines()
{
    UpdateData(TRUE);
    MtWriteProfileInt(L"Grid Generation", L"Grid Line", m_Values.gridLines ? 1 : 0);
}

void CGridLayoutDlg::OnChangeSettings()
{
    // The settings dialog works on a copy, so cancelling it leaves m_Values as they were. A
    // hexagon has a single size, so its height is set to the width both before and after the
    // dialog.
    CGridLayoutValues values = m_Values;
    if (values.gridType == 1)
        values.height = values.width;
    CGridGenerationDlg dlg(values, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_Values.area = dlg.m_dArea;
    m_Values.width = dlg.m_dWidth;
    m_Values.angle = dlg.m_dOrientation;
    m_Values.gridLines = dlg.m_bGridLines != 0;
    m_Values.gridType = dlg.m_cellShape;
    m_Values.align = dlg.m_Align;
    m_Values.unit = dlg.m_nUnit;
    m_Values.height = m_Values.gridType == 1 ? m_Values.width : dlg.m_dHeight;
    UpdateGridParameters();
}

bool CGridLayoutDlg::ChooseNewWaypointFile(CString& path)
{
    CString ext, filter;
    ext.LoadString(IDS_MT_WAY_EXTENSION);
    filter.LoadString(IDS_MT_WAY_FILTER);
    // The grid's file becomes the program's way-point file, which the program reads from its
    // data folder: that is where the file belongs.
    const CString folder = WaypointFolder();
    const CString title = MT_HOOK(projectTitle)();
    if (!ChooseFile(true, ext, title + L"." + ext, 0x806, filter, folder, path))
        return false;
    // A dot counts as the start of an extension just when it follows the last backslash, since a
    // folder name may hold one too. A name ending in .txt loses that ending and gets the way-point
    // extension. The cut lies behind the backslash, so slash is still valid for taking the name
    // below.
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'\\');
    if (dot > slash)
        path = path.Left(dot);
    path += L"." + ext;
    const CString chosenFolder = FolderOf(path);
    const CString wanted = folder;
    if (chosenFolder.CompareNoCase(wanted) != 0)
    {
        const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
        CString text;
        text.Format(L"The file '%s' is not in the proper directory.\nSave it in '%s'?", static_cast<LPCTSTR>(name),
                    static_cast<LPCTSTR>(wanted));
        // Answering No keeps the chosen place. OnGenerateGrid then still writes the file there but
        // does not load it into the project.
        if (ShowMessage(text, MB_YESNO) == IDYES)
            path = wanted + L"\\" + name;
    }
    return true;
}

bool CGridLayoutDlg::ChooseExistingWaypointFile(CString& path)
{
    CString ext, filter;
    ext.LoadString(IDS_MT_WAY_EXTENSION);
    filter.LoadString(IDS_MT_WAY_FILTER);
    if (!ChooseFile(false, ext, CString(), 0x1804, filter, WaypointFolder(), path))
        return false;
    const int dot = path.ReverseFind(L'.');
    if (dot > path.ReverseFind(L'\\'))
        path = path.Left(dot);
    path += L"." + ext;
    return true;
}

// Stores the layout for the next time it opens. The alignment point is not among these values,
// because OnAlignmentPoint stores it as soon as it is chosen.
void CGridLayoutDlg::SaveSetup()
{
    MtWriteProfileInt(kPersist, L"GridUnits", m_Values.unit);
    MtWriteProfileString(kPersist, L"GridWidth", FormatLf(m_Values.width));
    MtWriteProfileString(kPersist, L"GridHeight", FormatLf(m_Values.height));
    MtWriteProfileString(kPersist, L"GridArea", FormatLf(m_Values.area));
    MtWriteProfileString(kPersist, L"GridAngle", FormatLf(m_Values.angle));
    MtWriteProfileInt(kPersist, L"GridOutputCells", m_Values.gridLines ? 1 : 0);
    MtWriteProfileInt(kPersist, L"GridLabelOrder", m_Values.labelOrder);
    MtWriteProfileInt(kPersist, L"GridType", m_Values.gridType);
}

// Asks for the labels, then for the file, generates into the writer, and at last either commits
// the result or abandons it. Cancelling one of the two questions returns to the open layout dialog
// before anything is generated. Once the engine has run, the settings are saved and the dialog
// closes, whatever the result.
void CGridLayoutDlg::OnGenerateGrid()
{
    CLabelingOrderDlg order(m_Values.gridType, this);
    order.m_labelOrder = m_Values.labelOrder;
    if (order.DoModal() != IDOK)
        return;
    // The order buttons are hidden for hexagons, so the order kept for square cells is left alone.
    if (m_Values.gridType != 1)
        m_Values.labelOrder = order.m_labelOrder;
    UpdateData(TRUE);
    double factor = 0;
    if (!GridLengthOfUnit(GetDistanceUnitName(m_Values.unit), factor))
        return;
    const double width = m_Values.width * factor, height = m_Values.height * factor;
    CPolyline outline;
    std::vector<CPolyline> rings;
    // The first point of the outline is read right below, so an empty outline is treated like a
    // missing area.
    if (!GetGridArea(outline, rings) || outline.GetNumPoints() < 1)
    {
        ShowId(IDS_SELECT_AREA_FEATURE);
        EndDialog(IDCANCEL);
        return;
    }
    const CPoint2D first = outline[0];
    CPoint2D second = first;
    // Lies at the grid angle from the first point, so the two together carry the direction of the
    // grid. The angle is kept in degrees and converted to radians here.
    second.MoveSideshot(m_Values.angle * kDegToRad, m_Values.width);
    const int flags = CGridGenerator::OUT_WAYPOINTS | CGridGenerator::OUT_LABELS |
                      (m_Values.gridLines ? CGridGenerator::OUT_CELLS : 0);
    CString path;
    // The points are written in the coordinate format the program reads its way-point file in.
    CPointTextWriter file(MT_HOOK(waypointFormat)(), MT_HOOK(latLonToGrid));
    // The grid is written to a copy beside the chosen file, which takes the file's place only
    // when the whole grid was written: a failed run leaves the file (often the project's
    // way-point file already) as it was.
    if (!order.m_bAddToExisting)
    {
        // The file is opened for replacement just after a path was chosen. The second argument
        // tells the writer whether the new points are added to what the file already holds.
        if (!ChooseNewWaypointFile(path) || !file.BeginReplace(path, false))
            return;
    }
    else if (!ChooseExistingWaypointFile(path) || !file.BeginReplace(path, true))
        return;
    // The message appears once, however many rules are unaligned, and the grid is still generated.
    if (m_Values.gridType == 1)
        for (const CGridRule* r : m_Rules)
            if (r->m_nPlacement == CGridRule::PlaceUnaligned)
            {
                ShowId(IDS_GRID_HEX_UNALIGNED);
                break;
            }
    CGridGenerator engine(EngineHooks());
    const int result =
        m_Values.gridType == 1
            ? engine.GenerateHexGrid(order.m_strPrefix, rings, outline, width, first, second, file, m_Values.align, flags,
                                     m_Values.labelOrder, m_Rules, order.m_nStartX, order.m_nStartY)
            : engine.GenerateSquareGrid(order.m_strPrefix, rings, outline, width, height, first, second, m_Values.angle,
                                        file, m_Values.align, flags, m_Values.labelOrder, m_Rules, order.m_nStartX,
                                        order.m_nStartY);
    // The commit has to come before the project is told to load the file further down, because
    // until then the chosen path does not hold the new grid.
    if (result > 0)
    {
        if (!file.Commit())
        {
            ShowId(IDS_GRID_WRITE_FAILED);
            SaveSetup();
            EndDialog(IDOK);
            return;
        }
    }
    else
        file.Abandon();
    switch (result)
    {
    case CGridGenerator::GRID_NOTHING: ShowId(IDS_GRID_NO_POINTS); break;
    case CGridGenerator::GRID_SIZE_TOO_SMALL: ShowId(IDS_GRID_SIZE_TOO_SMALL); break;
    case CGridGenerator::GRID_ALIGN_FAILED: ShowId(IDS_GRID_ALIGN_FAILED); break;
    case CGridGenerator::GRID_LINE_FAILED:
    case CGridGenerator::GRID_ENVELOPE_FAILED: ShowId(IDS_GRID_FRAME_FAILED); break;
    default:
        if (result > 0)
        {
            const int slash = path.ReverseFind(L'\\');
            const CString name = slash >= 0 ? path.Mid(slash + 1) : path;
            if (FolderOf(path).CompareNoCase(WaypointFolder()) != 0)
            {
                // The program reads its way-point file from the data folder only: a file kept
                // elsewhere holds the grid but cannot be shown as the project's way points.
                CString text;
                text.Format(
                    L"The way points were written to '%s'.\nIt is not in '%s', so it is not loaded as "
                    L"the project's waypoint file.",
                    static_cast<LPCTSTR>(path), static_cast<LPCTSTR>(WaypointFolder()));
                ShowMessage(text, MB_OK);
                break;
            }
            MT_HOOK(showWaypoints)();
            // The name without its folder is enough, since the folder was compared with the
            // way-point folder just above. Without an open document or a map, that step is
            // skipped.
            if (COrvaFieldDoc* doc = MT_HOOK(activeDocument)())
                if (!doc->SetWaypointFile(name))
                    ShowMessage(CString(L"Unable to open the waypoint file:  ") + name, MB_OK);
            if (IMapToolsMap* map = MT_HOOK(mainMap)())
                map->Reinitialise();
        }
        break;
    }
    SaveSetup();
    EndDialog(IDOK);
}

void CGridLayoutDlg::SaveRulesFile()
{
    CString path;
    if (!ChooseFile(true, L"wgr", L"WaypointRules", 0x2006,
                    L"Waypoint Grid Rules (*.wgr)|*.wgr|All Files (*.*)|*.*||", ProjectFolder(), path))
        return;
    if (path.IsEmpty())
    {
        ShowMessage(L"Invalide file path.", MB_OK);
        return;
    }
    CGridSetup setup;
    setup.angle = m_Values.angle;
    setup.area = m_Values.area;
    setup.height = m_Values.height;
    setup.width = m_Values.width;
    setup.gridType = m_Values.gridType;
    setup.unit = m_Values.unit;
    setup.gridLines = m_Values.gridLines;
    // The alignment point and the label order are not put into the setup, so a rules file does not
    // carry them. Messages from the writer reach the user through the function passed in.
    WriteGridRulesFile(path, setup, m_Rules, [](const CString& text) { ShowMessage(text, MB_OK); });
}

void CGridLayoutDlg::LoadRulesFile()
{
    CString path;
    if (!ChooseFile(false, L"wgr", L"WaypointRules", 0x2006,
                    L"Waypoint Grid Rules (*.wgr)|*.wgr|All Files (*.*)|*.*||", ProjectFolder(), path))
        return;
    if (path.IsEmpty())
    {
        ShowMessage(L"Invalide file path.", MB_OK);
        return;
    }
    CGridSetup setup;
    // The file is read into locals first, so one that fails to load leaves the current settings
    // and rules as they were.
    std::vector<std::unique_ptr<CGridRule>> rules;
    if (LoadGridRulesFile(path, setup, rules, [](const CString& text) { ShowMessage(text, MB_OK); }) != GRR_LOADED)
        return;
    m_Values.angle = setup.angle;
    m_Values.area = setup.area;
    m_Values.height = setup.height;
    m_Values.width = setup.width;
    m_Values.gridType = setup.gridType;
    m_Values.unit = setup.unit;
    m_Values.gridLines = setup.gridLines;
    UpdateGridParameters();
    // The old rules are deleted just after the load has succeeded, and before clear drops the
    // pointers to them.
    for (CGridRule* r : m_Rules)
        delete r;
    m_Rules.clear();
    // release gives up the unique_ptr's ownership, so the rule is deleted once, by this dialog,
    // and not again when the local vector goes away.
    for (auto& r : rules)
        m_Rules.push_back(r.release());
    FillRuleList();
}
