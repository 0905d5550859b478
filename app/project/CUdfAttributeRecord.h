// One attribute value of a logged feature (record type 5).
#pragma once

#include "core/CString.h"
#include "project/CFormControlLayout.h"
#include "project/CUdfRecord.h"

enum UDF_VALUE_KIND
{
    UDF_VALUE_TEXT = 1,
    UDF_VALUE_NUMBER = 2,
    UDF_VALUE_MENU = 3,
    UDF_VALUE_DATE = 4,
    UDF_VALUE_OTHER = 5
};

class CUdfAttributeRecord : public CUdfRecord
{
public:
    // Freed by whoever holds it (a feature frees its own values and end record); only features
    // and points are freed by their owner alone (see CUdfRecordDeleter).
    using CUdfRecord::operator delete;

    CUdfAttributeRecord();
    CUdfAttributeRecord(const CUdfAttributeRecord&) = default;
    CUdfAttributeRecord& operator=(const CUdfAttributeRecord&) = default;
    ~CUdfAttributeRecord() override;

    std::uint32_t GetSize(WORD version = 0) const override;
    bool ReadFields(const unsigned char* body) override;
    // Records of own version 2 or 3 merge the flags into their status first.
    bool Write(CFile& file, DWORD flags, WORD version) override;
    bool Equals(const CUdfRecord& other) const override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override;

    CFeatureId GetFeatureId() const { return m_nFeatureId; }
    void SetFeatureId(CFeatureId id) { m_nFeatureId = id; }

    // The value as shown: text, number with its decimals (grouped unless noGrouping), menu item
    // with "/" and the sub-item, date text; empty for other kinds.
    CString GetValueText(bool noGrouping = false) const;
    // Same value texts, sub-items and numbers.
    bool HasSameValue(const CUdfAttributeRecord& other) const;

    CString m_strName;
    int m_nValueKind = UDF_VALUE_TEXT;
    CString m_strValue;
    CString m_strSubValue;
    double m_dMin = 0.0;
    double m_dMax = 0.0;
    WORD m_nDecimals = 0;
    CString m_strAutoSource;
    double m_dValue = 0.0;
    double m_dExtraA = 0.0;
    double m_dExtraB = 0.0;
    CFormControlLayout m_LayoutA;
    CFormControlLayout m_LayoutB;
    CFeatureId m_nFeatureId;
};
