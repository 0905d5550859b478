/*
 * Keeps the settings of a design inside the element's own byte buffer and gives each setting a
 * typed view of it. A getter reads a fixed byte offset through a base-class reader, and its setter
 * writes the same offset and then calls SetModified, so nothing is cached between calls. The
 * helper picked for a field decides its width and encoding: a byte, a 16-bit word, a 32-bit
 * integer or a VAX double. On top of these views, the two unit fields multiply into the grid, the
 * grid turns the stored origin into offsets, and the x and y range fields can also be read as
 * coordinates.
 */
#include "dgn/CDgnFileDesign2d.h"

#include "dgn/DgnCodec.h"

// A new block is filled through the ordinary setters, so its defaults get the same encoding as
// values set later. The size of 1536 is in bytes, the unit in which the offsets below are counted.
CDgnFileDesign2d::CDgnFileDesign2d(CDgnFile& file) : CDgnElement(file, 9, 1536)
{
    // Level 8, complex flag clear: a two-dimensional design.
    SetLevel(8);
    // Only the top bit is cleared and the low seven bits, which hold the level, stay as they are.
    // Masking after SetLevel makes the bit clear whatever that call leaves in it; Is2dFile and
    // CDgnFile::Is3D both decide by this bit.
    SetByteAt(0, static_cast<std::uint8_t>(GetByteAt(0) & 0x7F));
    SetCONTRL(32);
    SetRNDUNT(2000.0);
    SetU_G(1000);
    SetG_RG(10);
    const double sclmat[2][2] = {{2.0, 0.0}, {0.0, 2.0}};
    SetSCLMAT(sclmat);
    SetMU_DF(429496);
    // With the next line this gives a grid of 10 x 1000 = 10000 UORs per master unit. Both fields
    // must stay non-zero, because the offsets divide by their product.
    SetEU_MU(10);
    SetEU_UOR(1000);
    const unsigned char mu[2] = {'m', 'u'};
    const unsigned char su[2] = {'s', 'u'};
    SetMU_CHR(mu);
    SetSU_CHR(su);
    SetACTANG(0.0);
    SetRNDANG(2.0);
    SetXAXSCL(2.0);
    SetYAXSCL(2.0);
    SetZAXSCL(2.0);
    SetRNDSCL(2.0);
    SetCHHGT(10000);
    SetCHWID(10000);
    SetNODSPA(5000);
    SetNODLLN(255);
    SetTNJUST(7);
    SetCAFONT(3);
    SetANGFMT(0);
    SetGRAFIC(7);
    SetTXJUST(7);
    SetAZIANG(0.0);
    SetADPEFA(136);
    SetADPFMT(136);
    SetADPLEV(0);
    SetADPMOD(0);
    SetACTLEV(1);
    SetADPPAR(0);
    SetADRES2(0);
    SetADPREF(56);
    SetIDPROP(0);
    SetIDSYMB(0);
    SetFBFDCN(16);
    // The six range fields get the plain integer 0 here, without the conversion that
    // SetFileExtents applies to coordinates.
    Setxlow(0);
    Setylow(0);
    Setzlow(0);
    Setxhigh(0);
    Setyhigh(0);
    Setzhigh(0);
    // A zero origin over the default grid gives offsets of 0 / 10000 = 0 on the three axes.
    SetGOXUOR(0.0);
    SetGOYUOR(0.0);
    SetGOZUOR(0.0);
    SetGGBASE(0);
    SetNNBASE(0);
    SetCANODE(0);
    SetLKGNMD(0);
    SetDMRFLG(0);
    SetIACTFL(0);
    SetADPSFO(102);
    SetADPATC(0);
    SetADPOFO(102);
    SetADPOTC(0);
    SetADPCFO(102);
    SetADPCTC(0);
    SetADPDFO(102);
    SetADPDTC(0);
    SetADPTSR(0);
    SetADPTLO(0);
    SetADPTUP(0);
}

bool CDgnFileDesign2d::IsClassTypeOf(DGN_ELEMCLASSTYPE type)
{
    // The class answers for its own type first and leaves any other type to the base class, so a
    // test for a more general kind of element is still decided there.
    return type == DGN_ELEMCLASS_FILEDESIGN2D || CDgnElement::IsClassTypeOf(type);
}

double CDgnFileDesign2d::GetGrid() const
{
    // Both factors become doubles before they are multiplied. In 32-bit arithmetic 100000 x 100000
    // would wrap, while here it gives 10000000000.
    return static_cast<double>(GetEU_MU()) * static_cast<double>(GetEU_UOR());
}

// The origin is stored in UORs and comes back in master units: 50000 UORs over a grid of 10000
// give 5. If either unit field is zero the divisor is zero, and the floating-point result is not a
// usable offset.
double CDgnFileDesign2d::GetXOffset() const
{
    return GetGOXUOR() / GetGrid();
}

double CDgnFileDesign2d::GetYOffset() const
{
    return GetGOYUOR() / GetGrid();
}

// The z origin uses the same grid as x and y, as there is no separate vertical unit.
double CDgnFileDesign2d::GetZOffset() const
{
    return GetGOZUOR() / GetGrid();
}

bool CDgnFileDesign2d::Is2dFile() const
{
    // The level shares this byte, so the test must mask the bit: 0x08 is level 8 in two
    // dimensions, while 0x88 is the same level in three.
    return (GetByteAt(0) & 0x80) == 0;
}

// The raw 32-bit values go straight to GetXRange and GetYRange, without DgnGetLong in between.
// Getxlow and its companions read the same bytes as integers, so the two views give different
// numbers for one field.
void CDgnFileDesign2d::GetFileExtents(double& xLow, double& yLow, double& xHigh, double& yHigh) const
{
    xLow = GetXRange(GetRaw32At(1216));
    yLow = GetYRange(GetRaw32At(1220));
    xHigh = GetXRange(GetRaw32At(1228));
    yHigh = GetYRange(GetRaw32At(1232));
}

// Offsets 1224 and 1236, the z range, are passed over and keep their values. The low and high
// values are stored in the order given, with no swap when low exceeds high.
void CDgnFileDesign2d::SetFileExtents(double xLow, double yLow, double xHigh, double yHigh)
{
    SetRaw32At(1216, PutXRange(xLow));
    SetRaw32At(1220, PutYRange(yLow));
    SetRaw32At(1228, PutXRange(xHigh));
    SetRaw32At(1232, PutYRange(yHigh));
    SetModified();
}

void CDgnFileDesign2d::GetSCLMAT(double matrix[2][2]) const
{
    // The matrix is stored row by row, 16 bytes to a row and 8 to a value, so matrix[1][0] is read
    // from 1024 + 16 + 0 = 1040.
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < 2; ++j)
            matrix[i][j] = GetVaxAt(1024 + 16 * i + 8 * j);
}

void CDgnFileDesign2d::SetSCLMAT(const double matrix[2][2])
{
    for (unsigned i = 0; i < 2; ++i)
        for (unsigned j = 0; j < 2; ++j)
            SetVaxAt(1024 + 16 * i + 8 * j, matrix[i][j]);
    // One call after the loop covers the four values.
    SetModified();
}

// The two characters are copied as bytes with no terminating zero, so the result must not be
// handed to a function that expects a C string.
void CDgnFileDesign2d::GetMU_CHR(unsigned char chars[2]) const
{
    chars[0] = GetByteAt(1120);
    chars[1] = GetByteAt(1121);
}

void CDgnFileDesign2d::SetMU_CHR(const unsigned char chars[2])
{
    SetByteAt(1120, chars[0]);
    SetByteAt(1121, chars[1]);
    SetModified();
}

void CDgnFileDesign2d::GetSU_CHR(unsigned char chars[2]) const
{
    chars[0] = GetByteAt(1122);
    chars[1] = GetByteAt(1123);
}

// These bytes directly follow the master-unit characters at 1120 and 1121, so writing a third
// character there would spill into this field.
void CDgnFileDesign2d::SetSU_CHR(const unsigned char chars[2])
{
    SetByteAt(1122, chars[0]);
    SetByteAt(1123, chars[1]);
    SetModified();
}

short CDgnFileDesign2d::GetCONTRL() const
{
    // The stored word is unsigned, and the cast restores the sign: 0xFFFF reads as -1.
    return static_cast<short>(GetWordAt(28));
}

void CDgnFileDesign2d::SetCONTRL(short value)
{
    SetWordAt(28, static_cast<std::uint16_t>(value));
    SetModified();
}

double CDgnFileDesign2d::GetRNDUNT() const
{
    // The eight bytes from 30 to 37 end just before U_G at 38. Offset 30 is not a multiple of
    // eight, so a naturally aligned struct laid over the buffer would miss the field.
    return GetVaxAt(30);
}

// The value is stored as a VAX double, a format without infinities or NaN, so callers should pass
// finite numbers.
void CDgnFileDesign2d::SetRNDUNT(double value)
{
    SetVaxAt(30, value);
    SetModified();
}

std::uint32_t CDgnFileDesign2d::GetU_G() const
{
    return DgnGetLong(GetRaw32At(38));
}

void CDgnFileDesign2d::SetU_G(std::uint32_t value)
{
    // DGN files keep a 32-bit integer with its high word first, so 1000 is stored as the words
    // 0x0000 and 0x03E8. Writing the native value without DgnPutLong would swap the halves on a
    // little-endian machine.
    SetRaw32At(38, DgnPutLong(value));
    SetModified();
}

short CDgnFileDesign2d::GetG_RG() const
{
    return static_cast<short>(GetWordAt(42));
}

void CDgnFileDesign2d::SetG_RG(short value)
{
    SetWordAt(42, static_cast<std::uint16_t>(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::GetMU_DF() const
{
    return DgnGetLong(GetRaw32At(1108));
}

void CDgnFileDesign2d::SetMU_DF(std::uint32_t value)
{
    SetRaw32At(1108, DgnPutLong(value));
    SetModified();
}

// This is the first factor of GetGrid, sub-units per master unit. It is unsigned, so large values
// do not turn negative when GetGrid converts them.
std::uint32_t CDgnFileDesign2d::GetEU_MU() const
{
    return DgnGetLong(GetRaw32At(1112));
}

void CDgnFileDesign2d::SetEU_MU(std::uint32_t value)
{
    SetRaw32At(1112, DgnPutLong(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::GetEU_UOR() const
{
    return DgnGetLong(GetRaw32At(1116));
}

// This is the second factor of GetGrid. Changing it leaves the stored origin alone, so the same
// origin then stands for another offset: 50000 UORs are 5 master units at 1000 per sub-unit but 10
// at 500, with 10 sub-units.
void CDgnFileDesign2d::SetEU_UOR(std::uint32_t value)
{
    SetRaw32At(1116, DgnPutLong(value));
    SetModified();
}

// Six doubles lie end to end from here, at 1124, 1132 and so on up to 1164, so an offset moved by
// even one byte would damage two of them.
double CDgnFileDesign2d::GetACTANG() const
{
    return GetVaxAt(1124);
}

void CDgnFileDesign2d::SetACTANG(double value)
{
    SetVaxAt(1124, value);
    SetModified();
}

double CDgnFileDesign2d::GetRNDANG() const
{
    return GetVaxAt(1132);
}

void CDgnFileDesign2d::SetRNDANG(double value)
{
    SetVaxAt(1132, value);
    SetModified();
}

double CDgnFileDesign2d::GetXAXSCL() const
{
    return GetVaxAt(1140);
}

void CDgnFileDesign2d::SetXAXSCL(double value)
{
    SetVaxAt(1140, value);
    SetModified();
}

double CDgnFileDesign2d::GetYAXSCL() const
{
    return GetVaxAt(1148);
}

void CDgnFileDesign2d::SetYAXSCL(double value)
{
    SetVaxAt(1148, value);
    SetModified();
}

double CDgnFileDesign2d::GetZAXSCL() const
{
    return GetVaxAt(1156);
}

void CDgnFileDesign2d::SetZAXSCL(double value)
{
    SetVaxAt(1156, value);
    SetModified();
}

double CDgnFileDesign2d::GetRNDSCL() const
{
    return GetVaxAt(1164);
}

void CDgnFileDesign2d::SetRNDSCL(double value)
{
    SetVaxAt(1164, value);
    SetModified();
}

// The signed 32-bit fields go through GetLongAt, whereas the unsigned ones pair GetRaw32At with
// DgnGetLong. The value comes back as stored, not divided by the grid.
std::int32_t CDgnFileDesign2d::GetCHHGT() const
{
    return GetLongAt(1172);
}

void CDgnFileDesign2d::SetCHHGT(std::int32_t value)
{
    SetLongAt(1172, value);
    SetModified();
}

std::int32_t CDgnFileDesign2d::GetCHWID() const
{
    return GetLongAt(1176);
}

void CDgnFileDesign2d::SetCHWID(std::int32_t value)
{
    SetLongAt(1176, value);
    SetModified();
}

std::int32_t CDgnFileDesign2d::GetNODSPA() const
{
    return GetLongAt(1180);
}

void CDgnFileDesign2d::SetNODSPA(std::int32_t value)
{
    SetLongAt(1180, value);
    SetModified();
}

// The byte is unsigned, so the default of 255 reads back as 255 and not as -1.
unsigned char CDgnFileDesign2d::GetNODLLN() const
{
    return GetByteAt(1184);
}

void CDgnFileDesign2d::SetNODLLN(unsigned char value)
{
    SetByteAt(1184, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetTNJUST() const
{
    return GetByteAt(1185);
}

void CDgnFileDesign2d::SetTNJUST(unsigned char value)
{
    SetByteAt(1185, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetCAFONT() const
{
    return GetByteAt(1186);
}

void CDgnFileDesign2d::SetCAFONT(unsigned char value)
{
    SetByteAt(1186, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetANGFMT() const
{
    return GetByteAt(1187);
}

void CDgnFileDesign2d::SetANGFMT(unsigned char value)
{
    SetByteAt(1187, value);
    SetModified();
}

unsigned short CDgnFileDesign2d::GetGRAFIC() const
{
    // No cast to a signed type follows, unlike in GetCONTRL, so 0xFFFF reads as 65535.
    return GetWordAt(1188);
}

void CDgnFileDesign2d::SetGRAFIC(unsigned short value)
{
    SetWordAt(1188, static_cast<std::uint16_t>(value));
    SetModified();
}

unsigned char CDgnFileDesign2d::GetTXJUST() const
{
    return GetByteAt(1190);
}

void CDgnFileDesign2d::SetTXJUST(unsigned char value)
{
    SetByteAt(1190, value);
    SetModified();
}

// The field starts at 1194, three bytes after the end of TXJUST at 1190. The bytes between them
// have no accessor and are left untouched by both setters.
double CDgnFileDesign2d::GetAZIANG() const
{
    return GetVaxAt(1194);
}

void CDgnFileDesign2d::SetAZIANG(double value)
{
    SetVaxAt(1194, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPEFA() const
{
    return GetByteAt(1202);
}

void CDgnFileDesign2d::SetADPEFA(unsigned char value)
{
    SetByteAt(1202, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPFMT() const
{
    return GetByteAt(1534);
}

void CDgnFileDesign2d::SetADPFMT(unsigned char value)
{
    SetByteAt(1534, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPLEV() const
{
    return GetByteAt(1204);
}

void CDgnFileDesign2d::SetADPLEV(unsigned char value)
{
    SetByteAt(1204, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPMOD() const
{
    return GetByteAt(1205);
}

// A whole byte is replaced and no bits are merged; a caller that wants to change one bit must read
// the old value first.
void CDgnFileDesign2d::SetADPMOD(unsigned char value)
{
    SetByteAt(1205, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetACTLEV() const
{
    return GetByteAt(1206);
}

void CDgnFileDesign2d::SetACTLEV(unsigned char value)
{
    SetByteAt(1206, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPPAR() const
{
    return GetByteAt(1207);
}

void CDgnFileDesign2d::SetADPPAR(unsigned char value)
{
    SetByteAt(1207, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADRES2() const
{
    return GetByteAt(1208);
}

void CDgnFileDesign2d::SetADRES2(unsigned char value)
{
    SetByteAt(1208, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPREF() const
{
    return GetByteAt(1209);
}

void CDgnFileDesign2d::SetADPREF(unsigned char value)
{
    SetByteAt(1209, value);
    SetModified();
}

unsigned short CDgnFileDesign2d::GetIDPROP() const
{
    return GetWordAt(1210);
}

void CDgnFileDesign2d::SetIDPROP(unsigned short value)
{
    SetWordAt(1210, static_cast<std::uint16_t>(value));
    SetModified();
}

unsigned short CDgnFileDesign2d::GetIDSYMB() const
{
    return GetWordAt(1212);
}

void CDgnFileDesign2d::SetIDSYMB(unsigned short value)
{
    SetWordAt(1212, static_cast<std::uint16_t>(value));
    SetModified();
}

unsigned short CDgnFileDesign2d::GetFBFDCN() const
{
    return GetWordAt(1214);
}

void CDgnFileDesign2d::SetFBFDCN(unsigned short value)
{
    SetWordAt(1214, static_cast<std::uint16_t>(value));
    SetModified();
}

// This gives the stored integer of the low x bound. Use GetFileExtents to get a coordinate.
std::uint32_t CDgnFileDesign2d::Getxlow() const
{
    return DgnGetLong(GetRaw32At(1216));
}

void CDgnFileDesign2d::Setxlow(std::uint32_t value)
{
    SetRaw32At(1216, DgnPutLong(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::Getylow() const
{
    return DgnGetLong(GetRaw32At(1220));
}

void CDgnFileDesign2d::Setylow(std::uint32_t value)
{
    SetRaw32At(1220, DgnPutLong(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::Getzlow() const
{
    return DgnGetLong(GetRaw32At(1224));
}

// The z bounds are reached only through these integer accessors, as the extents methods handle x
// and y alone.
void CDgnFileDesign2d::Setzlow(std::uint32_t value)
{
    SetRaw32At(1224, DgnPutLong(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::Getxhigh() const
{
    return DgnGetLong(GetRaw32At(1228));
}

void CDgnFileDesign2d::Setxhigh(std::uint32_t value)
{
    SetRaw32At(1228, DgnPutLong(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::Getyhigh() const
{
    return DgnGetLong(GetRaw32At(1232));
}

void CDgnFileDesign2d::Setyhigh(std::uint32_t value)
{
    SetRaw32At(1232, DgnPutLong(value));
    SetModified();
}

std::uint32_t CDgnFileDesign2d::Getzhigh() const
{
    return DgnGetLong(GetRaw32At(1236));
}

void CDgnFileDesign2d::Setzhigh(std::uint32_t value)
{
    SetRaw32At(1236, DgnPutLong(value));
    SetModified();
}

// The origin is a VAX double in UORs, so it can hold a fraction of a UOR, which the integer range
// fields cannot.
double CDgnFileDesign2d::GetGOXUOR() const
{
    return GetVaxAt(1240);
}

void CDgnFileDesign2d::SetGOXUOR(double value)
{
    SetVaxAt(1240, value);
    SetModified();
}

double CDgnFileDesign2d::GetGOYUOR() const
{
    return GetVaxAt(1248);
}

void CDgnFileDesign2d::SetGOYUOR(double value)
{
    SetVaxAt(1248, value);
    SetModified();
}

double CDgnFileDesign2d::GetGOZUOR() const
{
    return GetVaxAt(1256);
}

void CDgnFileDesign2d::SetGOZUOR(double value)
{
    SetVaxAt(1256, value);
    SetModified();
}

unsigned short CDgnFileDesign2d::GetGGBASE() const
{
    return GetWordAt(1282);
}

void CDgnFileDesign2d::SetGGBASE(unsigned short value)
{
    SetWordAt(1282, static_cast<std::uint16_t>(value));
    SetModified();
}

unsigned short CDgnFileDesign2d::GetNNBASE() const
{
    return GetWordAt(1284);
}

void CDgnFileDesign2d::SetNNBASE(unsigned short value)
{
    SetWordAt(1284, static_cast<std::uint16_t>(value));
    SetModified();
}

unsigned short CDgnFileDesign2d::GetCANODE() const
{
    return GetWordAt(1286);
}

void CDgnFileDesign2d::SetCANODE(unsigned short value)
{
    SetWordAt(1286, static_cast<std::uint16_t>(value));
    SetModified();
}

unsigned char CDgnFileDesign2d::GetLKGNMD() const
{
    return GetByteAt(1436);
}

void CDgnFileDesign2d::SetLKGNMD(unsigned char value)
{
    SetByteAt(1436, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetDMRFLG() const
{
    return GetByteAt(1437);
}

// This field is one byte wide; a 16-bit write at 1437 would also change the byte at 1438, which
// has no accessor.
void CDgnFileDesign2d::SetDMRFLG(unsigned char value)
{
    SetByteAt(1437, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetIACTFL() const
{
    return GetByteAt(1439);
}

void CDgnFileDesign2d::SetIACTFL(unsigned char value)
{
    SetByteAt(1439, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPSFO() const
{
    // Eight one-byte fields fill 1440 to 1447 without a gap, and the 32-bit fields start right
    // after them at 1448.
    return GetByteAt(1440);
}

void CDgnFileDesign2d::SetADPSFO(unsigned char value)
{
    SetByteAt(1440, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPATC() const
{
    return GetByteAt(1441);
}

void CDgnFileDesign2d::SetADPATC(unsigned char value)
{
    SetByteAt(1441, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPOFO() const
{
    return GetByteAt(1442);
}

void CDgnFileDesign2d::SetADPOFO(unsigned char value)
{
    SetByteAt(1442, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPOTC() const
{
    return GetByteAt(1443);
}

void CDgnFileDesign2d::SetADPOTC(unsigned char value)
{
    SetByteAt(1443, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPCFO() const
{
    return GetByteAt(1444);
}

void CDgnFileDesign2d::SetADPCFO(unsigned char value)
{
    SetByteAt(1444, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPCTC() const
{
    return GetByteAt(1445);
}

void CDgnFileDesign2d::SetADPCTC(unsigned char value)
{
    SetByteAt(1445, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPDFO() const
{
    return GetByteAt(1446);
}

void CDgnFileDesign2d::SetADPDFO(unsigned char value)
{
    SetByteAt(1446, value);
    SetModified();
}

unsigned char CDgnFileDesign2d::GetADPDTC() const
{
    return GetByteAt(1447);
}

void CDgnFileDesign2d::SetADPDTC(unsigned char value)
{
    SetByteAt(1447, value);
    SetModified();
}

std::int32_t CDgnFileDesign2d::GetADPTSR() const
{
    return GetLongAt(1448);
}

void CDgnFileDesign2d::SetADPTSR(std::int32_t value)
{
    SetLongAt(1448, value);
    SetModified();
}

std::int32_t CDgnFileDesign2d::GetADPTLO() const
{
    return GetLongAt(1452);
}

void CDgnFileDesign2d::SetADPTLO(std::int32_t value)
{
    SetLongAt(1452, value);
    SetModified();
}

std::int32_t CDgnFileDesign2d::GetADPTUP() const
{
    return GetLongAt(1456);
}

// This value and the one at 1452 are set separately, and neither setter compares the pair.
void CDgnFileDesign2d::SetADPTUP(std::int32_t value)
{
    SetLongAt(1456, value);
    SetModified();
}
