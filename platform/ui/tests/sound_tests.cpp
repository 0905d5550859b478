// Sounds on SDL's dummy audio driver: a WAV played asynchronously reaches the device callback
// whole; missing and malformed WAVs fail; beeps play.
#include "ui/Sound.h"

#include "core/DevicePath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#ifdef ORVA_HAVE_SDL

namespace
{

void Put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutTag(std::vector<uint8_t>& b, const char* tag)
{
    for (int i = 0; tag[i]; ++i)
        b.push_back(static_cast<uint8_t>(tag[i]));
}
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// A PCM WAV of 16-bit mono samples, written field by field.
std::vector<uint8_t> MakeWav(int rate, int frames)
{
    std::vector<uint8_t> b;
    const uint32_t data = static_cast<uint32_t>(frames) * 2;
    PutTag(b, "RIFF");
    Put32(b, 36 + data);
    PutTag(b, "WAVEfmt ");
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, 1); // mono
    Put32(b, static_cast<uint32_t>(rate));
    Put32(b, static_cast<uint32_t>(rate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, data);
    for (int i = 0; i < frames; ++i)
        Put16(b, static_cast<uint16_t>((i % 100) * 300));
    return b;
}

void WriteDeviceFile(const wchar_t* devicePath, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(devicePath, host));
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        AfxCloseSound();
    }
    void TearDown() override
    {
        AfxCloseSound();
        unsetenv("SDL_AUDIODRIVER");
    }
};

TEST_F(SoundTest, AsyncWavReturnsAtOnceAndReachesTheDevice)
{
    // Half a second at the device's rate, mono: converted to stereo, 22050 frames x 2 channels
    // x 2 bytes reach the callback.
    WriteDeviceFile(L"\\Windows\\half.wav", MakeWav(44100, 22050));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(sndPlaySound(L"\\Windows\\half.wav", SND_ASYNC));
    AFX_SOUND_STATS stats{};
    ASSERT_TRUE(AfxGetSoundStats(&stats));
    const auto took = std::chrono::steady_clock::now() - start; // up to the stats
    ASSERT_TRUE(stats.deviceOpen) << "SDL's dummy audio driver did not open";
    EXPECT_EQ(stats.clipsStarted, 1u);
    // Returning at once: before the clip could have been played out.
    if (took < std::chrono::milliseconds(400))
    {
        EXPECT_LT(stats.bytesDelivered, 88200u);
    }
    for (int i = 0; i < 200 && AfxIsSoundPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(AfxGetSoundStats(&stats));
    EXPECT_FALSE(AfxIsSoundPlaying());
    EXPECT_EQ(stats.bytesDelivered, 88200u);
    EXPECT_GT(stats.callbacks, 0u);

    // A synchronous sound (at another rate, converted) returns once it has been played.
    WriteDeviceFile(L"\\Windows\\short.wav", MakeWav(22050, 2205));
    ASSERT_TRUE(PlaySound(L"\\Windows\\short.wav", nullptr, SND_SYNC | SND_FILENAME));
    EXPECT_FALSE(AfxIsSoundPlaying());
    ASSERT_TRUE(AfxGetSoundStats(&stats));
    EXPECT_EQ(stats.clipsStarted, 2u);
    EXPECT_NEAR(static_cast<double>(stats.bytesDelivered), 88200.0 + 4410 * 4, 64.0);
}

TEST_F(SoundTest, BadWavsFailWithoutPlaying)
{
    std::vector<uint8_t> truncated = MakeWav(44100, 1000);
    truncated.resize(30); // cut inside the format chunk
    WriteDeviceFile(L"\\Windows\\cut.wav", truncated);
    std::vector<uint8_t> notWav(400, 'x');
    WriteDeviceFile(L"\\Windows\\text.wav", notWav);
    std::vector<uint8_t> badFormat = MakeWav(44100, 1000);
    badFormat[20] = 0x55; // format tag nobody knows
    WriteDeviceFile(L"\\Windows\\odd.wav", badFormat);
    for (const wchar_t* name : {L"\\Windows\\missing.wav", L"\\Windows\\cut.wav", L"\\Windows\\text.wav",
                                L"\\Windows\\odd.wav", L"..\\..\\etc\\passwd"})
        EXPECT_FALSE(sndPlaySound(name, SND_ASYNC)) << static_cast<const void*>(name);
    // A memory image is trusted for the size its RIFF header gives, as the caller hands it over.
    const char garbage[17] = "RIFF\x08\0\0\0WAVEfmt ";
    EXPECT_FALSE(PlaySound(reinterpret_cast<LPCTSTR>(garbage), nullptr, SND_MEMORY | SND_ASYNC));
    AFX_SOUND_STATS stats{};
    AfxGetSoundStats(&stats);
    EXPECT_EQ(stats.clipsStarted, 0u);
    EXPECT_FALSE(AfxIsSoundPlaying());
}

TEST_F(SoundTest, MemoryImagesBeepsAndStopping)
{
    const std::vector<uint8_t> wav = MakeWav(44100, 44100 * 4); // four seconds
    ASSERT_TRUE(PlaySound(reinterpret_cast<LPCTSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC));
    EXPECT_TRUE(AfxIsSoundPlaying());
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF)); // replaces the sound playing
    ASSERT_TRUE(PlaySound(reinterpret_cast<LPCTSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC));
    // SND_NOSTOP leaves the playing sound alone and fails.
    EXPECT_FALSE(
        PlaySound(reinterpret_cast<LPCTSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NOSTOP));
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    EXPECT_FALSE(AfxIsSoundPlaying());
    AFX_SOUND_STATS stats{};
    AfxGetSoundStats(&stats);
    EXPECT_EQ(stats.clipsStarted, 3u);
}

TEST(SoundWithoutDevice, IsALoggedNoOp)
{
    AfxCloseSound();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    WriteDeviceFile(L"\\Windows\\quiet.wav", MakeWav(44100, 100));
    EXPECT_TRUE(sndPlaySound(L"\\Windows\\quiet.wav", SND_ASYNC));
    EXPECT_TRUE(MessageBeep(0x30));
    EXPECT_FALSE(sndPlaySound(L"\\Windows\\absent.wav", SND_ASYNC));
    AFX_SOUND_STATS stats{};
    AfxGetSoundStats(&stats);
    EXPECT_FALSE(stats.deviceOpen);
    AfxCloseSound();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace

#endif // ORVA_HAVE_SDL
