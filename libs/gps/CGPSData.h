// Value records that carry what a receiver reported: one fix with its satellites and the
// receiver's status answers, one raw measurement epoch and one broadcast ephemeris. The program
// reads the members directly, so their order and widths are part of the library's interface.
#pragma once

#include "gps/UdfSignal.h"

#include <cstdint>

enum NmeaMsgStatus
{
    NMEA_MSG_ON = 0,
    NMEA_MSG_OFF = 1,
    NMEA_MSG_UNKNOWN = 2
};

enum DgpsMode
{
    DGPS_MODE_NONE = 0,
    DGPS_MODE_BEACON = 1,
    DGPS_MODE_OMNISTAR = 2,
    DGPS_MODE_WAAS = 3,
    DGPS_MODE_CDGPS = 4,
    DGPS_MODE_OMNISTAR_VBS = 5
};

enum BEACON_MODE_TYPE
{
    BEACON_MODE_AUTO = 0,
    BEACON_MODE_MANUAL = 1
};

// Seconds since 1970 in the 32 bits that the record layouts keep.
using GPSTime32 = std::int32_t;
GPSTime32 GPSTimeNow();

class CGPSSatelliteData
{
public:
    CGPSSatelliteData() = default;

    double m_dElevation = 0.0; // radians
    double m_dAzimuth = 0.0;   // radians
    int m_nPRN = 0;            // 0 marks a free entry
    bool m_bUsed = false;
    bool m_bInView = false;
    int m_nSNR = 0;
};

class CGPSStatusData
{
public:
    CGPSStatusData();
    CGPSStatusData(const CGPSStatusData&) = default;
    CGPSStatusData& operator=(const CGPSStatusData&) = default;
    virtual ~CGPSStatusData() = default;

    void Invalidate();

    bool m_bChanged = false;
    bool m_bBeaconValid = false;
    int m_nBeaconStrength = 0;
    int m_nBeaconSNR = 0;
    double m_dBeaconFrequency = 0.0; // kHz
    int m_nBeaconBitRate = 0;
    bool m_bBeaconModeValid = false;
    bool m_bBeaconAuto = false;
    bool m_bPemFlag = false;
    bool m_bElevMaskValid = false;
    int m_nElevMask = 0;
    bool m_bSaved = false;
    bool m_bNmeaValid = false;
    // GGA, GSA, ZDA, GLL, VTG, SAT, GSV
    NmeaMsgStatus m_NmeaStatus[7] = {NMEA_MSG_UNKNOWN, NMEA_MSG_UNKNOWN, NMEA_MSG_UNKNOWN, NMEA_MSG_UNKNOWN,
                                     NMEA_MSG_UNKNOWN, NMEA_MSG_UNKNOWN, NMEA_MSG_UNKNOWN};
    bool m_bPosModeValid = false;
    double m_dFixedAltitude = 0.0;
    int m_nPosMode = 0;
    int m_nPDOPMask = 0;
    int m_nHDOPMask = 0;
    int m_nVDOPMask = 0;
    double m_dOutputPeriod = -1.0;
    bool m_bAckReceived = false;
    bool m_bDgpsModeValid = false;
    int m_nDgpsMode = DGPS_MODE_NONE;
    int m_nLbandMode = 0; // 0 unknown, 1 automatic, 2 user frequency
    bool m_bMessageValid = false;
    char m_szMessage[80] = {};
};

// Indexes of m_NmeaStatus.
enum
{
    NMEA_STATUS_GGA = 0,
    NMEA_STATUS_GSA,
    NMEA_STATUS_ZDA,
    NMEA_STATUS_GLL,
    NMEA_STATUS_VTG,
    NMEA_STATUS_SAT,
    NMEA_STATUS_GSV
};

class CGPSData
{
public:
    enum
    {
        MAX_SATELLITES = 12,
        PROPRIETARY_LEN = 79
    };

    CGPSData();
    CGPSData(const CGPSData&) = default;
    CGPSData& operator=(const CGPSData&) = default;
    ~CGPSData() = default;

    void Clear();
    void Invalidate(bool all);

    double m_dLatitude;
    double m_dLongitude;
    double m_dAltitude;
    double m_dHDOP;
    double m_dPDOP;
    double m_dVDOP;
    double m_dAvgSNR;
    double m_dHorzError;
    double m_dVertError;
    double m_dPosError;
    GPSTime32 m_Time;
    CGPSSatelliteData m_Satellites[MAX_SATELLITES];
    int m_nSatsUsed;
    int m_nSatsInView;
    int m_nQuality;
    double m_dHeading; // radians, counter-clockwise from east
    double m_dSpeed;   // m/s
    bool m_bNewPosition;
    bool m_bNewMotion;
    bool m_bHDOPValid;
    // False while the position came without a height (a 2D fix): m_dAltitude is 0 then, and is no
    // height to average with others.
    bool m_bAltitudeValid;
    bool m_bSatCycleDone;
    bool m_bNewSatellites;
    bool m_bProprietary;
    double m_dTimeOfDay; // UTC seconds since midnight
    double m_dLocalNorth;
    double m_dLocalEast;
    char m_szProprietary[PROPRIETARY_LEN]; // not terminated when full
    CGPSStatusData m_Status;
};

class CGPSSatelliteDataRaw
{
public:
    CGPSSatelliteDataRaw() = default;
    void Clear() { *this = CGPSSatelliteDataRaw(); }

    int m_nPRN = 0;
    int m_nTimeTag = 0;
    double m_dPseudorange = 0.0;  // metres
    double m_dCarrierPhase = 0.0; // cycles
    double m_dDoppler = 0.0;      // Hz
    double m_dReserved1 = 0.0;
    double m_dReserved2 = 0.0;
    bool m_bValid = false;
};

// Decoded Ashtech G12 measurement records, in native byte order.
struct DataRecord_G12_MBN
{
    std::uint8_t nRequestedLeft; // byte 0 (must be 1)
    std::uint8_t nLeft;          // records still to come in the epoch
    std::int8_t nSvPrn;
    std::uint8_t nReserved;
    std::int32_t lTimeTag;
    std::uint8_t cElevation[4]; // byte 1 of these must be 24
    double dCodeTime;           // seconds, reduced
    std::int32_t lDoppler;      // 0.0001 Hz
    double dCarrierPhase;       // cycles
    std::uint16_t nChecksum;
};

// The MCA message carries one satellite's code and carrier measurement of an epoch (37 bytes
// behind its header, big-endian, an XOR checksum in the last byte).
struct DataRecord_G12_MCA
{
    std::uint16_t nSequenceTag; // units of 50 ms, modulo 30 minutes
    std::uint8_t nLeft;         // records still to come in the epoch
    std::uint8_t nSvPrn;
    std::uint8_t nElevation;    // degrees
    std::uint8_t nAzimuth;      // units of 2 degrees
    std::uint8_t nChannel;
    std::uint8_t nWarning;
    std::uint8_t nGoodBad;
    std::uint8_t nPolarityKnown;
    std::uint8_t nSignalToNoise;
    std::uint8_t nPhaseQuality;
    double dCarrierPhase;       // cycles
    double dCodeTime;           // seconds
    std::int32_t lDoppler;      // 0.0001 Hz
    std::int32_t lSmoothing;
    std::uint8_t nChecksum;
};

class CGPSDataRaw
{
public:
    enum
    {
        MAX_SATELLITES = 12
    };

    CGPSDataRaw();
    CGPSDataRaw(const CGPSDataRaw&) = default;
    CGPSDataRaw& operator=(const CGPSDataRaw&) = default;

    void Clear();
    int GetNumSV() const { return m_nSatellites; }
    bool GetSatelliteData(CGPSSatelliteDataRaw& out, int index) const;
    bool AddSatelliteData(const DataRecord_G12_MBN& rec);
    bool AddSatelliteData(const DataRecord_G12_MCA& rec);

    GPSTime32 m_Time;
    double m_dLatitude;  // degrees
    double m_dLongitude; // degrees
    double m_dHeight;
    double m_dReserved;
    bool m_bPositionValid;
    bool m_bReserved;
    bool m_bEpochComplete;
    double m_dEpochTime;
    double m_dCorrectedTime;
    double m_dClockOffset;
    double m_dClockDrift;
    int m_nWeek;
    CGPSSatelliteDataRaw m_Satellites[MAX_SATELLITES];
    int m_nSatellites;

private:
    int SlotFor(int prn);
};

class CGPSDataEphemeris
{
public:
    CGPSDataEphemeris() = default;
    CGPSDataEphemeris(const CGPSDataEphemeris&) = default;
    CGPSDataEphemeris& operator=(const CGPSDataEphemeris&) = default;

    std::int16_t m_nPRN = 0;
    std::int16_t m_nWeek = 0;
    std::int32_t m_lTow = 0;
    double m_dTgd = 0;
    std::int32_t m_lIodc = 0;
    std::int32_t m_lToc = 0;
    double m_dAf2 = 0, m_dAf1 = 0, m_dAf0 = 0;
    std::int32_t m_lIode = 0;
    double m_dDeltaN = 0, m_dM0 = 0, m_dE = 0, m_dRootA = 0;
    std::int32_t m_lToe = 0;
    double m_dCic = 0, m_dCrc = 0, m_dCis = 0, m_dCrs = 0, m_dCuc = 0, m_dCus = 0;
    double m_dOmega0 = 0, m_dOmega = 0, m_dI0 = 0, m_dOmegaDot = 0, m_dIdot = 0;
};
