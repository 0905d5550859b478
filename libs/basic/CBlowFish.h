// The Blowfish block cipher (16 rounds) in electronic-codebook mode, on 8-byte blocks read as two
// little-endian 32-bit halves. Encrypted scripts are deciphered with it.
#pragma once

#include "core/WinTypes.h"

#include <cstdint>

class CBlowFish
{
public:
    CBlowFish();
    ~CBlowFish();
    // Copies own their tables (a copy never shares the owner's).
    CBlowFish(const CBlowFish& other);
    CBlowFish& operator=(const CBlowFish& other);

    void Initialize(const BYTE* key, int keyLength);
    // The length rounded up to whole blocks.
    static DWORD GetOutputLength(DWORD length) { return (length + 7u) & ~7u; }
    // Both read exactly `length` input bytes (the last block padded with zeros) and write
    // GetOutputLength(length) bytes; in may equal out.
    DWORD Encode(const BYTE* in, BYTE* out, DWORD length);
    void Decode(const BYTE* in, BYTE* out, DWORD length);

private:
    void Blowfish_encipher(std::uint32_t& left, std::uint32_t& right) const;
    void Blowfish_decipher(std::uint32_t& left, std::uint32_t& right) const;
    std::uint32_t F(std::uint32_t x) const;
    void Process(const BYTE* in, BYTE* out, DWORD length, bool encode) const;

    std::uint32_t* m_pP;
    std::uint32_t (*m_pS)[256];
};
