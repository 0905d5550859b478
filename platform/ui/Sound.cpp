// Sounds through SDL2 audio (see ui/Sound.h). The device is opened on first use in one format
// (16-bit signed, stereo, 44.1 kHz); each clip is converted to it when it is loaded, and the
// device callback copies the current clip out.
#include "ui/Sound.h"

#include "core/DevicePath.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef ORVA_HAVE_SDL
#include <SDL.h>
#endif

namespace
{

constexpr int kRate = 44100;
constexpr int kChannels = 2;

// g_lock guards the clip, its state and the figures; the device's thread takes it in Fill while
// SDL holds the device's own lock. Opening and closing the device take SDL's lock too, so they
// run under g_deviceLock and never under g_lock: the two orders would otherwise meet. Where both
// are held, g_deviceLock comes first.
std::mutex g_lock;
std::mutex g_deviceLock;
std::condition_variable g_finished;
std::vector<uint8_t> g_clip; // the sound playing, in the device's format
size_t g_pos = 0;
bool g_loop = false;
bool g_playing = false;
bool g_deviceTried = false;
bool g_noDeviceLogged = false;
AFX_SOUND_STATS g_stats;
#ifdef ORVA_HAVE_SDL
SDL_AudioDeviceID g_device = 0;

void SDLCALL Fill(void*, Uint8* stream, int len)
{
    std::lock_guard<std::mutex> lock(g_lock);
    size_t out = 0;
    const size_t want = static_cast<size_t>(len);
    bool delivered = false;
    while (g_playing && out < want)
    {
        const size_t n = std::min(want - out, g_clip.size() - g_pos);
        std::memcpy(stream + out, g_clip.data() + g_pos, n);
        out += n;
        g_pos += n;
        g_stats.bytesDelivered += n;
        delivered = delivered || n > 0;
        if (g_pos >= g_clip.size())
        {
            g_pos = 0;
            if (!g_loop || g_clip.empty())
            {
                g_playing = false;
                g_finished.notify_all();
            }
        }
    }
    std::memset(stream + out, 0, want - out);
    if (delivered)
        g_stats.callbacks++;
}

// Opens the device once; false (logged once) where there is none. Called without g_lock.
bool OpenDevice()
{
    std::lock_guard<std::mutex> deviceLock(g_deviceLock);
    if (g_device)
        return true;
    if (g_deviceTried)
        return false;
    g_deviceTried = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
    {
        SDL_AudioSpec want{}, have{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = kChannels;
        want.samples = 1024;
        want.callback = Fill;
        g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (g_device)
        {
            // The device's thread stops before the clip it reads goes away at exit.
            static const bool closeAtExit = (std::atexit(&AfxCloseSound), true);
            (void)closeAtExit;
            {
                std::lock_guard<std::mutex> lock(g_lock);
                g_stats.deviceOpen = true;
                g_stats.deviceRate = kRate;
                g_stats.deviceChannels = kChannels;
            }
            SDL_PauseAudioDevice(g_device, 0);
            return true;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!g_noDeviceLogged)
    {
        g_noDeviceLogged = true;
        std::fprintf(stderr, "orvafield: no audio device (%s); sounds are not played\n", SDL_GetError());
    }
    return false;
}

// Converts a WAV (file or memory) into the device's format; false for a missing or bad one.
bool LoadWav(SDL_RWops* rw, std::vector<uint8_t>& out)
{
    if (!rw)
        return false;
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wav, &buffer, &length))
        return false;
    SDL_AudioCVT cvt;
    bool ok =
        SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, kChannels, kRate) >= 0;
    if (ok)
    {
        cvt.len = static_cast<int>(length);
        std::vector<uint8_t> work(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
        std::memcpy(work.data(), buffer, length);
        cvt.buf = work.data();
        ok = !cvt.needed || SDL_ConvertAudio(&cvt) == 0;
        if (ok)
        {
            work.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length);
            out.swap(work);
        }
    }
    SDL_FreeWAV(buffer);
    return ok;
}

// A short sine tone in the device's format: the beeps.
std::vector<uint8_t> Tone(double hz, int ms)
{
    const int frames = kRate * ms / 1000;
    std::vector<uint8_t> out(static_cast<size_t>(frames) * kChannels * 2);
    auto* s = reinterpret_cast<int16_t*>(out.data());
    for (int i = 0; i < frames; ++i)
    {
        const double fade = std::min(1.0, std::min(i, frames - i) / (kRate * 0.005));
        const auto v = static_cast<int16_t>(8000.0 * fade * std::sin(2.0 * M_PI * hz * i / kRate));
        for (int c = 0; c < kChannels; ++c)
            s[i * kChannels + c] = v;
    }
    return out;
}
#endif

bool StartClip(std::vector<uint8_t>&& clip, DWORD flags)
{
#ifdef ORVA_HAVE_SDL
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if ((flags & SND_NOSTOP) && g_playing)
            return false;
    }
    if (!OpenDevice())
        return true; // nothing to play on: the sound was good, so the call succeeds
    std::unique_lock<std::mutex> lock(g_lock);
    if ((flags & SND_NOSTOP) && g_playing)
        return false; // another sound started while the device was opened
    g_clip = std::move(clip);
    g_pos = 0;
    g_loop = (flags & SND_LOOP) && (flags & SND_ASYNC);
    g_playing = !g_clip.empty();
    g_stats.clipsStarted++;
    g_finished.notify_all();
    if (!(flags & SND_ASYNC))
    {
        // A synchronous sound returns when it has been played (bounded by its length).
        const auto length = std::chrono::milliseconds(1000 + static_cast<long long>(g_clip.size()) * 1000 /
                                                                 (kRate * kChannels * 2));
        g_finished.wait_for(lock, length, [] { return !g_playing; });
    }
    return true;
#else
    (void)clip;
    (void)flags;
    return true;
#endif
}

void Stop()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_playing = false;
    g_clip.clear();
    g_pos = 0;
    g_finished.notify_all();
}

} // namespace

BOOL PlaySound(LPCTSTR pszSound, HMODULE, DWORD fdwSound)
{
    if (!pszSound)
    {
        Stop();
        return TRUE;
    }
#ifdef ORVA_HAVE_SDL
    std::vector<uint8_t> clip;
    if (fdwSound & SND_MEMORY)
    {
        // The image's own RIFF header gives its size.
        const auto* p = reinterpret_cast<const uint8_t*>(pszSound);
        if (std::memcmp(p, "RIFF", 4) != 0)
            return FALSE;
        const uint32_t size = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<uint32_t>(p[7]) << 24);
        if (size > 0x7FFFFFF0u || !LoadWav(SDL_RWFromConstMem(p, static_cast<int>(size + 8)), clip))
            return FALSE;
    }
    else
    {
        std::filesystem::path host;
        if (!DevicePath::ToHost(pszSound, host))
            return FALSE;
        if (!LoadWav(SDL_RWFromFile(host.string().c_str(), "rb"), clip))
            return FALSE;
    }
    return StartClip(std::move(clip), fdwSound) ? TRUE : FALSE;
#else
    (void)fdwSound;
    return FALSE;
#endif
}

BOOL sndPlaySound(LPCTSTR lpszSound, UINT fuSound)
{
    return PlaySound(lpszSound, nullptr,
                     fuSound & (SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_LOOP | SND_NOSTOP));
}

BOOL MessageBeep(UINT uType)
{
#ifdef ORVA_HAVE_SDL
    // A pitch for each kind of message; the simple beep is the highest.
    double hz = 1000.0;
    switch (uType & 0xF0u)
    {
    case 0x10:
        hz = 440.0;
        break; // MB_ICONHAND
    case 0x20:
        hz = 660.0;
        break; // MB_ICONQUESTION
    case 0x30:
        hz = 550.0;
        break; // MB_ICONEXCLAMATION
    case 0x40:
        hz = 880.0;
        break; // MB_ICONASTERISK
    default:
        break;
    }
    return StartClip(Tone(hz, 120), SND_ASYNC) ? TRUE : FALSE;
#else
    (void)uType;
    return TRUE;
#endif
}

BOOL AfxGetSoundStats(AFX_SOUND_STATS* stats)
{
    if (!stats)
        return FALSE;
    std::lock_guard<std::mutex> lock(g_lock);
    *stats = g_stats;
    return TRUE;
}

BOOL AfxIsSoundPlaying()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_playing ? TRUE : FALSE;
}

void AfxCloseSound()
{
#ifdef ORVA_HAVE_SDL
    std::lock_guard<std::mutex> deviceLock(g_deviceLock);
    const SDL_AudioDeviceID device = g_device;
    g_device = 0;
    g_deviceTried = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_playing = false;
        g_clip.clear();
        g_stats = AFX_SOUND_STATS{};
        g_finished.notify_all();
    }
    // The device's thread ends in the close, so the clip's lock must be free for its last Fill.
    if (device)
    {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
#endif
}
