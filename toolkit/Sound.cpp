// Sound on the machine's sound device, through SDL's audio: one device,
// one sound at a time (a new sound stops the one still playing).
//
// SDL's audio is started on the first sound and only then; when it cannot
// start, or the machine has no sound device, it is never tried again and
// every sound plays nothing. SDL's stand-in drivers (silence, a file on
// disk) do not count as a sound device.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/Impl.h"

namespace vcl_detail {

namespace {

struct Audio {
    bool tried = false;
    bool ok = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec obtained{};
};

Audio& TheAudio() {
    static Audio a;
    return a;
}

// The sound libraries under SDL tell the terminal when they find no sound
// card; the program reports nothing: their chatter goes nowhere while the
// device is being opened.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

bool StandIn(const char* driver) {
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
}

bool Start() {
    Audio& a = TheAudio();
    if (a.tried) return a.ok;
    a.tried = true;
    if (StandIn(SDL_getenv("SDL_AUDIODRIVER"))) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (StandIn(SDL_GetCurrentAudioDriver())) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    a.ok = true;
    return true;
}

void GiveUp() {
    Audio& a = TheAudio();
    if (a.device) SDL_CloseAudioDevice(a.device);
    a.device = 0;
    a.ok = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

}  // namespace

void PlayOnDevice(const String& fileName, bool async) {
    if (!Start()) return;
    Audio& a = TheAudio();
    SDL_AudioSpec wanted{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(fileName.c_str(), &wanted, &buffer, &length)) return;  // missing or unreadable
    if (a.device && !SameFormat(a.obtained, wanted)) {
        SDL_CloseAudioDevice(a.device);
        a.device = 0;
    }
    if (!a.device) {
        wanted.callback = nullptr;
        wanted.userdata = nullptr;
        if (wanted.samples == 0) wanted.samples = 2048;
        const QuietStderr quiet;
        a.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &a.obtained, 0);
        if (!a.device) {
            SDL_FreeWAV(buffer);
            GiveUp();  // no sound device: never tried again
            return;
        }
    }
    // A new sound stops the one still playing.
    SDL_ClearQueuedAudio(a.device);
    const int queued = SDL_QueueAudio(a.device, buffer, length);
    SDL_FreeWAV(buffer);
    if (queued != 0) return;
    SDL_PauseAudioDevice(a.device, 0);
    if (async) return;
    // Played to its end: this thread waits, handling nothing. A device
    // that stops taking data does not keep it for ever.
    const int bytesPerSecond =
        a.obtained.freq * a.obtained.channels * int(SDL_AUDIO_BITSIZE(a.obtained.format) / 8);
    const Uint64 limitMs =
        bytesPerSecond > 0 ? Uint64(length) * 1000 / Uint64(bytesPerSecond) + 2000 : 2000;
    const Uint64 start = SDL_GetTicks64();
    while (SDL_GetQueuedAudioSize(a.device) > 0) {
        if (SDL_GetTicks64() - start > limitMs) {
            SDL_ClearQueuedAudio(a.device);
            return;
        }
        SDL_Delay(2);
    }
    // The last block still sits in the device's own buffer.
    if (a.obtained.freq > 0) SDL_Delay(Uint32(Uint64(a.obtained.samples) * 1000 / Uint64(a.obtained.freq)));
}

}  // namespace vcl_detail
