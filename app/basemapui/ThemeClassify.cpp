// Computing a theme's classes from data: distinct texts, equal intervals, quantiles and natural
// breaks, over a basemap layer's attribute table or over the logged features of the project.
#include "basemapui/CTheme.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "basemap/CVectorLayer.h"
#include "foundation/AppHelpers.h"
#include "foundation/CProgressDlg.h"
#include "foundation/MessageDialogs.h"
#include "project/CUdfFeatureRecord.h"

#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

void CValueStatistics::Add(double value)
{
    m_Values.push_back(value);
    m_dMin = std::min(m_dMin, value);
    m_dMax = std::max(m_dMax, value);
}

void CValueStatistics::Clear()
{
    m_Values.clear();
    m_dMin = 1.7976931348623157e308;
    m_dMax = -1.7976931348623157e308;
}

namespace
{
// Sorts numbers ascending by their bits: a least-significant-digit radix sort over keys that order
// as the numbers do (sign bit flipped for positives, every bit for negatives). Tens of thousands of
// table values sort several times faster than by comparison; -0 sorts before +0 and NaN (which
// the tables never give) after every number.
void SortNumbers(std::vector<double>& v)
{
    if (v.size() < 256)
    {
        std::sort(v.begin(), v.end());
        return;
    }
    constexpr int kBits = 11;
    constexpr size_t kBuckets = size_t{1} << kBits;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    // The counts of every pass's digits are taken in the one walk that makes the keys: a pass
    // moves the keys, but never changes how many of them have each digit.
    std::vector<std::uint64_t> keys(v.size()), other(v.size());
    std::vector<size_t> counts(kPasses * kBuckets);
    for (size_t i = 0; i < v.size(); ++i)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v[i], sizeof bits);
        const std::uint64_t k = (bits >> 63) ? ~bits : bits | (std::uint64_t{1} << 63);
        keys[i] = k;
        for (int pass = 0; pass < kPasses; ++pass)
            ++counts[pass * kBuckets + ((k >> (pass * kBits)) & (kBuckets - 1))];
    }
    for (int pass = 0; pass < kPasses; ++pass)
    {
        const int shift = pass * kBits;
        size_t* const count = counts.data() + pass * kBuckets;
        // A digit that every key shares moves nothing.
        if (count[(keys[0] >> shift) & (kBuckets - 1)] == keys.size())
            continue;
        size_t sum = 0;
        for (size_t b = 0; b < kBuckets; ++b)
        {
            const size_t n = count[b];
            count[b] = sum;
            sum += n;
        }
        for (std::uint64_t k : keys)
            other[count[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(other);
    }
    for (size_t i = 0; i < v.size(); ++i)
    {
        const std::uint64_t k = keys[i];
        const std::uint64_t bits = (k >> 63) ? k & ~(std::uint64_t{1} << 63) : ~k;
        std::memcpy(&v[i], &bits, sizeof bits);
    }
}
} // namespace

bool ComputeQuantileBreaks(CValueStatistics& values, int n, std::vector<double>& breaks)
{
    breaks.clear();
    std::vector<double>& v = values.m_Values;
    // With no values there is nothing to break: the caller builds no classes.
    if (v.empty() || n < 1)
        return false;
    SortNumbers(v);
    const size_t count = v.size();
    size_t i = 0;
    int k = 0;
    double previous = 0.0;
    while (k < n && i < count)
    {
        const double value = v[i];
        if (k > 0 && std::fabs(previous - value) < 1e-9)
        {
            previous = value;
            ++i;
            continue;
        }
        previous = value;
        breaks.push_back(value);
        i += (count - i) / static_cast<size_t>(n - k);
        ++k;
    }
    breaks.push_back(v.back());
    return true;
}

namespace
{
// The shares of sorted values that ascending centres take: every value goes to the nearest centre
// (the first of equals), so each share is a run of the values. Leaves each centre's value count,
// sum, and first and last value.
struct CShares
{
    std::vector<size_t> counts;
    std::vector<double> sums, lows, highs;
};

void Assign(const std::vector<double>& values, const std::vector<double>& centres, CShares& shares)
{
    const size_t m = centres.size();
    shares.counts.assign(m, 0);
    shares.sums.assign(m, 0.0);
    shares.lows.assign(m, 0.0);
    shares.highs.assign(m, 0.0);
    size_t c = 0;
    for (double value : values)
    {
        while (c + 1 < m && std::fabs(value - centres[c + 1]) < std::fabs(value - centres[c]))
            ++c;
        if (shares.counts[c] == 0)
            shares.lows[c] = value;
        shares.highs[c] = value;
        shares.sums[c] += value;
        ++shares.counts[c];
    }
}

// One round of the k-means loop: the values are assigned, and each centre with values moves to
// their mean. Returns the sum of the moves.
double AssignAndMove(const std::vector<double>& values, std::vector<double>& centres, CShares& shares)
{
    std::sort(centres.begin(), centres.end());
    Assign(values, centres, shares);
    double moved = 0.0;
    for (size_t k = 0; k < centres.size(); ++k)
    {
        if (shares.counts[k] == 0)
            continue;
        const double mean = shares.sums[k] / static_cast<double>(shares.counts[k]);
        moved += std::fabs(mean - centres[k]);
        centres[k] = mean;
    }
    return moved;
}
} // namespace

bool ComputeNaturalBreaks(CValueStatistics& values, int n, std::vector<double>& breaks)
{
    breaks.clear();
    std::vector<double> seed;
    if (!ComputeQuantileBreaks(values, n, seed))
        return false;
    std::vector<double> centres;
    for (size_t i = 0; i + 1 < seed.size(); ++i)
        centres.push_back(0.5 * (seed[i] + seed[i + 1]));
    double minimum = values.m_dMin;
    double maximum = values.m_dMax;
    const std::vector<double>& sorted = values.m_Values;
    if (!sorted.empty())
    {
        // The statistics may have been filled directly; the sorted values tell the range.
        minimum = std::min(minimum, sorted.front());
        maximum = std::max(maximum, sorted.back());
    }
    const double tolerance = 1e-5 * (maximum - minimum);
    // With at least as many distinct values as classes asked for, every class gets values of its
    // own: the quantile seeds can leave a centre without values (1, 2, 3 in three classes seeds
    // 1.5, 2.5 and 3, and 2 goes to the first), or give fewer centres than classes when values
    // repeat. Such a centre is put on the value that lies farthest from its own centre, in a
    // share that holds more than one distinct value, and the loop runs again.
    size_t distinct = 0;
    for (size_t i = 0; i < sorted.size(); ++i)
        if (i == 0 || sorted[i] != sorted[i - 1])
            ++distinct;
    const size_t wanted = distinct >= static_cast<size_t>(n) ? static_cast<size_t>(n) : 0;
    CShares shares;
    for (int round = 0;; ++round)
    {
        for (int iteration = 0; iteration < 100 && !centres.empty(); ++iteration)
            if (!(AssignAndMove(sorted, centres, shares) > tolerance))
                break;
        if (wanted == 0 || round == n)
            break;
        std::vector<double> kept;
        for (size_t k = 0; k < centres.size(); ++k)
            if (shares.counts[k] > 0)
                kept.push_back(centres[k]);
        if (kept.size() >= wanted)
            break;
        while (kept.size() < wanted)
        {
            Assign(sorted, kept, shares);
            double farthest = -1.0, at = 0.0;
            for (size_t k = 0; k < kept.size(); ++k)
            {
                if (shares.counts[k] == 0 || shares.lows[k] == shares.highs[k])
                    continue;
                for (double end : {shares.lows[k], shares.highs[k]})
                    if (std::fabs(end - kept[k]) > farthest)
                    {
                        farthest = std::fabs(end - kept[k]);
                        at = end;
                    }
            }
            if (farthest < 0.0)
                break;
            kept.push_back(at);
            std::sort(kept.begin(), kept.end());
        }
        centres = kept;
    }
    const size_t m = centres.size();
    breaks.push_back(minimum);
    for (size_t c = 0; c + 1 < m; ++c)
        breaks.push_back(0.5 * (centres[c] + centres[c + 1]));
    breaks.push_back(maximum);
    return true;
}

bool AddDistinctText(CStringArray& texts, const CString& text)
{
    if (text.IsEmpty())
        return true;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i)
        if (texts[i].CompareNoCase(text) == 0)
            return true;
    if (texts.GetSize() >= kThemeMaxUniqueValues)
        return false;
    texts.Add(text);
    return true;
}

static void ShowTooManyValues()
{
    CString text;
    text.Format(IDS_THM_TOO_MANY_VALUES, kThemeMaxUniqueValues);
    ShowMessage(text);
}

// Plain decimals ("-12.5", "  7") as a table delivers them, without the C library: a mantissa of
// at most 15 digits divided or multiplied by an exact power of ten is the correctly rounded value
// wcstod gives too. Anything else (exponents, long mantissas) is left to wcstod. The text runs
// from s to end: a table's bytes or a string's characters.
template <typename Ch> static bool ParsePlainDecimal(const Ch* s, const Ch* end, double& value)
{
    static const double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const auto isDigit = [](Ch c) { return static_cast<unsigned>(c) - '0' < 10u; };
    while (s != end && (*s == ' ' || *s == '\t'))
        ++s;
    bool negative = false;
    if (s != end && (*s == '-' || *s == '+'))
        negative = *s++ == '-';
    // Leading zeros count for nothing; every other digit, before or after the point, counts
    // towards the 15.
    const Ch* digits = s;
    while (s != end && *s == '0')
        ++s;
    const Ch* significant = s;
    unsigned long long mantissa = 0;
    while (s != end && isDigit(*s))
        mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
    int counted = static_cast<int>(s - significant);
    int decimals = 0;
    bool sawDigit = s != digits;
    if (s != end && *s == '.')
    {
        const Ch* fraction = ++s;
        while (s != end && isDigit(*s))
            mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
        decimals = static_cast<int>(s - fraction);
        counted += decimals;
        sawDigit = sawDigit || decimals > 0;
    }
    if (counted > 15)
        return false;
    while (s != end && (*s == ' ' || *s == '\t'))
        ++s;
    if (s != end || !sawDigit)
        return false;
    value = static_cast<double>(mantissa) / kPowers[decimals];
    if (negative)
        value = -value;
    return true;
}

bool ParseThemeNumber(const CString& text, double& value)
{
    const wchar_t* s = static_cast<LPCTSTR>(text);
    if (ParsePlainDecimal(s, s + text.GetLength(), value))
        return true;
    wchar_t* end = nullptr;
    value = std::wcstod(s, &end);
    if (end == s)
        return false;
    while (*end == L' ' || *end == L'\t')
        ++end;
    return *end == 0 && std::isfinite(value);
}

bool ParseThemeNumber(const char* bytes, size_t count, double& value)
{
    if (ParsePlainDecimal(bytes, bytes + count, value))
        return true;
    // The rare other forms (exponents, long mantissas) by the text route. A byte outside ASCII is
    // never part of a number, so widening each byte as it is gives the same answer.
    CString text;
    wchar_t* out = text.GetBufferSetLength(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return ParseThemeNumber(text, value);
}

bool IThemeValueSource::ReadNumbers(int, int, CValueStatistics&)
{
    return false;
}

bool CTheme::OpenSource(IThemeValueSource& source, int& kind, int& count)
{
    if (m_strFieldName.IsEmpty())
        return false;
    if (!source.HasTable())
    {
        ShowMessageId(IDS_THM_NO_TABLE);
        return false;
    }
    m_strFeatureName = source.GetName();
    int fieldType = 0;
    if (!source.OpenField(m_strFieldName, fieldType, count))
    {
        ShowMessageId(IDS_THM_READ_ERROR);
        return false;
    }
    kind = GetThemeFieldKind(fieldType);
    return kind != THEME_VALUE_NONE;
}

void CTheme::ScanRecords(IThemeValueSource& source, int kind, int count, CValueStatistics* stats,
                         double& minimum, double& maximum, CStringArray& texts, int& n)
{
    std::unique_ptr<CProgressDlg> progress;
    std::unique_ptr<CWaitCursor> wait;
    if (count > kThemeProgressRecords)
    {
        progress = std::make_unique<CProgressDlg>();
        CString title;
        title.LoadString(IDS_THM_COMPUTING);
        progress->Start(title, title);
    }
    else
        wait = std::make_unique<CWaitCursor>();
    int threshold = 2;
    // The first record whose percentage reaches the threshold, so that most records skip the
    // percentage arithmetic.
    auto recordFor = [count](int percent)
    { return static_cast<int>((static_cast<long long>(percent) * count + 99) / 100); };
    int nextUpdate = progress ? recordFor(threshold) : count + 1;
    // Numbers go into the statistics (a list of their own when the caller keeps none); a source
    // that reads whole runs of records gets them between two steps of the progress bar at once.
    CValueStatistics own;
    CValueStatistics& numbers = stats ? *stats : own;
    bool runs = kind != THEME_VALUE_TEXT;
    if (runs && count > 0)
        numbers.m_Values.reserve(numbers.m_Values.size() + static_cast<size_t>(count));
    CString value;
    for (int record = 1; record <= count; ++record)
    {
        if (record >= nextUpdate)
        {
            const int percent = static_cast<int>(static_cast<double>(record) / count * 100.0);
            nextUpdate = record + 1;
            if (percent >= threshold)
            {
                progress->SetPercent(percent);
                SendIdleKeyEvent();
                threshold = percent + 2;
                nextUpdate = std::max(record + 1, recordFor(threshold));
                // The Cancel button is looked at with each step of the bar: letting the window
                // messages through for every record would cost more than reading it.
                if (progress->CheckCancel())
                    break;
            }
        }
        if (runs)
        {
            const int last = std::min(count, nextUpdate - 1);
            if (source.ReadNumbers(record, last, numbers))
            {
                record = last;
                continue;
            }
            runs = false;
        }
        if (!source.GetValue(record, value))
            continue;
        if (kind == THEME_VALUE_TEXT)
        {
            value.Trim();
            if (!AddDistinctText(texts, value))
            {
                ShowTooManyValues();
                break;
            }
            n = static_cast<int>(texts.GetSize());
            continue;
        }
        double number = 0.0;
        if (ParseThemeNumber(value, number))
            numbers.Add(number);
    }
    if (numbers.GetCount() > 0)
    {
        minimum = std::min(minimum, numbers.m_dMin);
        maximum = std::max(maximum, numbers.m_dMax);
    }
    if (progress)
        progress->Close();
}

void CTheme::ComputeEqualIntervalClasses(CVectorLayer& layer)
{
    CLayerValueSource source(layer);
    ComputeEqualIntervalClasses(source);
}

void CTheme::ComputeClasses(CVectorLayer& layer, int method)
{
    CLayerValueSource source(layer);
    ComputeClasses(source, method);
}

void CTheme::ComputeEqualIntervalClasses(IThemeValueSource& source)
{
    CWaitCursor wait;
    int kind = 0;
    int count = 0;
    if (!OpenSource(source, kind, count))
        return;
    RemoveAllClasses();
    m_bPartialMatch = false;
    m_nValueKind = kind;
    int n = kind == THEME_VALUE_NUMBER ? m_nClassBreaks : 0;
    double minimum = 1.7976931348623157e308;
    double maximum = -1.7976931348623157e308;
    CStringArray texts;
    if (kind == THEME_VALUE_NUMBER && m_bManualRange)
    {
        minimum = m_dMin;
        maximum = m_dMax;
    }
    else
        ScanRecords(source, kind, count, nullptr, minimum, maximum, texts, n);
    if (kind == THEME_VALUE_NUMBER && minimum > maximum)
    {
        // No value parsed: there is no range to divide.
        m_bComputed = true;
        return;
    }
    BuildEqualIntervalClasses(maximum, minimum, n, kind, texts);
}

void CTheme::ComputeClasses(IThemeValueSource& source, int method)
{
    if (method == THEME_EQUAL_INTERVAL)
    {
        ComputeEqualIntervalClasses(source);
        return;
    }
    CWaitCursor wait;
    RemoveAllClasses();
    int kind = 0;
    int count = 0;
    if (!OpenSource(source, kind, count))
        return;
    if (kind == THEME_VALUE_TEXT)
    {
        ComputeEqualIntervalClasses(source);
        return;
    }
    m_nValueKind = kind;
    CValueStatistics stats;
    double minimum = stats.m_dMin;
    double maximum = stats.m_dMax;
    CStringArray texts;
    int n = 0;
    ScanRecords(source, kind, count, &stats, minimum, maximum, texts, n);
    std::vector<double> breaks;
    const bool made = method == THEME_NATURAL_BREAKS ? ComputeNaturalBreaks(stats, m_nClassBreaks, breaks)
                                                     : ComputeQuantileBreaks(stats, m_nClassBreaks, breaks);
    if (!made)
    {
        // No number in the field: no classes, and the user is told why.
        m_bComputed = true;
        ShowMessageId(IDS_THM_NO_VALUES);
        return;
    }
    BuildClassesFromBreaks(breaks, THEME_VALUE_NUMBER, texts);
}

void CTheme::ComputeClassesFromFeatures(const CThemeFeatureData& data)
{
    RemoveAllClasses();
    m_bPartialMatch = false;
    const int kind = m_nValueKind;
    int n = kind == THEME_VALUE_NUMBER ? m_nClassBreaks : 0;
    double minimum = 1.7976931348623157e308;
    double maximum = -1.7976931348623157e308;
    CStringArray texts;
    bool stopped = false;
    if (kind == THEME_VALUE_NUMBER && m_bManualRange)
    {
        minimum = m_dMin;
        maximum = m_dMax;
    }
    else
    {
        CWaitCursor wait;
        if ((data.nAttributeType & 0xFFFF) == 3)
            for (INT_PTR i = 0; i < data.menuItems.GetSize() && !stopped; ++i)
                if (!AddDistinctText(texts, data.menuItems[i]))
                    stopped = true;
        const std::vector<const CUdfFeatureRecord*> features =
            data.features ? data.features() : std::vector<const CUdfFeatureRecord*>();
        for (const CUdfFeatureRecord* feature : features)
        {
            if (stopped)
                break;
            if (!feature || feature->m_strName.CompareNoCase(m_strFeatureName) != 0)
                continue;
            const CUdfAttributeRecord* value = feature->FindAttribute(m_strFieldName);
            if (!value)
                continue;
            if (kind == THEME_VALUE_TEXT)
            {
                CString text = value->m_strValue;
                text.Trim();
                if (!AddDistinctText(texts, text))
                    stopped = true;
            }
            else if (kind == THEME_VALUE_NUMBER)
            {
                minimum = std::min(minimum, value->m_dValue);
                maximum = std::max(maximum, value->m_dValue);
            }
        }
        if (stopped)
            ShowTooManyValues();
        if (kind == THEME_VALUE_TEXT)
            n = static_cast<int>(texts.GetSize());
    }
    if (kind == THEME_VALUE_NUMBER && minimum > maximum)
    {
        m_bComputed = true;
        return;
    }
    BuildEqualIntervalClasses(maximum, minimum, n, kind, texts);
}

std::vector<COLORREF> CTheme::MakeRampColors(int n) const
{
    std::vector<COLORREF> colours(static_cast<size_t>(std::max(n, 0)));
    InterpolateColorRamp(colours.data(), n, m_crStart, m_crMiddle, m_crEnd);
    return colours;
}

std::vector<COLORREF> CTheme::MakeDistinctColors(int n)
{
    static const double hues[30][3] = {
        {1, 0, 0},       {0, 1, 0},       {0, 0, 1},       {1, 1, 0},    {1, 0, 1},    {0, 1, 1},
        {1, 0.75, 0},    {1, 0, 0.75},    {0.75, 1, 0},    {0, 1, 0.75}, {0.75, 0, 1}, {0, 0.75, 1},
        {1, 0.75, 0.75}, {0.75, 1, 0.75}, {0.75, 0.75, 1}, {1, 1, 0.75}, {1, 0.75, 1}, {0.75, 1, 1},
        {1, 0.5, 0.5},   {0.5, 1, 0.5},   {0.5, 0.5, 1},   {1, 1, 0.5},  {1, 0.5, 1},  {0.5, 1, 1},
        {1, 0.5, 0},     {1, 0, 0.5},     {0.5, 1, 0},     {0, 1, 0.5},  {0.5, 0, 1},  {0, 0.5, 1}};
    std::vector<COLORREF> colours;
    if (n <= 0)
        return colours;
    colours.reserve(static_cast<size_t>(n));
    auto addPass = [&](int intensity)
    {
        for (const auto& h : hues)
        {
            if (static_cast<int>(colours.size()) >= n)
                return;
            const unsigned r = static_cast<unsigned>(h[0] * intensity) & 0xFF;
            const unsigned g = static_cast<unsigned>(h[1] * intensity) & 0xFF;
            const unsigned b = static_cast<unsigned>(h[2] * intensity) & 0xFF;
            colours.push_back(r | g << 8 | b << 16);
        }
    };
    addPass(255);
    for (int level = 1; static_cast<int>(colours.size()) < n; ++level)
    {
        const int p = 1 << std::min(level - 1, 6);
        const int step = std::max(128 / (2 * p), 1);
        for (int j = 1; j <= p && static_cast<int>(colours.size()) < n; j += 2)
            addPass(127 + j * step);
    }
    return colours;
}

void CTheme::BuildEqualIntervalClasses(double maximum, double minimum, int n, int kind, CStringArray& texts)
{
    m_bComputed = true;
    if (kind == THEME_VALUE_TEXT)
    {
        std::sort(texts.GetData(), texts.GetData() + texts.GetSize(),
                  [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
        n = std::min<int>(n, static_cast<int>(texts.GetSize()));
    }
    if (n <= 0)
        return;
    const std::vector<COLORREF> colours = m_bUseRamp ? MakeRampColors(n) : MakeDistinctColors(n);
    const double step = (maximum - minimum) / n;
    const double sizeStep = m_bVarySize ? static_cast<double>(m_nSizeEnd - m_nSizeStart) / n : 0.0;
    for (int i = 0; i < n; ++i)
    {
        auto* c = new CThemeClass;
        c->m_crColor = colours[static_cast<size_t>(i)];
        c->m_nSize = static_cast<WORD>(static_cast<unsigned>(m_nSizeStart + sizeStep * i));
        c->m_nStyle = static_cast<WORD>(m_nStyle);
        if (kind == THEME_VALUE_TEXT)
            c->SetValue(texts[i]);
        else
        {
            c->m_dLow = minimum + step * i;
            c->m_dHigh = c->m_dLow + step;
        }
        AddClass(c, true);
    }
}

void CTheme::BuildClassesFromBreaks(const std::vector<double>& breaks, int kind, CStringArray& texts)
{
    m_bComputed = true;
    const int n = static_cast<int>(breaks.size()) - 1;
    if (n <= 0)
        return;
    const std::vector<COLORREF> colours = m_bUseRamp ? MakeRampColors(n) : MakeDistinctColors(n);
    const double sizeStep = m_bVarySize ? static_cast<double>(m_nSizeEnd - m_nSizeStart) / n : 0.0;
    for (int i = 0; i < n; ++i)
    {
        auto* c = new CThemeClass;
        c->m_crColor = colours[static_cast<size_t>(i)];
        c->m_nSize = static_cast<WORD>(static_cast<unsigned>(m_nSizeStart + sizeStep * i));
        c->m_nStyle = static_cast<WORD>(m_nStyle);
        if (kind == THEME_VALUE_TEXT && i < texts.GetSize())
            c->SetValue(texts[i]);
        else
        {
            c->m_dLow = breaks[static_cast<size_t>(i)];
            c->m_dHigh = breaks[static_cast<size_t>(i) + 1];
        }
        AddClass(c, true);
    }
}
