/*
 * Styles the elements of a vector layer by the value of one attribute field. A theme holds an
 * ordered list of classes, each with a text value or a number range and a colour, size and style.
 * ApplyToLayer reads the field record by record through CLayerValueSource, takes the first class
 * that fits from MatchText or MatchNumber, and writes its display, or a default when none fits, to
 * the element with the record's number; ApplyToFeature does the same for a single feature record.
 * Edits that set the modified flag reach the layer when ReapplyIfFlagged runs.
 */
#include "basemapui/CTheme.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "project/CUdfFeatureRecord.h"

#include "core/PassOwner.h"

#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

// ---------------------------------------------------------------------------------------------
// CThemeClass

bool CThemeClass::CopyFrom(const CThemeClass* other)
{
    if (!other)
        return false;
    *this = *other;
    return true;
}

bool CThemeClass::IsEqual(const CThemeClass* other) const
{
    if (!other)
        return false;
    return m_nStyle == other->m_nStyle && m_nSize == other->m_nSize && m_crColor == other->m_crColor &&
           m_dLow == other->m_dLow && m_dHigh == other->m_dHigh && m_strValue == other->m_strValue &&
           m_strLabel == other->m_strLabel;
}

// The value is kept in upper case because the matching code upper-cases the attribute text and
// then compares case-sensitively: a class set to "Road" is stored as "ROAD" and so meets "road".
void CThemeClass::SetValue(const CString& value)
{
    m_strValue = value;
    m_strValue.MakeUpper();
}

// The absolute value keeps the width positive for a range entered from high to low: 10 to 4 has
// width 6.
double CThemeClass::GetWidth() const
{
    return std::fabs(m_dHigh - m_dLow);
}

CString CThemeClass::GetShortValue(int maximum) const
{
    if (maximum < 3 || m_strValue.GetLength() <= maximum)
        return m_strValue;
    return m_strValue.Left(maximum - 2) + L"...";
}

// ---------------------------------------------------------------------------------------------
// Kinds

int GetThemeClassKind(int attributeType)
{
    // Only the low 16 bits choose the kind, so 0x10002 counts as 2, a number. Types 1 and 3 are
    // both text.
    switch (attributeType & 0xFFFF)
    {
    case 1:
    case 3:
        return THEME_VALUE_TEXT;
    case 2:
        return THEME_VALUE_NUMBER;
    default:
        return THEME_VALUE_NONE;
    }
}

int GetThemeFeatureKind(int featureKind)
{
    return featureKind >= 1 && featureKind <= 3 ? featureKind : THEME_FEATURE_NONE;
}

// The field type is passed on unchanged, and ApplyToLayer compares the result with
// THEME_VALUE_TEXT, so field types 1 and 2 must agree with those constants. Type 3 gives none
// here, unlike in GetThemeClassKind.
int GetThemeFieldKind(int fieldType)
{
    return fieldType == 1 || fieldType == 2 ? fieldType : THEME_VALUE_NONE;
}

// ---------------------------------------------------------------------------------------------
// CTheme

CTheme::CTheme()
{
    Reset();
}

CTheme::~CTheme()
{
    m_Classes.clear();
}

// Leaves the theme disabled, without classes or a field. The constructor and SetEnabled(false)
// both rely on this.
void CTheme::Reset()
{
    m_Classes.clear();
    m_bComputed = false;
    m_bEnabled = false;
    m_bRecompute = false;
    m_bModified = false;
    m_bPartialMatch = true;
    m_bUseRamp = false;
    m_bEndColorEnabled = false;
    m_bVarySize = false;
    // The start and end colours, sizes, class count, range and style set below equal the fallbacks
    // in ReadProfile; change them in both places.
    m_crStart = 0;
    m_crEnd = 0x808080;
    m_nSizeStart = 1;
    m_nSizeEnd = 1;
    m_nClassBreaks = 5;
    m_dMin = 0.0;
    m_dMax = 1.0;
    m_bManualRange = false;
    m_nStyle = 37;
    m_strFieldName.Empty();
    m_bFieldNotListed = false;
    m_strFeatureName.Empty();
    m_nValueKind = 0;
    m_nFeatureKind = 0;
    m_strFileName.Empty();
}

bool CTheme::CopyFrom(const CTheme* other)
{
    if (!other)
        return false;
    // Without this test a theme copied onto itself would lose its classes, since they are cleared
    // before the source is read.
    if (other == this)
        return true;
    m_Classes.clear();
    // Each class is duplicated because a theme owns its classes alone. Pointers taken earlier from
    // this theme's GetClass are dead after the copy.
    for (const auto& c : other->m_Classes)
        m_Classes.push_back(std::make_unique<CThemeClass>(*c));
    m_bEnabled = other->m_bEnabled;
    m_bRecompute = other->m_bRecompute;
    m_bModified = other->m_bModified;
    m_bPartialMatch = other->m_bPartialMatch;
    m_bUseRamp = other->m_bUseRamp;
    m_bEndColorEnabled = other->m_bEndColorEnabled;
    m_bVarySize = other->m_bVarySize;
    m_crStart = other->m_crStart;
    m_crMiddle = other->m_crMiddle;
    m_crEnd = other->m_crEnd;
    m_nSizeStart = other->m_nSizeStart;
    m_nSizeEnd = other->m_nSizeEnd;
    m_nClassBreaks = other->m_nClassBreaks;
    m_dMin = other->m_dMin;
    m_dMax = other->m_dMax;
    m_bManualRange = other->m_bManualRange;
    m_nStyle = other->m_nStyle;
    m_strFieldName = other->m_strFieldName;
    m_bFieldNotListed = other->m_bFieldNotListed;
    m_strFeatureName = other->m_strFeatureName;
    m_nValueKind = other->m_nValueKind;
    m_nFeatureKind = other->m_nFeatureKind;
    m_strFileName = other->m_strFileName;
    return true;
}

// Through the base interface a full copy is possible only from another CTheme. From a different
// kind of theme only the enabled state is taken over, and a disabled source resets this theme
// through SetEnabled.
void CTheme::CopyFrom(const CLayerTheme& other)
{
    if (const auto* theme = dynamic_cast<const CTheme*>(&other))
        CopyFrom(theme);
    else
        SetEnabled(other.IsEnabled());
}

void CTheme::GetConfigData(CLayerThemeData& d) const
{
    d.recompute = m_bRecompute;
    d.field = m_strFieldName;
    d.featureKind = m_nFeatureKind;
    d.valueKind = m_nValueKind;
    d.rgbStart = m_crStart;
    d.rgbEnd = m_crEnd;
    // The names cross here: rgbSet carries the use of the ramp and rgbRamp the end colour switch.
    // SetConfigData must keep the same pairing, or saved themes come back with the two exchanged.
    d.rgbSet = m_bUseRamp;
    d.rgbRamp = m_bEndColorEnabled;
    d.sizeStart = m_nSizeStart;
    d.sizeEnd = m_nSizeEnd;
    d.style = m_nStyle;
    d.sizeUse = m_bVarySize;
    d.classBreaks = m_nClassBreaks;
    d.minRange = m_dMin;
    d.maxRange = m_dMax;
    d.partMat = m_bPartialMatch;
    d.manualRange = m_bManualRange;
    d.classes.clear();
    for (const auto& c : m_Classes)
        d.classes.push_back({c->m_dLow, c->m_dHigh, c->m_strValue, c->m_crColor, c->m_nSize, c->m_nStyle});
}

// Replaces the settings and all classes with those of the record. The enabled flag is not part of
// it and stays as it was.
void CTheme::SetConfigData(const CLayerThemeData& d)
{
    m_bRecompute = d.recompute;
    m_strFieldName = d.field;
    m_nFeatureKind = d.featureKind;
    m_nValueKind = d.valueKind;
    m_crStart = d.rgbStart;
    m_crEnd = d.rgbEnd;
    m_bUseRamp = d.rgbSet;
    m_bEndColorEnabled = d.rgbRamp;
    m_nSizeStart = d.sizeStart;
    m_nSizeEnd = d.sizeEnd;
    m_nStyle = d.style;
    m_bVarySize = d.sizeUse;
    m_nClassBreaks = d.classBreaks;
    m_dMin = d.minRange;
    m_dMax = d.maxRange;
    m_bPartialMatch = d.partMat;
    m_bManualRange = d.manualRange;
    RemoveAllClasses();
    for (const CLayerThemeClassData& c : d.classes)
    {
        auto* k = new CThemeClass;
        k->m_dLow = c.low;
        k->m_dHigh = c.high;
        // Goes through SetValue so that text from the record, whatever its case, can match.
        k->SetValue(c.text);
        k->m_crColor = c.color;
        k->m_nSize = c.size;
        k->m_nStyle = c.style;
        // Appending keeps the order of the record; a sorted insert could change which class is met
        // first when several fit.
        AddClass(k, true);
    }
}

void CTheme::ApplyAtLoad(CVectorLayer& layer)
{
    m_strFeatureName = layer.m_FileName;
    // Classes are recomputed before they are applied, so that the layer is styled with the new
    // ranges.
    if (m_bRecompute)
        ComputeEqualIntervalClasses(layer);
    ApplyToLayer(layer);
}

// ApplyToLayer clears the flag only once the layer's table and field have been found. When it
// gives up earlier, the flag stays set and the next call tries again.
void CTheme::ReapplyIfFlagged(CVectorLayer& layer)
{
    if (m_bModified)
        ApplyToLayer(layer);
}

// Compares the settings and then the classes by position, so the same classes in another order
// make the themes differ. The modified flag is not compared.
bool CTheme::IsEqual(const CTheme* other) const
{
    if (!other)
        return false;
    if (m_bEnabled != other->m_bEnabled || m_bRecompute != other->m_bRecompute ||
        m_bManualRange != other->m_bManualRange || m_bPartialMatch != other->m_bPartialMatch ||
        m_crStart != other->m_crStart || m_crMiddle != other->m_crMiddle || m_crEnd != other->m_crEnd ||
        m_nSizeStart != other->m_nSizeStart || m_nSizeEnd != other->m_nSizeEnd || m_nStyle != other->m_nStyle ||
        m_nClassBreaks != other->m_nClassBreaks || m_dMin != other->m_dMin || m_dMax != other->m_dMax ||
        m_bUseRamp != other->m_bUseRamp || m_bEndColorEnabled != other->m_bEndColorEnabled ||
        m_bVarySize != other->m_bVarySize || m_strFileName != other->m_strFileName)
        return false;
    if (!m_bFieldNotListed && m_strFieldName != other->m_strFieldName)
        return false;
    if (m_Classes.size() != other->m_Classes.size())
        return false;
    for (size_t i = 0; i < m_Classes.size(); ++i)
        if (!m_Classes[i]->IsEqual(other->m_Classes[i].get()))
            return false;
    return true;
}

void CTheme::SetEnabled(bool enabled)
{
    // Disabling discards the classes, the field and the other settings, so enabling again starts
    // from an empty theme. Reset comes before the assignment because it writes the flag too.
    if (!enabled)
        Reset();
    m_bEnabled = enabled;
}

void CTheme::SetClassBreaks(int n)
{
    // The count is forced into 2 to 10: 1 becomes 2 and 25 becomes 10.
    m_nClassBreaks = std::clamp(n, 2, 10);
}

// An index outside the list gives null, which the editing methods use to detect that a class has
// no neighbour. The theme keeps ownership; the pointer holds until the class is removed.
CThemeClass* CTheme::GetClass(int index) const
{
    return index >= 0 && index < GetClassCount() ? m_Classes[static_cast<size_t>(index)].get() : nullptr;
}

int CTheme::IndexOf(const CThemeClass* c) const
{
    for (size_t i = 0; i < m_Classes.size(); ++i)
        if (m_Classes[i].get() == c)
            return static_cast<int>(i);
    return -1;
}

// The position is a cursor that the caller starts at 0. It moves on with each class and becomes -1
// with the last one: for two classes it goes 0, 1, -1. A position outside the list gives null and
// -1.
CThemeClass* CTheme::GetNextClass(int& position) const
{
    CThemeClass* c = GetClass(position);
    if (!c)
    {
        position = -1;
        return nullptr;
    }
    ++position;
    if (position >= GetClassCount())
        position = -1;
    return c;
}

// One switch sets both ramp flags; the three colours are stored even when it is off.
void CTheme::SetRamp(COLORREF start, COLORREF middle, COLORREF end, bool on)
{
    m_bUseRamp = on;
    m_bEndColorEnabled = on;
    m_crStart = start;
    m_crMiddle = middle;
    m_crEnd = end;
}

void CTheme::SetSizes(int start, int end, bool on)
{
    m_bVarySize = on;
    m_nSizeStart = start;
    m_nSizeEnd = end;
    m_bModified = true;
}

CString CTheme::GetFeatureKindName() const
{
    static const UINT ids[] = {IDS_THM_UNKNOWN, IDS_THM_POINT, IDS_THM_LINE, IDS_THM_AREA};
    CString s;
    // The kind is the index into the table of names, so the table's order must follow the kind
    // values. A kind outside it gives an empty string.
    if (m_nFeatureKind >= 0 && m_nFeatureKind <= 3)
        s.LoadString(ids[m_nFeatureKind]);
    return s;
}

CString CTheme::GetValueKindName() const
{
    static const UINT ids[] = {IDS_THM_UNKNOWN, IDS_THM_TEXT, IDS_THM_NUMBER};
    CString s;
    if (m_nValueKind >= 0 && m_nValueKind <= 2)
        s.LoadString(ids[m_nValueKind]);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Class order and editing

int CTheme::AddClass(CThemeClass* c, bool append)
{
    if (!c)
        return -1;
    // Ownership passes to the theme here, before the list is touched, so the class is freed even
    // if the insertion throws. The caller must not delete it.
    std::unique_ptr<CThemeClass> owned(c);
    if (append)
    {
        // An appended class returns 0, not its index; only the sorted insert returns the position.
        m_Classes.push_back(std::move(owned));
        return 0;
    }
    // Without a class that sorts at or after the new one, it goes to the end.
    size_t at = m_Classes.size();
    // A class with text is placed by its value, ignoring case; one without text is placed by its
    // low bound.
    if (!c->m_strValue.IsEmpty())
    {
        CString key = c->m_strValue;
        key.MakeUpper();
        for (size_t i = 0; i < m_Classes.size(); ++i)
        {
            CString other = m_Classes[i]->m_strValue;
            other.MakeUpper();
            if (other.Compare(key) >= 0)
            {
                at = i;
                break;
            }
        }
    }
    else
    {
        // The new class goes before the first one with an equal or higher low bound. With lows 0,
        // 10 and 20, a new 10 lands at index 1, ahead of the old 10, and a new 25 at index 3.
        for (size_t i = 0; i < m_Classes.size(); ++i)
            if (m_Classes[i]->m_dLow >= c->m_dLow)
            {
                at = i;
                break;
            }
    }
    m_Classes.insert(m_Classes.begin() + static_cast<std::ptrdiff_t>(at), std::move(owned));
    return static_cast<int>(at);
}

// Moves a class to its sorted place after its value or low bound was edited, and returns the new
// index. With lows 0, 10, 20, changing the first to 15 leaves 10 and 20 in the list and puts it
// back at index 1.
int CTheme::ResortClass(CThemeClass* c)
{
    const int index = IndexOf(c);
    if (index < 0)
        return -1;
    // The pointer is released before the erase, which would otherwise delete the class that
    // AddClass is about to take.
    CThemeClass* taken = m_Classes[static_cast<size_t>(index)].release();
    m_Classes.erase(m_Classes.begin() + index);
    return AddClass(taken, false);
}

// The neighbours' ranges are not stretched over the removed one, so numbers that only it covered
// then match no class. MergeClass closes the range instead.
bool CTheme::DeleteClass(int index)
{
    if (!GetClass(index))
        return false;
    m_Classes.erase(m_Classes.begin() + index);
    m_bModified = true;
    return true;
}

void CTheme::RemoveAllClasses()
{
    m_Classes.clear();
}

// The class takes over the upper bound of the next one, which is then removed; its own colour,
// size and text remain. With 0-10, 10-20 and 20-30, merging index 1 gives 0-10 and 10-30, and so
// does merging index 2.
void CTheme::MergeClass(int index)
{
    const int n = GetClassCount();
    if (index < 0 || index >= n)
        return;
    if (index == n - 1)
        --index; // the last class is absorbed by the one before it
    // A single class has nothing to merge with: its index has just become -1.
    if (index < 0)
        return;
    m_Classes[static_cast<size_t>(index)]->m_dHigh = m_Classes[static_cast<size_t>(index) + 1]->m_dHigh;
    m_Classes.erase(m_Classes.begin() + index + 1);
    m_bModified = true;
}

void CTheme::SplitClass(int index)
{
    CThemeClass* c = GetClass(index);
    if (!c)
        return;
    // The copy is made before the bounds change, so it keeps the old upper bound as well as the
    // display. Splitting 10-20 gives 10-15 and 15-20, both looking the same until edited.
    auto copy = std::make_unique<CThemeClass>(*c);
    const double mid = c->m_dLow + 0.5 * c->GetWidth();
    c->m_dHigh = mid;
    copy->m_dLow = mid;
    m_Classes.insert(m_Classes.begin() + index + 1, std::move(copy));
    m_bModified = true;
}

void CTheme::ExpandClass(int index, double fraction)
{
    CThemeClass* c = GetClass(index);
    // Written as a negated range test so that a fraction that is not a number is refused too.
    if (!(fraction > 0.0 && fraction < 1.0) || !c)
        return;
    if (CThemeClass* next = GetClass(index + 1))
    {
        double width = c->GetWidth();
        // A class of almost no width would hardly grow by a share of itself, so the neighbour's
        // width is used instead.
        if (width <= 0.0001)
            width = next->GetWidth();
        // The shared boundary moves up but not past the neighbour's upper bound, and the neighbour
        // starts where this class ends. With 0-10 and 10-30, a fraction of 0.5 gives 0-15 and
        // 15-30.
        c->m_dHigh = std::min(c->m_dHigh + fraction * width, next->m_dHigh);
        next->m_dLow = c->m_dHigh;
    }
    else
        c->m_dHigh += fraction * c->GetWidth();
    m_bModified = true;
}

void CTheme::ContractClass(int index, double fraction)
{
    if (!(fraction > 0.0 && fraction < 1.0) || !GetClass(index))
        return;
    if (!GetClass(index + 1))
        --index; // the last class: move the boundary below it
    CThemeClass* c = GetClass(index);
    CThemeClass* next = GetClass(index + 1);
    // With a single class the index has dropped to -1, both conditions cannot be met, and nothing
    // changes.
    if (!c || !next)
        return;
    // The boundary moves down by a share of the class's width, but not below its low bound, and
    // the next class follows. With 10-20 and 20-30, a fraction of 0.25 gives 10-17.5 and 17.5-30.
    c->m_dHigh = std::max(c->m_dHigh - fraction * c->GetWidth(), c->m_dLow);
    next->m_dLow = c->m_dHigh;
    m_bModified = true;
}

// Only the colours change places, from the ends inwards; ranges, sizes and styles stay. Of five
// classes, 0 swaps with 4 and 1 with 3, while the middle one keeps its colour.
void CTheme::ReverseColors()
{
    const size_t n = m_Classes.size();
    for (size_t i = 0; i < n / 2; ++i)
        std::swap(m_Classes[i]->m_crColor, m_Classes[n - 1 - i]->m_crColor);
    if (n > 1)
        m_bModified = true;
}

// ---------------------------------------------------------------------------------------------
// Matching and applying

const CThemeClass* CTheme::MatchText(const CString& value) const
{
    // The first class that fits wins, so order matters. With partial matching the class value may
    // stand anywhere in the text: "MAIN" fits "MAIN ST" and, if listed first, hides a class "MAIN
    // ST". The caller passes trimmed upper-case text.
    for (const auto& c : m_Classes)
    {
        if (m_bPartialMatch ? value.Find(c->m_strValue) >= 0 : value == c->m_strValue)
            return c.get();
    }
    return nullptr;
}

const CThemeClass* CTheme::MatchNumber(double value) const
{
    // Both bounds belong to the class, so a value on a shared boundary goes to the earlier one:
    // with 0-10 and 10-20, the value 10 falls in the first.
    for (const auto& c : m_Classes)
        if (c->m_dLow <= value && value <= c->m_dHigh)
            return c.get();
    return nullptr;
}

// True means that the feature has the theme's field with a value of a known kind, not that a class
// matched: without a match ApplyClass is still called, with null for the default display.
bool CTheme::ApplyToFeature(CUdfFeatureRecord* feature) const
{
    if (!feature || !m_bEnabled || m_strFieldName.IsEmpty() || m_Classes.empty())
        return false;
    const CUdfAttributeRecord* value = feature->FindAttribute(m_strFieldName);
    if (!value)
        return false;
    const CThemeClass* match = nullptr;
    switch (value->m_nValueKind)
    {
    case 1:
    case 3:
    {
        // Works on a copy, so the feature's own text keeps its case and spaces.
        CString text = value->m_strValue;
        text.Trim();
        text.MakeUpper();
        match = MatchText(text);
        break;
    }
    case 2:
        match = MatchNumber(value->m_dValue);
        break;
    default:
        return false;
    }
    ApplyClass(feature, match);
    return true;
}

// A null class writes the default display, which also wipes the colours of an earlier theme. Only
// kind 1 takes a style; kinds 2 and 3 take colour and size, and other kinds are left alone.
void CTheme::ApplyClass(CUdfFeatureRecord* feature, const CThemeClass* c)
{
    if (!feature)
        return;
    switch (feature->m_nKind)
    {
    case 1:
        feature->m_crColor = c ? c->m_crColor : 0;
        feature->m_nDisplayA = c ? c->m_nSize : 3;
        feature->m_nDisplayB = c ? c->m_nStyle : 32;
        break;
    case 2:
    case 3:
        feature->m_crColor = c ? c->m_crColor : 0;
        feature->m_nDisplayA = c ? c->m_nSize : 1;
        break;
    default:
        break;
    }
}

// Element 0 stands for the whole layer; another number styles that element alone. Returns true
// when at least one value could be read, whether or not it matched a class.
bool CTheme::ApplyToLayer(CVectorLayer& layer, uint32_t element)
{
    CWaitCursor wait;
    if (!m_bEnabled || m_strFieldName.IsEmpty() || m_Classes.empty() || !layer.m_Loaded)
        return false;
    CLayerValueSource source(layer);
    if (!source.HasTable())
        return false;
    int fieldType = 0;
    int count = 0;
    if (!source.OpenField(m_strFieldName, fieldType, count))
        return false;
    const int kind = GetThemeFieldKind(fieldType);
    if (kind == THEME_VALUE_NONE)
        return false;
    // Only a pass over the whole layer settles the pending change; after a single element the
    // others may still show the old classes.
    if (element == 0)
        m_bModified = false;
    // The classes rewrite the elements' colours, sizes and symbols, which the drawing pass reads:
    // a running pass stops first and draws again after.
    CPassPause pause(kBasemapPasses);
    const uint32_t first = element ? element : 1;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number. With 0 the loop does not run.
    const uint32_t last = element ? element : static_cast<uint32_t>(std::max(layer.m_ElementCount, 0));
    bool any = false;
    CString value;
    for (uint32_t record = first; record <= last; ++record)
    {
        // A record whose value cannot be read keeps the display its element has.
        if (!source.GetValue(static_cast<int>(record), value))
            continue;
        any = true;
        const CThemeClass* match = nullptr;
        if (kind == THEME_VALUE_TEXT)
        {
            value.Trim();
            value.MakeUpper();
            match = MatchText(value);
        }
        else
        {
            double number = 0.0;
            // Text that is no number also leaves the element unchanged, whereas a number outside
            // all classes gives it the default display.
            if (!ParseThemeNumber(value, number))
                continue;
            match = MatchNumber(number);
        }
        ApplyClassToElement(layer.GetElement(record), match);
    }
    return any;
}

bool CTheme::ApplyToElement(CVectorLayer& layer, uint32_t element)
{
    // Element 0 would mean the whole layer.
    return element != 0 && ApplyToLayer(layer, element);
}

// The kind decides which setters apply: 1 to 3 take symbol settings, 4 to 7 a line colour and
// width, 8 to 11 a line and fill colour. A null class sets defaults, and other kinds are not
// touched.
void CTheme::ApplyClassToElement(CBasemapElement* element, const CThemeClass* c)
{
    if (!element)
        return;
    const int kind = element->GetKind();
    if (kind >= 1 && kind <= 3)
    {
        element->SetSymbolColor(c ? c->m_crColor : 0);
        element->SetSymbolSize(c ? c->m_nSize : 6);
        element->SetSymbolCode(c ? c->m_nStyle : 32);
    }
    else if (kind >= 4 && kind <= 7)
    {
        element->SetColor(c ? c->m_crColor : 0);
        element->SetLineWidth(c ? c->m_nSize : 1);
    }
    else if (kind >= 8 && kind <= 11)
    {
        element->SetColor(c ? c->m_crColor : 0);
        element->SetFillColor(c ? c->m_crColor : 0xFFFFFF);
        // An unmatched element of these kinds loses its fill, so it shows as an outline.
        element->SetFilled(c != nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// The layer's table as a value source

CString CLayerValueSource::GetName() const
{
    return m_Layer.m_FileName;
}

bool CLayerValueSource::HasTable()
{
    // The fields are prepared first; the later tests run only if that succeeded.
    return m_Layer.PrepareAttributeFields() && m_Layer.GetAttrTable() && m_Layer.HasAttributeTable();
}

// Must succeed before GetValue or ReadNumbers is called, since both read the field index stored
// here.
bool CLayerValueSource::OpenField(const CString& field, int& fieldType, int& recordCount)
{
    CBasemapAttrTable* table = m_Layer.GetAttrTable();
    if (!table)
        return false;
    m_nField = table->GetFieldIndex(field);
    if (m_nField < 0)
        return false;
    fieldType = table->GetFieldType(field);
    int32_t count = 0;
    if (!table->GetRecordCount(count))
        return false;
    recordCount = count;
    return true;
}

bool CLayerValueSource::GetValue(int record, CString& value)
{
    CBasemapAttrTable* table = m_Layer.GetAttrTable();
    // Records count from 1. The sign is tested before the cast, because -1 would become
    // 4294967295.
    return table && record > 0 && table->GetValueString(value, static_cast<uint32_t>(record), m_nField);
}

bool CLayerValueSource::ReadNumbers(int first, int last, CValueStatistics& values)
{
    CBasemapAttrTable* table = m_Layer.GetAttrTable();
    // An empty range is no failure: with a table present, first 1 and last 0 return true and add
    // nothing.
    if (!table || first < 1 || last < first)
        return table != nullptr;
    const auto add = [](void* context, uint32_t /*record: every value counts alike*/,
                        const unsigned char* bytes, unsigned count)
    {
        double number = 0.0;
        // The accumulator arrives through the context pointer. Values that do not parse are
        // skipped rather than counted as 0, which would distort the statistics.
        if (ParseThemeNumber(reinterpret_cast<const char*>(bytes), count, number))
            static_cast<CValueStatistics*>(context)->Add(number);
    };
    return table->ReadFieldBytes(m_nField, static_cast<uint32_t>(first), static_cast<uint32_t>(last), add,
                                 &values);
}

// ---------------------------------------------------------------------------------------------
// Profile defaults

void CTheme::ReadProfile()
{
    CWinApp* app = AfxGetApp();
    // Without an application object the current settings stay.
    if (!app)
        return;
    m_crStart = static_cast<COLORREF>(app->GetProfileInt(kPersist, L"ThmCol1", 0));
    m_crEnd = static_cast<COLORREF>(app->GetProfileInt(kPersist, L"ThmCol2", 0x808080));
    m_nClassBreaks = static_cast<int>(app->GetProfileInt(kPersist, L"ThmBreaks", 5));
    m_nSizeStart = static_cast<int>(app->GetProfileInt(kPersist, L"ThmSize1", 1));
    m_nSizeEnd = static_cast<int>(app->GetProfileInt(kPersist, L"ThmSize2", 1));
    m_nStyle = static_cast<int>(app->GetProfileInt(kPersist, L"ThmStyle", 37));
    const CString minText = app->GetProfileString(kPersist, L"ThmMin", L"0.0");
    const CString maxText = app->GetProfileString(kPersist, L"ThmMax", L"1.0");
    // The range is stored as text. Text that does not start with a number reads as 0.
    m_dMin = std::wcstod(static_cast<LPCTSTR>(minText), nullptr);
    m_dMax = std::wcstod(static_cast<LPCTSTR>(maxText), nullptr);
}

void CTheme::WriteProfile() const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->WriteProfileInt(kPersist, L"ThmCol1", static_cast<int>(m_crStart));
    app->WriteProfileInt(kPersist, L"ThmCol2", static_cast<int>(m_crEnd));
    app->WriteProfileInt(kPersist, L"ThmBreaks", m_nClassBreaks);
    app->WriteProfileInt(kPersist, L"ThmSize1", m_nSizeStart);
    app->WriteProfileInt(kPersist, L"ThmSize2", m_nSizeEnd);
    app->WriteProfileInt(kPersist, L"ThmStyle", m_nStyle);
    CString text;
    // Eight decimals are kept, so finer differences are lost between sessions: 0.000000004 is
    // written as 0.00000000 and read back as 0.
    text.Format(L"%.8f", m_dMin);
    app->WriteProfileString(kPersist, L"ThmMin", text);
    text.Format(L"%.8f", m_dMax);
    app->WriteProfileString(kPersist, L"ThmMax", text);
}
