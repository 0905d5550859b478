// Splits a text into fields at any of a set of delimiter characters and reads them one at a time,
// as text or as numbers. Every read consumes exactly one field, empty fields included: "a,,b"
// holds the fields "a", "" and "b", and "a,b," holds "a", "b" and "". An empty text holds no
// field.
//
// A failed read (no field left, or a field that is not a number) returns false; while exception
// throwing is on it throws a CParserException instead (on the heap, caught as CException*). A
// number field is a decimal number with optional blanks, tabs or line-end characters around it;
// an empty field is not a number. A field is consumed also when it does not read as a number.
#pragma once

#include "core/CObject.h"
#include "core/CString.h"

#include <string>

class CParserException : public CException
{
    DECLARE_DYNAMIC(CParserException)
public:
    enum Cause
    {
        noMoreFields = 1,
        notANumber = 2,
    };
    CParserException(Cause cause, const CString& field) : m_cause(cause), m_strField(field) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    Cause m_cause;
    // The field that could not be read (empty for noMoreFields).
    CString m_strField;
};

class CParser
{
public:
    explicit CParser(LPCTSTR text = L"", LPCTSTR delimiters = L",", bool throwExceptions = false);

    // Starts over on a new text with the same delimiters.
    void SetString(LPCTSTR text);
    void SetDelimiters(LPCTSTR delimiters);
    void SetExceptionThrowing(bool throwExceptions) { m_bThrow = throwExceptions; }
    bool GetExceptionThrowing() const { return m_bThrow; }

    // The next field as text.
    bool GetNextString(CString& field);
    // The next field as a whole number (32-bit) or as a double; the value is only written on
    // success.
    bool GetInt(int& value);
    bool GetDouble(double& value);
    // Skips count fields; false when fewer were left.
    bool SkipFields(int count);
    // True when at least one more field can be read.
    bool HasMoreFields() const { return !m_bDone; }
    // The text that has not been read yet (what follows the delimiter after the last field read).
    CString GetRemainingBuffer() const;

private:
    // Takes the next field into m_field; false at the end.
    bool NextField();
    bool Fail(CParserException::Cause cause);

    std::wstring m_text;
    std::wstring m_delimiters;
    std::wstring m_field;
    size_t m_pos = 0;
    bool m_bDone = true;
    bool m_bThrow = false;
};
