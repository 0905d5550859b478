// The name and the value of one field of a table's current record.
#pragma once

#include "core/CString.h"

class CAttributePair
{
public:
    CString m_strName;
    CString m_strValue;

    CAttributePair() = default;
    CAttributePair(const CString& name, const CString& value) : m_strName(name), m_strValue(value) {}
    CAttributePair(const CAttributePair&) = default;
    CAttributePair& operator=(const CAttributePair&) = default;
};
