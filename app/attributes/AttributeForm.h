// The attribute entry form: a scrolling child dialog with one row per attribute of a feature
// type (a label and an edit box, a menu combo box with an optional "Submenu:" row, or a date
// picker), the optional Point Name and Depth Offset rows, a Query button for data-link look-ups
// and hyperlink buttons. It reads the logging situation (log target and logging options) when it
// is built, reads the rows back into attribute value records (SaveValues), and in layout mode
// lets the Form Editor drag, resize and recolour its controls.
#pragma once

#include "attributes/CAutoAttributeCatalog.h"
#include "attributes/CEmbeddedNmeaStore.h"
#include "attributes/Hyperlinks.h"

#include "project/COrvaFieldDoc.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <functional>
#include <vector>

// Messages between the form and its controls in layout mode.
#define AFM_LAYOUT_ON 0x8001
#define AFM_LAYOUT_OFF 0x8002
#define AFM_GET_COLOR 0x8004

// The three logging options the form follows.
struct CLoggingOptions
{
    bool askPointName = false;
    bool askDepthOffset = false;
    bool askFeatureInfo = true;
};

// What the form reads of the rest of the program. The program points it at its document, its
// logging options, its main view's embedded-NMEA store and last GPS time; tests set their own.
struct CAttributeFormContext
{
    // The active document (its log target, Point Name and Depth Offset definitions, project file).
    std::function<COrvaFieldDoc*()> document;
    std::function<CLoggingOptions()> getOptions;
    std::function<void(const CLoggingOptions&)> setOptions;
    // Seconds of the view's last GPS data (the clock of the embedded-NMEA store).
    std::function<uint32_t()> lastGpsTime;
    std::function<CEmbeddedNmeaStore*()> nmeaStore;
    std::function<CAutoAttributeCatalog*()> catalog;
};
CAttributeFormContext& AttributeFormContext();

// The text colour and drag state that every control of the form carries.
struct CAttrLayoutState
{
    COLORREF textColor = 0;
    POINT dragStart{0, 0};
    RECT dragRect{0, 0, 0, 0};
    bool dragging = false;
    bool layoutMode = false;
    int dragMode = 0; // 0 none, 1 move, 2 left, 3 right, 4 top, 5 bottom
};

// Layout editing shared by the control classes: true when the message was handled.
bool HandleLayoutEditMessage(CWnd* control, CAttrLayoutState& state, UINT message, WPARAM wParam,
                             LPARAM lParam);
int HitTestLayoutEdge(const RECT& rect, POINT point);
void AdjustDragRect(RECT& rect, int dx, int dy, int mode);
bool GetControlColor(CWnd* control, COLORREF& colour);

class CAttrLabel : public CStatic
{
public:
    CAttrLayoutState m_Layout;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CAttrEdit : public CEdit
{
public:
    CAttrLayoutState m_Layout;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CAttrDatePicker : public CDateTimeCtrl
{
public:
    CAttrLayoutState m_Layout;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CAttributeForm;

class CAttrComboBox : public CComboBox
{
public:
    // Fills the "Submenu:" row that follows this combo from the selected item's sub-items.
    void UpdateSubmenu(bool force);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool m_bHasSubmenus = false;
    bool m_bSubmenu = false; // a "Submenu:" combo, filled by the combo of the row above
    CAttributeForm* m_pForm = nullptr;
    CAttrLayoutState m_Layout;
};

class CAttrMenuCombo : public CAttrComboBox
{
};

struct CAttrFormEntry
{
    // The row's attribute by name (empty: a label, a stored value or a "Submenu:" row) and the kind
    // of row built for it. Its definition is looked up again each time the row is read
    // (CAttributeForm::Definition), never kept: a resident script's handler may replace the
    // feature library (the Feature Codes editor, another project) while the form is up.
    CString attribute;
    unsigned kind = 0;
    bool builtIn = false; // the document's Point Name or Depth Offset row
    bool serialActive = false; // the row's serial input was switched on for its control
    CWnd* control = nullptr;
    CWnd* label = nullptr;
    // A number row filled from a stored value: the value itself and the text shown for it. While
    // the row still shows that text, saving keeps the value as it was stored, never the number
    // read back from its rounded text.
    bool hasShownValue = false;
    double shownValue = 0.0;
    CString shownText;
};

class CAttributeForm : public CDialog
{
public:
    explicit CAttributeForm(CWnd* parent = nullptr);
    ~CAttributeForm() override;

    // Creates the form's window as a child of the host, with the host's font, in the rectangle.
    BOOL CreateInHost(CWnd* host, const RECT& rect);

    void SetTitle(const CString& title) { m_strPresetTitle = title; }
    CString GetFeatureTitle() const;
    // Builds every row; featureType null: the log target's. applyAutomatic: automatic attributes
    // show "Auto".
    void BuildControls(CFeatureType* featureType, bool applyAutomatic);
    CUdfAttributeRecord* FindValueRecord(const CAttributeDef* definition) const;
    // Whether the rows still stand for the feature library: true when they were built from no
    // feature type or from the caller's own copy of one; else when the project is the one they
    // were built in and its library holds, under the type's name, an attribute of the same name
    // and kind for each row (a pick list with the same items) and no other. The Feature Codes
    // editor and another project opened by a resident script replace the library while the form
    // is open.
    bool RowsAreCurrent() const;
    // Tells the user that the feature type of the rows has been deleted or changed, the first
    // time it is found while the form is up (a tap on a pick list, a link or Query, OK); later
    // finds say nothing. The box runs the message loop.
    void SayRowsGone();
    // The definition of a row's attribute as the library holds it now; null for a row without
    // one, and when it has gone or changed since the row was built.
    CAttributeDef* Definition(const CAttrFormEntry& entry) const;
    // The name of the feature type the rows were built from (empty: none).
    const CString& GetBuiltTypeName() const { return m_strBuiltType; }

    // Reading back.
    bool GetPointName(CString& name);
    bool GetDepthOffset();
    bool SaveValues(CUdfFeatureRecord* feature, bool check);
    void ReportRequiredField(const CAttrFormEntry& entry);
    void OnQuery();
    void ShowRecordValues(CUdfFeatureRecord* feature);
    bool UsesEmbeddedNmea();
    bool IsEmbeddedNmeaDataCurrent();
    void FillEmbeddedNmeaValues();

    // Scrolling.
    void SetScrollSizes(SIZE line, SIZE page, SIZE total);
    void ScrollTo(int x, int y);
    void RecomputeScrollExtent();
    POINT GetScrollPosition() const { return m_ptScroll; }

    // Layout mode.
    void SetLayoutMode(bool on);
    void EnterLayoutMode();
    void SetModified(bool flag) { m_bModified = flag; }
    bool IsModified() const { return m_bModified; }
    bool IsLayoutMode() const { return m_bLayoutMode; }

    void DeleteControls();
    const std::vector<CAttrFormEntry*>& Entries() const { return m_Controls; }
    // The input control of the row of a definition name, or null.
    CWnd* FindControl(const CString& name) const;
    int GetRowHeight() const { return m_nRowHeight; }
    CWnd* GetQueryButton() { return m_QueryButton.GetSafeHwnd() ? &m_QueryButton : nullptr; }

    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    SIZE m_LineSize{0, 0}, m_PageSize{0, 0}, m_TotalSize{0, 0};
    POINT m_ptScroll{0, 0};
    POINT m_ptLayoutOrigin{0, 0};
    POINT m_ptBuiltinOffset{0, 0};
    bool m_bModified = false;
    CString m_strPresetTitle;
    int m_nRowHeight = 0;
    int m_nNextControlId = 20000;
    CFont* m_pFont = nullptr;
    std::vector<CAttrFormEntry*> m_Controls;
    RECT m_rcLabel{0, 0, 0, 0};
    RECT m_rcControl{0, 0, 0, 0};
    bool m_bLayoutMode = false;
    bool m_bDestroyed = false;
    // The log target's feature type whose NMEA attributes the form uses (by name, looked up again
    // at each use).
    CString m_strNmeaFeatureType;
    bool m_bNmeaTypeTaken = false;
    // The feature type the rows were built from, by name, in the project of the serial, with the
    // library's serial then; or the caller's own copy of a type, which the library does not hold
    // (the Form Editor's), kept by the caller while the form is open.
    CString m_strBuiltType;
    std::uint64_t m_nProjectSerial = 0;
    std::uint64_t m_nLibrarySerial = 0;
    CFeatureType* m_pOwnType = nullptr;
    bool m_bGoneSaid = false;
    CButton m_QueryButton;
    std::vector<CHyperlinkButton*> m_LinkButtons;
    uint32_t m_nReferenceTime = 0;

protected:
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnDestroy();
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    friend class CAttrComboBox;
    const CLogTarget& LogTarget() const;
    int RowPitch() const { return (5 * m_nRowHeight) / 4; }
    void AdvanceRow();
    CAttrLabel* AddLabel(const CString& text, const RECT& rect, COLORREF colour);
    void PlaceRow(CAttributeDef* def, const CFormControlLayout& layout, RECT& label, RECT& control);
    void AddTextRow(CAttributeDef* def, bool builtIn, bool showAuto);
    void AddNumberRow(CAttributeDef* def, bool builtIn, bool showAuto);
    // A text row whose shown text stands for value: left as shown, the row gives back value
    // itself, not its text read again.
    void AddTextRowShowing(CAttributeDef* def, bool builtIn, bool showAuto, double value);
    void AddMenuRow(CAttributeDef* def, bool sub);
    void AddDateRow(CAttributeDef* def);
    void AddStoredRow(CUdfAttributeRecord* record, bool sub);
    void AddLinkButton(CAttributeDef* def, CWnd* control, RECT& rect);
    // The feature type of the rows as it is now (see RowsAreCurrent), or null.
    CFeatureType* BuiltType() const;
    CAttrFormEntry* EntryOf(const CWnd* control) const;
    void ScrollBy(int& pos, int code, int thumb, int line, int page, int total);
    void OnControlFocus(UINT id);
    RECT ChildRect(CWnd* wnd) const;
};

// Converts between automation dates (days since 30 December 1899, the fraction the time) and
// the platform's system time.
double SystemTimeToDate(const SYSTEMTIME& time);
SYSTEMTIME DateToSystemTime(double date);
