// The interval logging engine: one point of the feature the Log by Interval dialog is logging.
#include "logging/CLogByIntervalDlg.h"

#include "logging/CLogDlg.h"
#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"

#include "ui/MessageBox.h"
#include "ui/Sound.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
constexpr double kHalfPi = 1.5707963267948966;

// The grid azimuth (radians clockwise from grid north) from one geographic position to another.
bool GridBearing(double lat1, double lon1, double h1, double lat2, double lon2, double h2, double& bearing)
{
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
    CFoundationServices& services = FoundationServices();
    if (!services.LatLonToGrid(lat1, lon1, h1, x1, y1, z1) ||
        !services.LatLonToGrid(lat2, lon2, h2, x2, y2, z2))
        return false;
    bearing = kHalfPi - std::atan2(y2 - y1, x2 - x1);
    return true;
}
} // namespace

bool CLogByIntervalDlg::LogPoint(bool fromLaser)
{
    if (!m_bActive || m_bLoggingPoint)
        return false;
    struct Logging
    {
        bool& flag;
        explicit Logging(bool& f) : flag(f) { flag = true; }
        ~Logging() { flag = false; }
    } logging(m_bLoggingPoint);
    if (!m_bGpsValid)
    {
        if (m_nIntervalType == 1)
            StopLogging();
        return false;
    }
    CLoggingApp& app = LoggingApp();
    const CLoggingSettings settings = app.GetSettings();
    const bool corrected = IsCorrectedSignal(m_nFixQuality);

    // DGPS gate.
    if (settings.dgpsOnly && !corrected)
    {
        if (m_nIntervalType == 1 && !m_bDistanceRunStarted)
        {
            ShowMessage(LoggingString(IDS_WAIT_DGPS), MB_OK);
            StopLogging();
            return false;
        }
        if (!m_UnstableSignalDlg.m_bShown)
        {
            ::MessageBeep(MB_ICONEXCLAMATION);
            m_UnstableSignalDlg.Show(this);
        }
        return false;
    }
    m_UnstableSignalDlg.Close();

    // DOP gate.
    if (m_bCheckDop && !app.IsDopAcceptable(m_dHdop, m_dPdop))
    {
        m_bActive = 0;
        CString text = LoggingString(IDS_DOP_HIGH);
        if (m_nIntervalType == 1 && !m_bDistanceRunStarted)
        {
            ShowMessage(text + LoggingString(IDS_DOP_WAIT_FIRST), MB_OK);
            StopLogging();
            return false;
        }
        ::MessageBeep(MB_ICONEXCLAMATION);
        const int answer = ShowMessage(text + LoggingString(IDS_DOP_QUESTION), MB_YESNO | MB_ICONEXCLAMATION,
                                       LoggingString(IDS_WAIT), LoggingString(IDS_CONTINUE));
        if (answer == IDYES)
        {
            StopLogging();
            return false;
        }
        m_bActive = 1;
        m_bCheckDop = 0;
    }
    if (!app.IsDopAcceptable(m_dHdop, m_dPdop))
        return false;

    // The fix this trigger logs. A message box on the way (the NMEA rules, the warning that GPS
    // emulation is on) runs the message loop, and fixes that come in meanwhile update the dialog's
    // last fix: the point, its direction of travel and the position history stay those of the fix
    // the trigger found.
    const double curLat = m_CurLat, curLon = m_CurLon, curAlt = m_CurAlt, fixTime = m_FixTime;
    const int fixQuality = m_nFixQuality;
    const bool fewSatellites = m_bFewSatellites != 0;
    const double pdop = m_dPdop, hdop = m_dHdop, vdop = m_dVdop, snr = m_dSnr;
    const double error3d = m_d3dError, horzError = m_dHorzError, vertError = m_dVertError;

    // With the laser the trigger asks for a shot; the shot logs the point.
    if (m_bUseLaser && !fromLaser)
    {
        m_bShotRequested = true;
        return true;
    }

    // The run's project was closed (a resident script's handler opened another): the run ends.
    if (ProjectClosed())
    {
        EndForFeatureTypeGone();
        return false;
    }
    COrvaFieldDoc* doc = app.GetDoc();
    if (!doc || !m_Feature)
        return false;
    // The line being logged was deleted (by a resident script's handler): logging stops there.
    if (m_Feature->IsDeleted())
    {
        StopLogging();
        ShowMessage(LoggingString(IDS_FEATURE_GONE));
        return false;
    }
    // The feature type, found again: the Feature Codes editor or another project opened by a
    // handler may have deleted or changed it since the last point.
    CFeatureType* featureType = FindFeatureType();
    if (!featureType)
    {
        EndForFeatureTypeGone();
        return false;
    }
    // A point feature type logs each point as a feature of its own, a copy of the dialog's feature;
    // a copy that is not logged is freed with its holder when this returns.
    CLogFeature made;
    if (m_Feature->m_nKind == UDF_KIND_POINT)
    {
        try
        {
            made = CLogFeature(MakeUdfRecord<CUdfFeatureRecord>(), m_nProjectSerial);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        made->CopyHeader(m_Feature.Get());
        made->SetId(doc->GetNextFeatureId());
        if (!app.CreateFeatureAttributes(m_Feature.Get(), made.Get(), featureType))
        {
            StopLogging();
            return false;
        }
    }
    CLogFeature& logged = made ? made : m_Feature;
    CUdfFeatureRecord* record = logged.Get();

    bool flush = false;
    const CTime now = Now();
    if ((now - m_FlushMark).GetTotalSeconds() >= 60)
    {
        m_FlushMark = now;
        flush = true;
    }
    const double elevation = m_bUseLaser ? m_dLaserDistance : curAlt;

    double offsetAzimuth = 0.0, offsetDistance = 0.0;
    m_bAwaitingDirection = false;
    if (m_bWithOffset && std::fabs(m_dOffsetDistance) > 0.001)
    {
        // Each coordinate of the starting position is the previous one where it changed since,
        // else the one before. A coordinate that has no earlier value (the run began at this
        // fix) has not changed either. When neither latitude nor longitude changed there is no
        // direction of travel yet: no offset point is placed until the position moves.
        const auto from = [](double previous, double older, double current)
        {
            const double value = previous != current ? previous : older;
            return std::fabs(value) < 1e-12 ? current : value;
        };
        const double fromLat = from(m_PrevLat, m_OlderLat, curLat);
        const double fromLon = from(m_PrevLon, m_OlderLon, curLon);
        const double fromAlt = from(m_PrevAlt, m_OlderAlt, elevation);
        if (fromLat == curLat && fromLon == curLon)
        {
            m_bAwaitingDirection = true;
            return false;
        }
        double direction = 0.0;
        if (!GridBearing(fromLat, fromLon, fromAlt, curLat, curLon, elevation, direction))
        {
            ShowMessage(LoggingString(IDS_OFFSET_DIRECTION_ERROR), MB_OK);
            return false;
        }
        offsetAzimuth = m_nOffsetSide != 0 ? direction + kHalfPi : direction - kHalfPi;
        offsetDistance = m_dOffsetDistance;
    }

    // Embedded-NMEA rules of the feature type.
    const double ruleTime = static_cast<double>(now.GetTime());
    while (app.FillFeatureNmeaValues(record))
    {
        if (m_bIgnoreNmeaRules || app.AreFeatureNmeaDataCurrent(record, ruleTime))
            break;
        int answer = IDYES;
        if (!m_bSkipOnNmeaRules)
        {
            ::MessageBeep(MB_ICONEXCLAMATION);
            answer = ShowMessageDontAskTicked(LoggingString(IDS_NMEA_RULES), MB_YESNO, L"Skip Point",
                                              L"Ignore Rules");
            // The box ran the message loop: the feature is taken again from its holder.
            record = logged.Get();
            if (!record)
                return false;
        }
        if (m_bSkipOnNmeaRules || answer == IDYES)
            return true;
        if (answer < 0)
        {
            m_bSkipOnNmeaRules = 1;
            return true;
        }
        m_bIgnoreNmeaRules = 1;
    }

    // Attribute values from the feature type: embedded NMEA data and serial input. The boxes above
    // ran the message loop: the type is found again.
    const CFeatureType* type = FindFeatureType();
    if (!type || !type->IsCompatibleWith(record))
    {
        EndForFeatureTypeGone();
        return false;
    }
    for (const CAttributeDef* def : type->m_Attributes)
    {
        CUdfAttributeRecord* value = record->FindAttribute(def->m_strName);
        if (!value || value->m_strName != def->m_strName)
            return false;
        if (def->HasEmbeddedNmea())
            app.FillAttributeNmeaValue(value, def);
        else if (def->m_SerialInput.IsEnabled() && def->IsContinuousSerial())
        {
            // "Continuously Update": each point takes the field the binding last cut from its
            // port's lines (its start text, delimiters and field number applied). With "Use First
            // Reading Only" the value stays the one the feature was started with.
            app.ActivateSerialInput(def);
            CString reading = def->m_SerialInput.GetValue();
            // The CR that ended the line is not part of the value.
            reading.TrimRight(L"\r\n");
            if (def->m_nKind == ATTR_KIND_TEXT && !reading.IsEmpty())
                value->m_strValue = reading;
            else if (def->m_nKind == ATTR_KIND_NUMBER)
            {
                // A field that is no number (or no reading yet) leaves the value as it was.
                wchar_t* end = nullptr;
                const double number = std::wcstod(reading.GetString(), &end);
                if (end != reading.GetString())
                    value->m_dValue = number;
            }
        }
    }

    CUdfPointRecord* point =
        app.LogPointToFeature(logged, curLat, curLon, elevation, fixTime, m_strPointName, 0.0, 1, fixQuality,
                              false, flush, offsetAzimuth, offsetDistance);
    if (point && settings.autoLogHints)
    {
        // Announced as logged at the receiver when it is the receiver's fix itself.
        point->m_bLoggedAtReceiver =
            !fromLaser && IsReceiverQuality(point->m_nQuality) && offsetDistance == 0.0;
        doc->UpdateAll(HINT_INTERVAL_POINT, reinterpret_cast<LPARAM>(point));
        point->m_bLoggedAtReceiver = false;
    }

    // Position history, whether or not the point was logged.
    if (curLat != m_PrevLat)
    {
        m_OlderLat = m_PrevLat;
        m_PrevLat = curLat;
    }
    if (curLon != m_PrevLon)
    {
        m_OlderLon = m_PrevLon;
        m_PrevLon = curLon;
    }
    if (elevation != m_PrevAlt)
    {
        m_OlderAlt = m_PrevAlt;
        m_PrevAlt = elevation;
    }
    if (!point)
    {
        // The project file has said why; trying again at every tick would only say it again.
        if (app.LastLogWriteFailed())
            StopLogging();
        return false;
    }

    AppendQualityRecords(doc, point, fewSatellites, settings.saveQualityTag, true, pdop, hdop, vdop, snr, error3d,
                         horzError, vertError);

    if (m_bFirstPoint)
    {
        m_StartPos = CGeoPosition::FromGeographic(m_PrevLon, m_PrevLat, m_PrevAlt);
        m_bFirstPoint = 0;
    }
    // A listener told of the point may have deleted the feature: it is no recent feature then.
    if (m_bRegisterRecent && !record->IsDeleted())
    {
        if (doc->m_LogTarget.m_nMode != 3)
            app.RegisterRecentFeature(record);
        m_bRegisterRecent = 0;
    }
    if (doc->m_LogTarget.m_nMode == 2)
        IncrementNameNumber(m_strPointName);
    m_LastLoggedPos = CGeoPosition::FromGeographic(m_PrevLon, m_PrevLat, m_PrevAlt);
    ++m_nPoints;
    return true;
}
