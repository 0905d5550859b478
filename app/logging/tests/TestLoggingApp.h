// The logging application of a test without the program: default settings, no feature records
// made here, no event log, no main window, Lat/Lon way-point files, no embedded-NMEA store, no raw data log.
// Tests derive from it and override what their case needs; TestLoggingDefaults() is installed before the
// first test.
#pragma once

#include "logging/LoggingApp.h"

#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"

#include <memory>

// The entry form of a test without the attributes subsystem: no rows; the title names the feature
// being logged.
class CPlainAttributeForm : public IAttributeForm
{
public:
    void BuildControls() override {}
    bool GetPointName(CString&) override { return false; }
    CString GetFeatureTitle() override
    {
        // The cases run from most to least specific, and "PT" is the fallback. Each pointer is
        // tested before use, so a target with nothing set still gives a title.
        COrvaFieldDoc* doc = LoggingApp().GetDoc();
        if (!doc)
            return CString(L"PT");
        const CLogTarget& target = doc->m_LogTarget;
        // Mode 2 takes the feature's own name. If its feature pointer is null the code falls
        // through to the type's name, since 2 is not 3.
        if (target.m_nMode == 2 && target.m_pFeature)
            return target.m_pFeature->m_strName;
        // In mode 3 the type's name is not used even when a type is set, so the title is "PT".
        if (target.m_nMode != 3 && target.m_pFeatureType)
            return target.m_pFeatureType->m_strName;
        return CString(L"PT");
    }
    bool GetDepthOffset() override { return true; }
    // Reports success without touching the record, so a caller goes on as if the values had been
    // saved.
    bool SaveValues(CUdfFeatureRecord*) override { return true; }
    bool UsesEmbeddedNmea() override { return false; }
    bool IsEmbeddedNmeaDataCurrent() override { return true; }
    void FillEmbeddedNmeaValues() override {}
};

// Each override returns a fixed answer and does nothing else, apart from the idle flag and the new
// form made on request.
class CTestLoggingApp : public CLoggingApp
{
public:
    bool IsDopAcceptable(double, double) override { return true; }
    CString FormatGpsQuality(LPARAM) override { return CString(); }
    bool CreateFeatureAttributes(CUdfFeatureRecord*, CUdfFeatureRecord*, CFeatureType*) override
    {
        return false;
    }
    // Stores no point and returns null. A test that needs points in the project has to override
    // this.
    CUdfPointRecord* LogPointToFeature(CLogFeature&, double, double, double, double, const CString&, double,
                                       int, int, bool, bool, double, double) override
    {
        return nullptr;
    }
    bool EnterFeatureAttributes(CUdfFeatureRecord*, CString&) override { return true; }
    bool RelocatePoint(CUdfPointRecord*, double, double, double, double, double, int) override
    {
        return false;
    }
    void SetGpsPositionHolder(const CGpsAveragingMapCtrl*) override {}
    IProjectMapControl* CreateIntervalMap(CWnd*, UINT, const RECT&) override { return nullptr; }
    // Each call makes a new form, and the caller owns it.
    std::unique_ptr<IAttributeForm> CreateAttributeForm(CWnd*, const RECT&) override
    {
        return std::make_unique<CPlainAttributeForm>();
    }
    void ActivateSerialInput(const CAttributeDef*) override {}
    void DeactivateSerialInput(const CAttributeDef*) override {}
    // Returned by value and value-initialised on each call, so changing the result does not alter
    // later answers.
    CLoggingSettings GetSettings() override { return {}; }
    CLogFeature CreateLogFeature() override { return CLogFeature(); }
    void SetIdleAllowed(bool allowed) override { m_bIdleAllowed = allowed; }
    bool IsIdleAllowed() override { return m_bIdleAllowed; }
    // The one piece of state here. On the object from TestLoggingDefaults() it lasts for the whole
    // process, so a value left by one test is seen by the next.
    bool m_bIdleAllowed = true;
    void WriteEventLog(const CString&) override {}
    bool LastLogWriteFailed() override { return false; }
    HWND GetMainWindow() override { return nullptr; }
    void RunLogAPoint() override {}
    int GetWaypointFormat() override { return 0; }
    void SetWaypointFormat(int) override {}
    bool GetRawDataLogStatus(CString&) override { return false; }
    bool FillFeatureNmeaValues(CUdfFeatureRecord*) override { return false; }
    bool AreFeatureNmeaDataCurrent(CUdfFeatureRecord*, double) override { return true; }
    void FillAttributeNmeaValue(CUdfAttributeRecord*, const CAttributeDef*) override {}
    bool FormatAutomaticValue(const CUdfAttributeRecord&, CString&) override { return false; }
    void UpdateFeatureAutoValues(CUdfFeatureRecord*, CUdfPointRecord*) override {}
};

// The object is built on the first call, so an initialiser in another source file can use it
// whatever order the files are initialised in. Being inline, the function gives every source file
// the same object.
inline CTestLoggingApp& TestLoggingDefaults()
{
    static CTestLoggingApp defaults;
    return defaults;
}
