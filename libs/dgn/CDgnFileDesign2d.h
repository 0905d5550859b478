// The design-file control block (type 9 on level 8): working units, global origin, design range
// and the other settings of a design, each with a read and a write accessor. Only the units, the
// origin and the range are interpreted; the other fields are carried as stored.
#pragma once

#include "dgn/CDgnElement.h"

// The class adds no data members to CDgnElement, so a getter called after a setter sees the new
// value at once. Setters store what they are given without checking it, which leaves it to the
// caller to keep the units non-zero and the low bounds below the high ones. A new field needs an
// offset range that no other accessor uses.
class CDgnFileDesign2d : public CDgnElement
{
public:
    // The result is a complete two-dimensional block with default settings. Being explicit, it
    // keeps a CDgnFile from turning into a new block by an implicit conversion.
    explicit CDgnFileDesign2d(CDgnFile& file);

    // This names the exact class; use IsClassTypeOf when a base type should match as well.
    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_FILEDESIGN2D; }
    // The method is not const, so it cannot be called through a const pointer or reference, unlike
    // the getters below.
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override;

    // UORs per master unit (sub-units per master unit x UORs per sub-unit).
    double GetGrid() const;
    // The offset is worked out anew on each call from the origin and both unit fields. With the
    // default units, an origin of 25000 UORs gives 2.5.
    double GetXOffset() const;
    double GetYOffset() const;
    double GetZOffset() const;
    // This looks at the block alone, so it always has an answer. CDgnFile::Is3D returns false when
    // the file has no block.
    bool Is2dFile() const;
    // The four arguments are outputs and are overwritten; the z range is not among them.
    void GetFileExtents(double& xLow, double& yLow, double& xHigh, double& yHigh) const;
    // The bounds are replaced, not widened: to add an area, read the old extents and merge them
    // first.
    void SetFileExtents(double xLow, double yLow, double xHigh, double yHigh);

    void GetSCLMAT(double matrix[2][2]) const;
    // The first index is the row. The four values are written together, so changing one means
    // reading the matrix first.
    void SetSCLMAT(const double matrix[2][2]);
    void GetMU_CHR(unsigned char chars[2]) const;
    // The parameter is really a pointer, so the compiler does not check the length; the caller
    // must supply at least two bytes.
    void SetMU_CHR(const unsigned char chars[2]);
    void GetSU_CHR(unsigned char chars[2]) const;
    void SetSU_CHR(const unsigned char chars[2]);
    short GetCONTRL() const;
    void SetCONTRL(short value);
    double GetRNDUNT() const;
    void SetRNDUNT(double value);
    std::uint32_t GetU_G() const;
    void SetU_G(std::uint32_t value);
    short GetG_RG() const;
    void SetG_RG(short value);
    std::uint32_t GetMU_DF() const;
    void SetMU_DF(std::uint32_t value);
    std::uint32_t GetEU_MU() const;
    // The two unit setters work independently, and GetGrid mixes old and new between them. Going
    // from 10 x 1000 to 100 x 100, it briefly gives 100 x 1000 = 100000, so set both before using
    // the grid or the offsets.
    void SetEU_MU(std::uint32_t value);
    std::uint32_t GetEU_UOR() const;
    void SetEU_UOR(std::uint32_t value);
    double GetACTANG() const;
    void SetACTANG(double value);
    double GetRNDANG() const;
    void SetRNDANG(double value);
    double GetXAXSCL() const;
    void SetXAXSCL(double value);
    double GetYAXSCL() const;
    void SetYAXSCL(double value);
    double GetZAXSCL() const;
    void SetZAXSCL(double value);
    double GetRNDSCL() const;
    void SetRNDSCL(double value);
    std::int32_t GetCHHGT() const;
    // Sizes are signed integers, so a caller holding a fractional size must round it first.
    void SetCHHGT(std::int32_t value);
    std::int32_t GetCHWID() const;
    void SetCHWID(std::int32_t value);
    std::int32_t GetNODSPA() const;
    void SetNODSPA(std::int32_t value);
    unsigned char GetNODLLN() const;
    void SetNODLLN(unsigned char value);
    unsigned char GetTNJUST() const;
    void SetTNJUST(unsigned char value);
    unsigned char GetCAFONT() const;
    void SetCAFONT(unsigned char value);
    unsigned char GetANGFMT() const;
    void SetANGFMT(unsigned char value);
    unsigned short GetGRAFIC() const;
    void SetGRAFIC(unsigned short value);
    unsigned char GetTXJUST() const;
    void SetTXJUST(unsigned char value);
    double GetAZIANG() const;
    void SetAZIANG(double value);
    unsigned char GetADPEFA() const;
    void SetADPEFA(unsigned char value);
    unsigned char GetADPFMT() const;
    void SetADPFMT(unsigned char value);
    unsigned char GetADPLEV() const;
    void SetADPLEV(unsigned char value);
    unsigned char GetADPMOD() const;
    void SetADPMOD(unsigned char value);
    unsigned char GetACTLEV() const;
    void SetACTLEV(unsigned char value);
    unsigned char GetADPPAR() const;
    void SetADPPAR(unsigned char value);
    unsigned char GetADRES2() const;
    void SetADRES2(unsigned char value);
    unsigned char GetADPREF() const;
    void SetADPREF(unsigned char value);
    unsigned short GetIDPROP() const;
    void SetIDPROP(unsigned short value);
    unsigned short GetIDSYMB() const;
    void SetIDSYMB(unsigned short value);
    unsigned short GetFBFDCN() const;
    void SetFBFDCN(unsigned short value);
    std::uint32_t Getxlow() const;
    // The integer is stored without the coordinate conversion; SetFileExtents is the call for
    // coordinates.
    void Setxlow(std::uint32_t value);
    std::uint32_t Getylow() const;
    void Setylow(std::uint32_t value);
    std::uint32_t Getzlow() const;
    void Setzlow(std::uint32_t value);
    std::uint32_t Getxhigh() const;
    void Setxhigh(std::uint32_t value);
    std::uint32_t Getyhigh() const;
    void Setyhigh(std::uint32_t value);
    std::uint32_t Getzhigh() const;
    void Setzhigh(std::uint32_t value);
    double GetGOXUOR() const;
    // The value is in UORs. To place the origin at 3 master units with the default units, pass 3 x
    // 10000 = 30000.
    void SetGOXUOR(double value);
    double GetGOYUOR() const;
    void SetGOYUOR(double value);
    double GetGOZUOR() const;
    void SetGOZUOR(double value);
    unsigned short GetGGBASE() const;
    void SetGGBASE(unsigned short value);
    unsigned short GetNNBASE() const;
    void SetNNBASE(unsigned short value);
    unsigned short GetCANODE() const;
    void SetCANODE(unsigned short value);
    unsigned char GetLKGNMD() const;
    void SetLKGNMD(unsigned char value);
    unsigned char GetDMRFLG() const;
    void SetDMRFLG(unsigned char value);
    unsigned char GetIACTFL() const;
    void SetIACTFL(unsigned char value);
    unsigned char GetADPSFO() const;
    void SetADPSFO(unsigned char value);
    unsigned char GetADPATC() const;
    void SetADPATC(unsigned char value);
    unsigned char GetADPOFO() const;
    void SetADPOFO(unsigned char value);
    unsigned char GetADPOTC() const;
    void SetADPOTC(unsigned char value);
    unsigned char GetADPCFO() const;
    void SetADPCFO(unsigned char value);
    unsigned char GetADPCTC() const;
    void SetADPCTC(unsigned char value);
    unsigned char GetADPDFO() const;
    void SetADPDFO(unsigned char value);
    unsigned char GetADPDTC() const;
    void SetADPDTC(unsigned char value);
    std::int32_t GetADPTSR() const;
    void SetADPTSR(std::int32_t value);
    std::int32_t GetADPTLO() const;
    void SetADPTLO(std::int32_t value);
    std::int32_t GetADPTUP() const;
    void SetADPTUP(std::int32_t value);
};
