// The game's sounds in the real back end, on a display (a virtual one under
// xvfb-run): a synchronous sound keeps the program for its own length and
// no longer, on a sound device and without one, and a die roll lasts its
// 14 frames of one timer tick and one bloop each.
//
// The test command runs this program twice: with the sound server it
// starts for the run (VARNIX_SOUND_SERVER set, the sounds play on its null
// sink), and with no server reachable (VARNIX_SOUND_DEVICE=none).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/Program.h"
#include "app/VarnixU.h"
#include "dialogs/OptionsU.h"
#include "engine/rules/GameState.h"
#include "support/ComputerGames.h"
#include "support/Harness.h"
#include "support/StartupSupport.h"
#include "toolkit/RealTest.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool WithoutDevice() {
    const char* device = std::getenv("VARNIX_SOUND_DEVICE");
    return device && std::string(device) == "none";
}

// How late a synchronous sound may return.
constexpr double SoundSlackMs = 20;

class RealSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UsePrivateDisplay() || !realtest::DisplayAvailable())
            GTEST_SKIP() << "no display (run under xvfb-run)";
        Application = new TApplication();
        Application->Initialize();  // opens the sound device, if there is one
        if (WithoutDevice()) {
            if (realtest::SoundDeviceOpen())
                GTEST_SKIP() << "a sound device is reachable without a sound server: "
                                "this machine cannot run the tests without a device";
        } else if (!realtest::SoundDeviceOpen()) {
            if (std::getenv("VARNIX_SOUND_SERVER")) {
                FAIL() << "the test command started a sound server (" << std::getenv("VARNIX_SOUND_SERVER")
                       << "), but the sound device did not open on it";
            }
            GTEST_SKIP() << "no sound device: no sound server could be started (the test command "
                            "starts one: PulseAudio with a null sink)";
        } else {
            // A null sink takes the first sound of a new stream only at the
            // end of the block it is rendering (up to 2 s): once it takes
            // sound, it takes it as it plays.
            TabfWav click(nullptr);
            click.FileName = "click.wav";
            click.AsyncPlay = true;
            click.Play();
            const Clock::time_point start = Clock::now();
            while (realtest::QueuedSoundMs() > 0 && MsSince(start) < 3000) realtest::Pump(10);
        }
    }
    void TearDown() override { DestroyProgram(); }
};

TEST_F(RealSound, ASynchronousSoundReturnsAfterItsLengthAndWithinTwentyMs) {
    // A short, a middle and a long sound of the game.
    for (const char* file : {"bloop.wav", "fruitlay.wav", "rain.wav"}) {
        SCOPED_TRACE(file);
        const std::optional<int> length = realtest::SoundLengthMs(file);
        ASSERT_TRUE(length.has_value());
        TabfWav wav(nullptr);
        wav.FileName = file;
        wav.AsyncPlay = false;
        for (int i = 0; i < 3; ++i) {
            const Clock::time_point start = Clock::now();
            wav.Play();
            const double took = MsSince(start);
            EXPECT_GE(took, *length);
            EXPECT_LE(took, *length + SoundSlackMs);
            // The device has taken the sound as it went (nothing at all
            // is queued without one).
            EXPECT_LE(realtest::QueuedSoundMs(), SoundSlackMs);
        }
    }
}

TEST_F(RealSound, AnAsynchronousSoundAndAMissingFileReturnAtOnce) {
    struct Case {
        const char* File;
        bool Async;
    };
    for (const Case& c : {Case{"rain.wav", true}, Case{"click.wav", true}, Case{"nothing-here.wav", false}}) {
        SCOPED_TRACE(c.File);
        TabfWav wav(nullptr);
        wav.FileName = c.File;
        wav.AsyncPlay = c.Async;
        const Clock::time_point start = Clock::now();
        wav.Play();
        EXPECT_LT(MsSince(start), SoundSlackMs);
    }
    // A synchronous sound right after an asynchronous one stops it and
    // still lasts its own length.
    TabfWav rain(nullptr), bloop(nullptr);
    rain.FileName = "rain.wav";
    rain.AsyncPlay = true;
    bloop.FileName = "bloop.wav";
    rain.Play();
    if (realtest::SoundDeviceOpen()) {
        EXPECT_GT(realtest::QueuedSoundMs(), 800);  // on its way to the device
    }
    const Clock::time_point start = Clock::now();
    bloop.Play();
    const double took = MsSince(start);
    EXPECT_GE(took, *realtest::SoundLengthMs("bloop.wav"));
    EXPECT_LE(took, *realtest::SoundLengthMs("bloop.wav") + SoundSlackMs);
}

// A person's click on "Roll!" in the running program, sound on: the die
// shows 14 frames, each one tick of its timer plus the bloop. Then the
// weather step keeps its message on the screen at least for the length of
// its weather sound.
TEST_F(RealSound, ADieRollLastsFourteenTicksAndBloopsAndTheWeatherItsSound) {
    realtest::AnswerNextModal([](TForm& form) {
        auto& options = static_cast<TOptionsForm&>(form);
        realtest::Pump(300);
        realtest::Click(options.OKButton);
    });
    double rollMs = -1;
    int frames = 0;
    int tick = 0;
    int face = 0;
    double weatherMs = -1;
    realtest::After(1500, [&] {
        TForm1& f = *Form1;
        for (int waited = 0; waited < 3000 && !f.RollButton->Enabled(); waited += 10) realtest::Pump(10);
        ASSERT_TRUE(f.RollButton->Enabled());
        ASSERT_TRUE(f.SoundOn);
        const Clock::time_point start = Clock::now();
        ASSERT_TRUE(realtest::Click(f.RollButton));
        while (f.Rolling && MsSince(start) < 10000) realtest::Pump(1);
        rollMs = MsSince(start);
        frames = f.DiceFrame;
        tick = f.DiceAnimTimer->Interval;
        face = f.DiceFace;
        const Clock::time_point rolled = Clock::now();
        while (f.GameState.Phase == varnix::Player1Weather && MsSince(rolled) < 10000) realtest::Pump(1);
        weatherMs = MsSince(rolled);
        realtest::Quit();
    });
    realtest::After(30000, [] { realtest::Quit(); });
    EXPECT_EQ(VarnixMain(), 0);
    ASSERT_GE(rollMs, 0) << "the roll was not made";
    EXPECT_EQ(frames, 14);
    const double expected = 14 * (tick + *realtest::SoundLengthMs("bloop.wav"));
    std::printf("die roll %.0f ms (14 frames of %d + %d ms: %.0f ms); weather step of face %d: %.0f ms\n",
                rollMs, tick, *realtest::SoundLengthMs("bloop.wav"), expected, face, weatherMs);
    // No frame is shorter than its bloop; the frames' own drawing adds a
    // little to each, more under the sanitizers.
    EXPECT_GE(rollMs, 14.0 * *realtest::SoundLengthMs("bloop.wav"));
    EXPECT_LE(rollMs, expected + (SanitizerBuild ? 300 : 120));
    // The weather sound of each face.
    const char* const sounds[] = {"sun.wav", "rain.wav", "wind.wav", "wind.wav", "sunrain.wav", "rain.wav"};
    ASSERT_GE(face, 1);
    ASSERT_LE(face, 6);
    EXPECT_GE(weatherMs, *realtest::SoundLengthMs(sounds[face - 1])) << "face " << face;
}

}  // namespace
