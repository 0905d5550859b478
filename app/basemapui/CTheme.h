// Thematic classification: a theme names one attribute field and holds an ordered list of classes,
// each a text value or a numeric range with the colour, size and symbol style that matching
// features are drawn with. Basemap vector layers embed one theme each (through the layer-theme
// interface of the basemap); an attribute definition may own one for logged features.
//
// The theme also computes its classes from data (unique values, equal interval, quantiles,
// natural breaks), reads and writes theme files (.thm), and keeps the profile defaults that new
// layer themes start from.
#pragma once

#include "basemap/BasemapServices.h"
#include "basemapui/CColorRamp.h"

#include "core/CString.h"
#include "core/Collections.h"
#include "core/WinTypes.h"

#include <functional>
#include <memory>
#include <vector>

class CBasemapElement;
class CUdfFeatureRecord;
class CVectorLayer;

// Value kinds of a theme.
enum THEME_VALUE_KIND
{
    THEME_VALUE_NONE = 0,
    THEME_VALUE_TEXT = 1,
    THEME_VALUE_NUMBER = 2
};

// Feature kinds of a theme.
enum THEME_FEATURE_KIND
{
    THEME_FEATURE_NONE = 0,
    THEME_FEATURE_POINT = 1,
    THEME_FEATURE_LINE = 2,
    THEME_FEATURE_AREA = 3
};

// Classification methods of CTheme::ComputeClasses.
enum THEME_METHOD
{
    THEME_NATURAL_BREAKS = 0,
    THEME_QUANTILES = 1,
    THEME_EQUAL_INTERVAL = 2
};

// The most distinct texts a text classification takes.
constexpr int kThemeMaxUniqueValues = 250;
// Tables with more records than this are classified with a progress window.
constexpr int kThemeProgressRecords = 2000;

class CThemeClass
{
public:
    CThemeClass() = default;
    CThemeClass(const CThemeClass& other) = default;
    CThemeClass& operator=(const CThemeClass& other) = default;

    bool CopyFrom(const CThemeClass* other);
    bool IsEqual(const CThemeClass* other) const;
    // Stores the value upper-cased.
    void SetValue(const CString& value);
    CString GetValue() const { return m_strValue; }
    double GetWidth() const;
    // The value, or its first (maximum - 2) characters and "..." when it is longer.
    CString GetShortValue(int maximum) const;

    WORD m_nStyle = 0;
    WORD m_nSize = 1;
    COLORREF m_crColor = 0;
    double m_dLow = 0.0;
    double m_dHigh = 0.0;
    CString m_strValue;
    CString m_strLabel;
};

// Accumulates numeric values for quantile and natural-breaks classification.
class CValueStatistics
{
public:
    void Add(double value);
    void Clear();
    int GetCount() const { return static_cast<int>(m_Values.size()); }

    std::vector<double> m_Values;
    double m_dMin = 1.7976931348623157e308;
    double m_dMax = -1.7976931348623157e308;
};

// Break lists over the values (sorted in place); false when there are no values or n < 1.
bool ComputeQuantileBreaks(CValueStatistics& values, int n, std::vector<double>& breaks);
bool ComputeNaturalBreaks(CValueStatistics& values, int n, std::vector<double>& breaks);

// The value kind of an attribute type of a feature definition (1 text and 3 menu give text, 2
// number), of a feature kind code (1-3 kept, others 0) and of a table field type (1-2 kept).
int GetThemeClassKind(int attributeType);
int GetThemeFeatureKind(int featureKind);
int GetThemeFieldKind(int fieldType);

// Where classification reads its values from: a basemap attribute table or a test's table.
class IThemeValueSource
{
public:
    virtual ~IThemeValueSource() = default;
    // The file name the theme's feature name takes.
    virtual CString GetName() const = 0;
    // False when there is no table to read.
    virtual bool HasTable() = 0;
    // False when the field does not exist or the count cannot be told.
    virtual bool OpenField(const CString& field, int& fieldType, int& recordCount) = 0;
    // The value of the open field in a record (from 1); false when there is none.
    virtual bool GetValue(int record, CString& value) = 0;
    // The values of records first to last that parse as numbers, in one pass, added to values;
    // false when the source cannot read so (the caller then reads value by value).
    virtual bool ReadNumbers(int first, int last, CValueStatistics& values);
};

// The value source of a basemap vector layer's attribute table.
class CLayerValueSource : public IThemeValueSource
{
public:
    explicit CLayerValueSource(CVectorLayer& layer) : m_Layer(layer) {}
    CString GetName() const override;
    bool HasTable() override;
    bool OpenField(const CString& field, int& fieldType, int& recordCount) override;
    bool GetValue(int record, CString& value) override;
    bool ReadNumbers(int first, int last, CValueStatistics& values) override;

private:
    CVectorLayer& m_Layer;
    int m_nField = -1;
};

// What logged-feature classification reads: the attribute definition's type and menu items and
// the features of the open project. The features are taken when the classes are computed, never
// kept from before: the dialog that computes them runs message loops (its own, its questions),
// in which a resident script's handler may delete features or open another project.
struct CThemeFeatureData
{
    int nAttributeType = 0;
    CStringArray menuItems;
    // The open project's features as they are at the call; none when not given.
    std::function<std::vector<const CUdfFeatureRecord*>()> features;
};

class CTheme : public CLayerTheme
{
public:
    CTheme();
    CTheme(const CTheme& other) : CTheme() { CopyFrom(&other); }
    CTheme& operator=(const CTheme& other)
    {
        CopyFrom(&other);
        return *this;
    }
    ~CTheme() override;

    void Reset();
    bool CopyFrom(const CTheme* other);
    bool IsEqual(const CTheme* other) const;

    // The layer-theme interface of the basemap.
    bool IsEnabled() const override { return m_bEnabled; }
    void SetEnabled(bool enabled) override;
    void ReadProfile() override;
    void CopyFrom(const CLayerTheme& other) override;
    // The basemap configuration file's view of the theme (every setting under the THM_ keys and
    // the classes in order).
    void GetConfigData(CLayerThemeData& data) const override;
    void SetConfigData(const CLayerThemeData& data) override;
    void ResetConfig() override { Reset(); }
    // A layer loading with its theme enabled: the theme takes the layer's file name, recomputes
    // its classes by equal interval when asked to, and is applied to the elements.
    void ApplyAtLoad(CVectorLayer& layer) override;
    // A reload of a themed layer: applied again when the theme was edited since it last was.
    void ReapplyIfFlagged(CVectorLayer& layer) override;

    CString GetFieldName() const { return m_strFieldName; }
    void SetFieldName(const CString& name) { m_strFieldName = name; }
    CString GetFeatureName() const { return m_strFeatureName; }
    void SetFeatureName(const CString& name) { m_strFeatureName = name; }
    CString GetName() const { return m_strFileName; }
    void SetName(const CString& path) { m_strFileName = path; }
    int GetValueKind() const { return m_nValueKind; }
    void SetValueKind(int kind) { m_nValueKind = kind; }
    int GetFeatureKind() const { return m_nFeatureKind; }
    void SetFeatureKind(int kind) { m_nFeatureKind = kind; }
    int GetStyle() const { return m_nStyle; }
    void SetStyle(int style) { m_nStyle = style; }
    int GetSizeStart() const { return m_nSizeStart; }
    int GetSizeEnd() const { return m_nSizeEnd; }
    int GetClassBreaks() const { return m_nClassBreaks; }
    // Stores the count limited to 2 ... 10.
    void SetClassBreaks(int n);
    bool GetRecomputeAtLoad() const { return m_bRecompute; }
    void SetFieldNotListed(bool flag) { m_bFieldNotListed = flag; }
    void SetModified(bool flag = true) { m_bModified = flag; }
    int GetClassCount() const { return static_cast<int>(m_Classes.size()); }
    CThemeClass* GetClass(int index) const;
    int IndexOf(const CThemeClass* c) const;
    // Iteration: position 0 is the head; GetNextClass returns the class and moves on (null at the
    // end, when the position becomes -1).
    int GetHeadPosition() const { return m_Classes.empty() ? -1 : 0; }
    CThemeClass* GetNextClass(int& position) const;

    void SetRamp(COLORREF start, COLORREF middle, COLORREF end, bool on);
    void SetSizes(int start, int end, bool on);

    CString GetFeatureKindName() const;
    CString GetValueKindName() const;

    // Takes ownership; the index the class stands at, -1 for no class.
    int AddClass(CThemeClass* c, bool append);
    int ResortClass(CThemeClass* c);
    bool DeleteClass(int index);
    void RemoveAllClasses();

    void MergeClass(int index);
    void SplitClass(int index);
    void ExpandClass(int index, double fraction);
    void ContractClass(int index, double fraction);
    void ReverseColors();

    // The first class that matches a text (already trimmed and upper-cased) or a number.
    const CThemeClass* MatchText(const CString& value) const;
    const CThemeClass* MatchNumber(double value) const;

    bool ApplyToFeature(CUdfFeatureRecord* feature) const;
    static void ApplyClass(CUdfFeatureRecord* feature, const CThemeClass* c);
    // element 0: every element of the layer.
    bool ApplyToLayer(CVectorLayer& layer, uint32_t element = 0);
    bool ApplyToElement(CVectorLayer& layer, uint32_t element) override;
    static void ApplyClassToElement(CBasemapElement* element, const CThemeClass* c);

    // Classification.
    void ComputeClasses(CVectorLayer& layer, int method);
    void ComputeEqualIntervalClasses(CVectorLayer& layer);
    void ComputeClasses(IThemeValueSource& source, int method);
    void ComputeEqualIntervalClasses(IThemeValueSource& source);
    void ComputeClassesFromFeatures(const CThemeFeatureData& data);
    void BuildEqualIntervalClasses(double maximum, double minimum, int n, int kind, CStringArray& texts);
    void BuildClassesFromBreaks(const std::vector<double>& breaks, int kind, CStringArray& texts);
    std::vector<COLORREF> MakeRampColors(int n) const;
    static std::vector<COLORREF> MakeDistinctColors(int n);

    // Theme files and profile defaults.
    bool WriteThmFile(const CString& path) const;
    bool ReadThmFile(const CString& path);
    bool ImportThm();
    bool ExportThm();
    void WriteProfile() const;

    bool m_bComputed = false;
    std::vector<std::unique_ptr<CThemeClass>> m_Classes;
    bool m_bEnabled = false;
    bool m_bRecompute = false;
    bool m_bModified = false;
    bool m_bPartialMatch = true;
    bool m_bUseRamp = false;
    bool m_bEndColorEnabled = false;
    bool m_bVarySize = false;
    COLORREF m_crStart = 0;
    // The middle ramp colour before the Legend Editor sets one: grey, the middle of the
    // default ramp from black to white.
    COLORREF m_crMiddle = 0x808080;
    COLORREF m_crEnd = 0x808080;
    int m_nSizeStart = 1;
    int m_nSizeEnd = 1;
    int m_nClassBreaks = 5;
    double m_dMin = 0.0;
    double m_dMax = 1.0;
    bool m_bManualRange = false;
    int m_nStyle = 37;
    CString m_strFieldName;
    bool m_bFieldNotListed = false;
    CString m_strFeatureName;
    int m_nValueKind = 0;
    int m_nFeatureKind = 0;
    CString m_strFileName;

private:
    // Reads the records of the open field: numbers into stats (or minimum/maximum), texts into
    // the distinct list; false when the 250-value limit stopped the scan.
    void ScanRecords(IThemeValueSource& source, int kind, int count, CValueStatistics* stats,
                     double& minimum, double& maximum, CStringArray& texts, int& n);
    bool OpenSource(IThemeValueSource& source, int& kind, int& count);
};

// A table value as a number: a decimal with blanks around it; false for anything else. The
// second form reads a table's stored 8-bit bytes.
bool ParseThemeNumber(const CString& text, double& value);
bool ParseThemeNumber(const char* bytes, size_t count, double& value);

// Adds a distinct text (compared without regard to case) unless it is empty or listed; false when
// the list is full and the text is new (the caller stops with message 33210).
bool AddDistinctText(CStringArray& texts, const CString& text);
