// Sound on the machine's sound device, through SDL's audio: one device,
// opened once when the program starts, one sound at a time (a new sound
// stops the one still playing).
//
// The device takes the game's own format (22,050 Hz, 16-bit, mono; SDL
// converts to what the machine plays) with a buffer of a few milliseconds,
// so that a sound is heard as soon as it is queued. When SDL's audio cannot
// start, or the machine has no sound device, it is never tried again and
// the sounds play in silence. SDL's stand-in drivers (silence, a file on
// disk) do not count as a sound device.
//
// A synchronous sound keeps the calling thread for the sound's length, as
// its wave file gives it, with a device or without: the game paces itself
// by its sounds.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "toolkit/Impl.h"

namespace vcl_detail {

namespace {

constexpr int DeviceRate = 22050;
constexpr SDL_AudioFormat DeviceFormat = AUDIO_S16SYS;
constexpr Uint8 DeviceChannels = 1;
constexpr Uint16 DeviceFrames = 128;  // 5.8 ms

struct Audio {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    // When the last sound queued ends, by its length.
    std::chrono::steady_clock::time_point ends{};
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

SDL_AudioDeviceID Open() {
    if (StandIn(SDL_getenv("SDL_AUDIODRIVER"))) return 0;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    if (!StandIn(SDL_GetCurrentAudioDriver())) {
        SDL_AudioSpec wanted{};
        wanted.freq = DeviceRate;
        wanted.format = DeviceFormat;
        wanted.channels = DeviceChannels;
        wanted.samples = DeviceFrames;
        // No changes allowed: SDL converts to the machine's format.
        if (const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0)) {
            SDL_PauseAudioDevice(device, 0);
            return device;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

// Queues the sound in the device's format; nothing when SDL cannot read or
// convert it.
void Queue(SDL_AudioDeviceID device, const String& fileName) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(fileName.c_str(), &spec, &buffer, &length)) return;
    SDL_AudioCVT cvt;
    const int build =
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, DeviceFormat, DeviceChannels, DeviceRate);
    if (build == 0) {
        SDL_QueueAudio(device, buffer, length);
    } else if (build > 0) {
        std::string converted(std::size_t(length) * std::size_t(cvt.len_mult), '\0');
        std::memcpy(converted.data(), buffer, length);
        cvt.buf = reinterpret_cast<Uint8*>(converted.data());
        cvt.len = int(length);
        if (SDL_ConvertAudio(&cvt) == 0) SDL_QueueAudio(device, cvt.buf, Uint32(cvt.len_cvt));
    }
    SDL_FreeWAV(buffer);
}

}  // namespace

void OpenSoundDevice() {
    Audio& a = TheAudio();
    if (a.tried) return;
    a.tried = true;
    a.device = Open();
}

bool SoundDeviceOpen() { return TheAudio().device != 0; }

int QueuedSoundMs() {
    const SDL_AudioDeviceID device = TheAudio().device;
    return device ? int(Uint64(SDL_GetQueuedAudioSize(device)) * 1000 / (DeviceRate * DeviceChannels * 2)) : 0;
}

void PlayOnDevice(const String& fileName, bool async) {
    // A file that cannot be read plays nothing and keeps nobody waiting.
    const std::optional<std::int64_t> length = WaveLengthMs(fileName);
    if (!length) return;
    OpenSoundDevice();
    Audio& a = TheAudio();
    const auto start = std::chrono::steady_clock::now();
    if (a.device) {
        // A new sound stops the one still playing. The last milliseconds of
        // one that has had its length are still on their way to the
        // speaker: the new one follows them, unless the device has stopped
        // taking its sound.
        constexpr Uint32 TailBytes = DeviceRate * DeviceChannels * 2 / 20;  // 50 ms
        if (start < a.ends || SDL_GetQueuedAudioSize(a.device) > TailBytes) SDL_ClearQueuedAudio(a.device);
        Queue(a.device, fileName);
    }
    a.ends = start + std::chrono::milliseconds(*length);
    // Played to its end: this thread waits, handling nothing.
    if (!async) std::this_thread::sleep_until(a.ends);
}

}  // namespace vcl_detail
