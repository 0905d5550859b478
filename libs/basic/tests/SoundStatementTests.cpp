// The playsound statement: the named WAV file starts playing (SDL's dummy audio device) and the
// script goes on; a missing file plays nothing and stops nothing.
#include "BasicTestUtil.h"

#include "ui/Sound.h"

#include <cstdlib>

using namespace basictest;

namespace
{

// A PCM WAV of 16-bit mono samples at 44.1 kHz, written field by field.
std::string Wav(int frames)
{
    std::string b;
    auto put = [&](uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b += "RIFF";
    put(36 + frames * 2, 4);
    b += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(44100, 4);
    put(88200, 4);
    put(2, 2);
    put(16, 2);
    b += "data";
    put(frames * 2, 4);
    for (int i = 0; i < frames; ++i)
        put(static_cast<uint32_t>((i % 50) * 500), 2);
    return b;
}

TEST(SoundStatement, PlaysTheNamedWavAndGoesOn)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AfxCloseSound();
    Root();
    WriteFile("chime.wav", Wav(4410));
    Shown shown = RunScript("print \"before\"\nplaysound \"\\chime.wav\"\nprint \"after\"\n"
                            "name = \"\\missing.wav\"\nplaysound name\nprint \"end\"\n");
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_NE(shown.output.find(L"before"), std::wstring::npos);
    EXPECT_NE(shown.output.find(L"after"), std::wstring::npos);
    EXPECT_NE(shown.output.find(L"end"), std::wstring::npos);
    AFX_SOUND_STATS stats{};
    ASSERT_TRUE(AfxGetSoundStats(&stats));
    EXPECT_TRUE(stats.deviceOpen);
    EXPECT_EQ(stats.clipsStarted, 1u); // the missing file started nothing
    AfxCloseSound();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
