// One attribute definition of a feature type: kind, limits and defaults, menu items, form layout
// and the modifiers that fill or link its value (data link, hyperlink, serial input, embedded NMEA
// input, theme).
#pragma once

#include "core/CString.h"
#include "project/CFormControlLayout.h"
#include "project/CMenuItemTree.h"

#include <cfloat>
#include <memory>
#include <vector>

enum ATTRIBUTE_KIND : unsigned
{
    ATTR_KIND_NONE = 0,
    ATTR_KIND_TEXT = 1,
    ATTR_KIND_NUMBER = 2,
    ATTR_KIND_MENU = 3,
    ATTR_KIND_DATE = 4,
    ATTR_KIND_ITEM_CODE = 5,
    ATTR_KIND_POINT_NAME = 1000,
    ATTR_KIND_DEPTH_OFFSET = 1001
};

// Link of an attribute to a field of a dBASE table. Every live link is registered in one
// process-wide list, so that a table found in another folder can re-point all links to it.
class CDataLink
{
public:
    enum
    {
        ModeNone = 0,
        ModeKeyValue = 1,
        ModeLinkedValue = 2
    };
    CDataLink();
    CDataLink(const CDataLink& other);
    // Copies the settings and the record found; list membership stays as it is.
    CDataLink& operator=(const CDataLink& other);
    virtual ~CDataLink();

    void SetMode(int mode) { m_nMode = mode; }
    void SetDatabaseFile(const CString& path) { m_strDatabase = path; }
    void SetFieldName(const CString& name) { m_strField = name; }
    void SetPartialMatch(int flag) { m_bPartial = flag; }
    void SetFirstMatch(int flag) { m_bFirst = flag; }
    int GetMode() const { return m_nMode; }
    CString GetDatabaseFile() const { return m_strDatabase; }
    CString GetFieldName() const { return m_strField; }
    int GetPartialMatch() const { return m_bPartial; }
    int GetFirstMatch() const { return m_bFirst; }
    bool IsKeyValue() const { return m_nMode == ModeKeyValue; }
    bool IsLinkedValue() const { return m_nMode == ModeLinkedValue; }
    // Same file and field (exact texts), mode and both flags; the record found is not compared.
    bool IsEqual(const CDataLink& other) const;
    bool operator==(const CDataLink& other) const { return IsEqual(other); }
    // "* " for a Key Value link, "@ " for a Linked Value link, empty otherwise.
    CString GetModeMark() const;
    // "<None>", or the mark, the table's file name, ":" and the field name.
    CString GetDescription() const;
    // Every live link to a table of the old path's file name (ignoring case and folder) is set to
    // the new path.
    static void RepointAll(const CString& oldPath, const CString& newPath);
    static const std::vector<CDataLink*>& AllLinks();

    CString m_strDatabase;
    CString m_strField;
    int m_nMode = 0;
    int m_bPartial = 1;
    int m_bFirst = 0;
    DWORD m_nReserved = 0;
    // 1-based record found by the last key lookup of this link; 0 for none. Never stored.
    int m_nFoundRecord = 0;

private:
    // This link's place in the process-wide list, so that leaving it costs no search.
    size_t m_nListSlot = 0;
    void Register();
};

// What an attribute value's hyperlink opens and how.
class CHyperlinkSettings
{
public:
    enum
    {
        StateNone = 0,
        StateOff = 1,
        StateOn = 2
    };
    enum
    {
        ViewerDefault = 0,
        ViewerInternal = 1,
        ViewerOther = 2
    };
    void SetLinkState(int state) { m_nState = state; }
    void SetViewer(int viewer) { m_nViewer = viewer; }
    void SetOpenWhenSelected(int flag) { m_bOpenWhenSelected = flag; }
    void SetShowBrowseButton(int flag) { m_bShowBrowse = flag; }
    void SetShowLinkButton(int flag) { m_bShowLink = flag; }
    void SetOtherProgram(const CString& s) { m_strOtherProgram = s; }
    void SetFolder(const CString& s) { m_strFolder = s; }
    void SetFileType(const CString& s) { m_strFileType = s; }
    int GetLinkState() const { return m_nState; }
    int GetViewer() const { return m_nViewer; }
    int GetOpenWhenSelected() const { return m_bOpenWhenSelected; }
    int GetShowBrowseButton() const { return m_bShowBrowse; }
    int GetShowLinkButton() const { return m_bShowLink; }
    CString GetOtherProgram() const { return m_strOtherProgram; }
    CString GetFolder() const { return m_strFolder; }
    CString GetFileType() const { return m_strFileType; }
    bool operator==(const CHyperlinkSettings&) const = default;

    int m_nState = 0;
    int m_bOpenWhenSelected = 0;
    int m_bShowBrowse = 0;
    int m_bShowLink = 0;
    int m_nViewer = 0;
    CString m_strOtherProgram;
    CString m_strFolder;
    CString m_strFileType;
};

class CWnd;
class CSerialInputBinding;

// The subscriptions of attribute bindings to the two user serial ports (port index 0 or 1). The
// component that runs the ports installs it; without one, bindings never subscribe.
class ISerialInputHub
{
public:
    virtual ~ISerialInputHub() = default;
    // Lists the binding on the port and starts its connection; false (and not listed) when the
    // connection does not run.
    virtual bool Subscribe(CSerialInputBinding* binding, int port) = 0;
    // Takes the binding off the port's list; the last one stops the connection.
    virtual void Unsubscribe(CSerialInputBinding* binding, int port) = 0;
};

// Which user serial port fills the value, and how its lines are cut. While active the binding is
// subscribed to its port, keeps the last value received and shows it in its target window.
class CSerialInputBinding
{
public:
    CSerialInputBinding() = default;
    // Copies the settings and the values received; a copy is never subscribed.
    CSerialInputBinding(const CSerialInputBinding& other) { *this = other; }
    CSerialInputBinding& operator=(const CSerialInputBinding& other);
    // An active binding unsubscribes itself.
    ~CSerialInputBinding() { Deactivate(); }

    void SetUsePort1(bool on)
    {
        m_bUsePort1 = on;
        if (on)
            m_bUsePort2 = false;
    }
    void SetUsePort2(bool on)
    {
        m_bUsePort2 = on;
        if (on)
            m_bUsePort1 = false;
    }
    int GetPortIndex() const { return m_bUsePort1 ? 0 : 1; }
    bool IsPort2Selected() const { return !m_bUsePort1; }
    bool IsEnabled() const { return m_bUsePort1 || m_bUsePort2; }
    // Any flag or filter text of either port set (the feature-code file writes the settings then).
    bool IsNonDefault() const
    {
        return m_bUsePort1 || m_bUsePort2 || !m_strDelimiters[0].IsEmpty() || !m_strDelimiters[1].IsEmpty() ||
               !m_strStartsWith[0].IsEmpty() || !m_strStartsWith[1].IsEmpty();
    }
    void SetDelimiters1(const CString& s) { m_strDelimiters[0] = s; }
    void SetDelimiters2(const CString& s) { m_strDelimiters[1] = s; }
    void SetStartsWith1(const CString& s) { m_strStartsWith[0] = s; }
    void SetStartsWith2(const CString& s) { m_strStartsWith[1] = s; }
    void SetFieldNumber1(int n) { m_nField[0] = n; }
    void SetFieldNumber2(int n) { m_nField[1] = n; }
    void SetFilter1(const CString& start, const CString& delimiters, int field)
    {
        SetStartsWith1(start), SetDelimiters1(delimiters), SetFieldNumber1(field);
    }
    void SetFilter2(const CString& start, const CString& delimiters, int field)
    {
        SetStartsWith2(start), SetDelimiters2(delimiters), SetFieldNumber2(field);
    }
    CString GetDelimiters1() const { return m_strDelimiters[0]; }
    CString GetDelimiters2() const { return m_strDelimiters[1]; }
    CString GetStartsWith1() const { return m_strStartsWith[0]; }
    CString GetStartsWith2() const { return m_strStartsWith[1]; }
    CString GetStartText1() const { return m_strStartsWith[0]; }
    CString GetStartText2() const { return m_strStartsWith[1]; }
    int GetFieldNumber1() const { return m_nField[0]; }
    int GetFieldNumber2() const { return m_nField[1]; }
    // Equal flags and equal filters of both ports (the port-2 filter is stored too).
    bool IsEqual(const CSerialInputBinding& other) const;
    bool operator==(const CSerialInputBinding& other) const { return IsEqual(other); }

    // Subscribes to the port in use and shows values in target (may be null: values only kept).
    void Activate(CWnd* target);
    void Deactivate();
    bool IsActive(int port) const { return m_bActive[port & 1]; }
    // A value cut from a line of port 0 or 1: kept, and shown in a live target window, when the
    // binding uses that port.
    void OnPortLine(int port, const CString& value);
    void OnPort1Line(const CString& value) { OnPortLine(0, value); }
    void OnPort2Line(const CString& value) { OnPortLine(1, value); }
    CString GetValue() const { return m_bUsePort1 ? m_strPortValue[0] : m_strPortValue[1]; }
    CWnd* GetTarget() const { return m_pTarget; }

    static ISerialInputHub*& Hub();

    bool m_bUsePort1 = false;
    bool m_bUsePort2 = false;
    CString m_strDelimiters[2];
    CString m_strStartsWith[2];
    int m_nField[2] = {0, 0};
    CString m_strPortValue[2];
    CWnd* m_pTarget = nullptr;
    bool m_bActive[2] = {false, false};
};

// The settings of an attribute's theme that the feature-code file carries. Classifying logged
// features and reading theme files belong to the legend component; the file is read through the
// project services hook.
class CThemeSettings
{
public:
    bool operator==(const CThemeSettings&) const = default;

    CString m_strPath; // the theme file
    int m_bEnabled = 0;
    int m_bRecompute = 0;
    DWORD m_crFirst = 0;
    DWORD m_crSecond = 0;
    int m_bColorByClass = 0;
    int m_bUseSecondColor = 0;
    int m_nFirstSize = 0;
    int m_nSecondSize = 0;
    int m_nSymbolStyle = 0;
    int m_bGraduatedSize = 0;
    int m_nClassBreaks = 0;
    double m_dLow = 0.0;
    double m_dHigh = 0.0;
    int m_bMatchContains = 0;
    int m_bFixedRange = 0;
    CString m_strFeatureType; // the attribute whose values are classified
    int m_nValueKind = 0;     // 1 by value (text, menu), 2 by range (number)
};

class CAttributeDef
{
public:
    CAttributeDef();
    ~CAttributeDef();
    CAttributeDef(const CAttributeDef&) = delete;
    // Copies every member; the theme is copied into a new object.
    bool operator=(const CAttributeDef* source);
    bool CopyFrom(const CAttributeDef* source) { return (*this = source); }

    bool IsNotMenuOrDate() const { return m_nKind < 3 || m_nKind >= 5; }
    bool HasTextValue() const { return m_nKind == 1 || m_nKind == 3; }
    bool IsTextNumberOrMenu() const { return m_nKind >= 1 && m_nKind <= 3; }
    bool HasFormLayout() const { return m_Layout1.m_bPlaced || m_Layout2.m_bPlaced; }
    bool HasDataLink() const { return m_DataLink.GetMode() != 0; }
    bool HasHyperlink() const { return m_Hyperlink.GetLinkState() != 0; }
    bool HasSerialInput() const { return m_SerialInput.IsNonDefault(); }
    bool IsContinuousSerial() const { return m_bContinuousSerial != 0; }
    bool IsValueRequired() const { return m_bRequired == 1; }
    bool HasTheme() const { return m_pTheme != nullptr; }
    bool HasEmbeddedNmea() const { return !m_strNmeaMnemonic.IsEmpty(); }
    int GetItemCodeCount() const { return static_cast<int>(m_Items.m_Codes.size()); }
    // Loads the items of a menu attribute from a menu source file in the data folder.
    bool LoadMenuFile(const CString& fileName);

    unsigned m_nKind = ATTR_KIND_TEXT;
    CString m_strName;
    double m_dMin = 0.0;
    double m_dMax = 100.0;
    double m_dDefault = 0.0;
    double m_dCurrent = 0.0;
    unsigned m_nDecimals = 0;
    int m_nUnit = -1;
    double m_dIncrement = 0.0;
    double m_dLast = 0.0;
    int m_nMaxLength = 255;
    CString m_strCodeAttribute;
    CString m_strDefault;
    double m_dReserved = 0.0;
    double m_dDateMin = -DBL_MAX;
    double m_dDateMax = DBL_MAX;
    double m_dDefaultDate = 0.0;
    double m_dCreated = 0.0;
    CMenuItemTree m_Items;
    CFormControlLayout m_Layout1;
    CFormControlLayout m_Layout2;
    DWORD m_nReserved2 = 0;
    CDataLink m_DataLink;
    CHyperlinkSettings m_Hyperlink;
    CSerialInputBinding m_SerialInput;
    BYTE m_bContinuousSerial = 0;
    BYTE m_bRequired = 0;
    CThemeSettings* m_pTheme = nullptr;
    CString m_strNmeaMnemonic;
    int m_nNmeaField = 0;
    CString m_strNmeaDelimiter;
    int m_nNmeaHandling = 0;
    int m_nNmeaSeconds = 0;
    BYTE m_bNmeaEnabled = 0;
    // Remembered by the entry form for the next feature of the type (never stored): the text
    // entered last (also the Point Name), the dates entered last, the control id of the row, and
    // whether the name made the attribute automatic.
    CString m_strCurrent;
    double m_dLastDate = 0.0;
    double m_dCurrentDate = 0.0;
    int m_nControlId = 0;
    BYTE m_bAutomaticFlag = 0;
};
