// Sounds: WAV files and the message beeps, played through SDL2 audio.
//
// One sound plays at a time, as on the handheld: a new one stops the one playing (unless
// SND_NOSTOP), PlaySound(nullptr, ...) stops it. SND_ASYNC returns at once and plays on SDL's
// audio thread; otherwise the call returns when the clip has been played. Names are the
// handheld's paths of WAV files (SND_FILENAME, the default) or, with SND_MEMORY, a WAV image in
// memory. A missing or malformed WAV gives FALSE and plays nothing. Where no audio device can be
// opened the calls check the sound, log once that sounds are not played, and succeed.
#pragma once

#include "core/WinTypes.h"

#include <cstdint>

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u
#define SND_NOWAIT 0x00002000u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u

BOOL PlaySound(LPCTSTR pszSound, HMODULE hmod, DWORD fdwSound);
BOOL sndPlaySound(LPCTSTR lpszSound, UINT fuSound);
// The beep of a message box type (MB_ICONHAND ...); 0xFFFFFFFF is the simple beep.
BOOL MessageBeep(UINT uType);

// What reached the audio device, for tests.
struct AFX_SOUND_STATS
{
    bool deviceOpen = false;     // an audio device is open
    uint64_t clipsStarted = 0;   // sounds handed to the device
    uint64_t bytesDelivered = 0; // bytes of sounds that the device callback took
    uint64_t callbacks = 0;      // device callbacks that delivered sound
    int deviceRate = 0;          // the device's format: frames per second, channels,
    int deviceChannels = 0;      // 16-bit signed samples
};
BOOL AfxGetSoundStats(AFX_SOUND_STATS* stats);
BOOL AfxIsSoundPlaying();
// Closes the audio device (the next sound opens it again); for tests and program exit.
void AfxCloseSound();
