/*
 * Turns a key into cipher tables and runs buffers through them. Initialize must come before Encode
 * or Decode, since until then the tables hold only their starting constants. Both calls share
 * Process, which splits the data into blocks and picks the direction. They only read the tables,
 * so one keyed object can serve many buffers.
 */
#include "basic/CBlowFish.h"

#include <cstring>

namespace
{
#include "basic/BlowFishTables.inc"

std::uint32_t Load(const BYTE* p)
{
    // Joining single bytes gives the same result on any host byte order and needs no alignment.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void Store(BYTE* p, std::uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
} // namespace

CBlowFish::CBlowFish() : m_pP(new std::uint32_t[18]), m_pS(new std::uint32_t[4][256])
{
    std::memcpy(m_pP, kInitP, sizeof(kInitP));
    std::memcpy(m_pS, kInitS, sizeof(kInitS));
}

CBlowFish::~CBlowFish()
{
    delete[] m_pP;
    delete[] m_pS;
}

CBlowFish::CBlowFish(const CBlowFish& other) : CBlowFish()
{
    // The sizes are spelled out because sizeof on these pointers would not give the table size.
    std::memcpy(m_pP, other.m_pP, 18 * sizeof(std::uint32_t));
    std::memcpy(m_pS, other.m_pS, 4 * 256 * sizeof(std::uint32_t));
}

CBlowFish& CBlowFish::operator=(const CBlowFish& other)
{
    if (this != &other)
    {
        std::memcpy(m_pP, other.m_pP, 18 * sizeof(std::uint32_t));
        std::memcpy(m_pS, other.m_pS, 4 * 256 * sizeof(std::uint32_t));
    }
    return *this;
}

std::uint32_t CBlowFish::F(std::uint32_t x) const
{
    // Each byte of x indexes its own table, the highest byte first; the sums wrap modulo 2^32.
    return ((m_pS[0][x >> 24] + m_pS[1][(x >> 16) & 0xFF]) ^ m_pS[2][(x >> 8) & 0xFF]) + m_pS[3][x & 0xFF];
}

void CBlowFish::Blowfish_encipher(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i)
    {
        l ^= m_pP[i];
        r ^= F(l);
        std::uint32_t t = l;
        l = r;
        r = t;
    }
    // Undoes the swap of the last round before the two remaining subkeys are applied.
    std::uint32_t t = l;
    l = r;
    r = t;
    r ^= m_pP[16];
    l ^= m_pP[17];
    left = l;
    right = r;
}

void CBlowFish::Blowfish_decipher(std::uint32_t& left, std::uint32_t& right) const
{
    std::uint32_t l = left, r = right;
    // The same rounds as enciphering, with the subkeys taken in reverse order.
    for (int i = 17; i > 1; --i)
    {
        l ^= m_pP[i];
        r ^= F(l);
        std::uint32_t t = l;
        l = r;
        r = t;
    }
    std::uint32_t t = l;
    l = r;
    r = t;
    r ^= m_pP[1];
    l ^= m_pP[0];
    left = l;
    right = r;
}

void CBlowFish::Initialize(const BYTE* key, int keyLength)
{
    // Starting again from the constants keeps an earlier key from affecting this one.
    std::memcpy(m_pP, kInitP, sizeof(kInitP));
    std::memcpy(m_pS, kInitS, sizeof(kInitS));
    if (key && keyLength > 0)
    {
        int j = 0;
        for (int i = 0; i < 18; ++i)
        {
            std::uint32_t data = 0;
            for (int k = 0; k < 4; ++k)
            {
                // The key repeats as needed: with 8 bytes, entry 0 takes bytes 0-3, entry 1 bytes
                // 4-7 and entry 2 bytes 0-3 again. Bytes past the 72nd are not used.
                data = (data << 8) | key[j];
                j = (j + 1) % keyLength;
            }
            m_pP[i] ^= data;
        }
    }
    std::uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2)
    {
        // Each result is the next input and replaces entries that later calls read, so the order
        // of these loops is fixed.
        Blowfish_encipher(l, r);
        m_pP[i] = l;
        m_pP[i + 1] = r;
    }
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 256; i += 2)
        {
            Blowfish_encipher(l, r);
            m_pS[s][i] = l;
            m_pS[s][i + 1] = r;
        }
}

void CBlowFish::Process(const BYTE* in, BYTE* out, DWORD length, bool encode) const
{
    DWORD total = GetOutputLength(length);
    for (DWORD at = 0; at < total; at += 8)
    {
        BYTE block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        // For length 13, total is 16 and the second block takes 5 bytes, leaving 3 zeros.
        DWORD n = length - at < 8 ? length - at : 8;
        std::memcpy(block, in + at, n);
        std::uint32_t l = Load(block), r = Load(block + 4);
        if (encode)
            Blowfish_encipher(l, r);
        else
            Blowfish_decipher(l, r);
        Store(out + at, l);
        Store(out + at + 4, r);
    }
}

DWORD CBlowFish::Encode(const BYTE* in, BYTE* out, DWORD length)
{
    Process(in, out, length, true);
    return GetOutputLength(length);
}

void CBlowFish::Decode(const BYTE* in, BYTE* out, DWORD length)
{
    Process(in, out, length, false);
}
