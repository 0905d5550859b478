// One logged position of a feature (record type 2): where, when, with which GPS quality, averaged
// over how many epochs and with which offset.
#pragma once

#include "core/CString.h"
#include "project/CUdfRecord.h"

#include "gps/UdfSignal.h"

// Freed only by its owner: the feature that holds it, the document (which retires a deleted point
// and frees it later), or a CUdfOwner while no feature holds it. `delete` elsewhere does not
// compile.
class CUdfPointRecord : public CUdfRecord
{
protected:
    // Protected, not private: a record class derived from this one (the tests' counting records)
    // reaches it from its own destructor and through the record factory, which a private
    // redeclaration here would forbid.
    using CUdfRecord::operator delete;

private:
    friend struct CUdfRecordDeleter;
    friend class COrvaFieldDoc;
    friend class CUdfFeatureRecord;

public:
    CUdfPointRecord()
    {
        m_nType = UDF_RECORD_POINT;
        m_nVersion = 2;
    }
    CUdfPointRecord(const CUdfPointRecord&) = default;
    CUdfPointRecord& operator=(const CUdfPointRecord&) = default;
    ~CUdfPointRecord() override;

    // Body sizes of the two versions. The size and version checks are defined here so that the
    // record reader, which makes points by the hundred thousand, has them without a call.
    static constexpr std::uint32_t kBodySizeV1 = 68;
    static constexpr std::uint32_t kBodySizeV2 = 108;

    std::uint32_t GetSize(WORD version = 0) const override
    {
        switch (version ? version : m_nVersion)
        {
        case 1:
            return kBodySizeV1;
        case 2:
            return kBodySizeV2;
        default:
            return 0;
        }
    }
    bool ReadFields(const unsigned char* body) override;
    bool Write(CFile& file, DWORD flags, WORD version) override;
    bool Equals(const CUdfRecord& other) const override;
    WORD GetVersionForLevel(int level) const override;
    bool IsSupportedVersion(WORD version, int& level) const override
    {
        const WORD v = version ? version : m_nVersion;
        if (v != 1 && v != 2)
            return false;
        level = v;
        return true;
    }

    CFeatureId GetFeatureId() const { return m_nFeatureId; }
    void SetFeatureId(CFeatureId id) { m_nFeatureId = id; }
    void SetOffset(double bearing, double distance);
    // Whether the stored position still waits for its offset: the flag is set and the record was
    // never rewritten in place. A rewrite stores the point where it is in memory, which is its
    // final place once the offset was applied (files of earlier versions kept the flag with it).
    bool HasPendingOffset() const;

    // The display text of a quality code: the "GPSStatus" text when the program loaded one,
    // otherwise the built-in text ("Unknown" for codes outside 0 to 9).
    static CString GetSignalQualityName(int code);

    // Every field is stored in the body and set by the reader: the reader hands out deleted point
    // records again as new ones (see CUdfRecord), so a field it does not set would keep the value
    // of a record deleted before.
    // In an order that leaves no gaps between the fields: a project holds a record per point, and
    // 16 bytes less each brings it into a smaller block of the records' memory.
    CPointId m_nPointId;
    std::uint32_t m_tTime = 0; // seconds since 1970-01-01 00:00
    CString m_strName;
    double m_dLatitude = 0.0;  // radians
    double m_dLongitude = 0.0; // radians
    double m_dHeight = 0.0;    // metres
    double m_dStdDev = 0.0;
    double m_dOffsetBearing = 0.0;
    double m_dOffsetDistance = 0.0;
    // Epochs averaged into the position. The file holds up to kMaxStoredEpochs: a longer averaging
    // is kept (and stored) as that many, which reads as "at least".
    static constexpr int kMaxStoredEpochs = 65535;
    int m_nEpochs = 0;
    int m_nQuality = 0;
    CFeatureId m_nFeatureId;
    WORD m_nOffsetFlag = 0;
    // Not stored: true only while the document announces the point it has just logged at the
    // receiver's own position (a fix quality of the receiver, no offset). Raw-data logs file a
    // post-processing mark for such a point only: never for a laser, stylus or script point, nor
    // for an edit, which would move the point onto the antenna's track.
    bool m_bLoggedAtReceiver = false;
};

// Whether a quality code is one of the receiver's own fixes (GPS, corrected, RTK, WAAS, or a code
// the receiver gave without a name), not a calculated, manual or post-processed position.
bool IsReceiverQuality(int quality);
