/*
 * Gives start-up tests an asset folder they may damage, an X display of their own and two ways to
 * run the program's main. A test that damages pictures makes an AssetCopy, changes files in it and
 * calls Enter, so that relative paths then resolve inside the copy. Headless tests start through
 * StartWithModalHandler. Real-window tests call UsePrivateDisplay first, create the application
 * object and then use RunRealProgram, which sets its timers before VarnixMain takes over. The
 * working directory and DISPLAY belong to the whole process, so these helpers affect whatever else
 * runs in it.
 */
#include "support/StartupSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "app/VarnixU.h"
#include "dialogs/OptionsU.h"
#include "toolkit/RealTest.h"

namespace fs = std::filesystem;

fs::path AssetCopy::SourceDir() {
    // A variable that is set but empty counts as unset.
    if (const char* dir = std::getenv("VARNIX_ASSET_DIR"); dir && *dir) return fs::path(dir);
    return fs::current_path();
}

// previous_ is taken in the initialiser, before Enter can change the working directory.
AssetCopy::AssetCopy(bool copyFiles) : previous_(fs::current_path()) {
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the copies within one:
    // process 4242 gets varnix-assets-4242-0, then varnix-assets-4242-1.
    dir_ = fs::temp_directory_path() /
           ("varnix-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!copyFiles) return;
    const fs::path source = SourceDir();
    // One known picture stands for the set, so a wrong source folder is reported here and not as a
    // puzzling failure later.
    if (!fs::exists(source / "Sun23.bmp"))
        throw std::runtime_error("no pictures in " + source.string());
    // Takes the top level alone; subfolders are skipped.
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / entry.path().filename());
    }
}

AssetCopy::~AssetCopy() {
    std::error_code ignored;
    // Leaves the folder before deleting it, since it may be the working directory. The error-code
    // overloads keep the destructor from throwing.
    fs::current_path(previous_, ignored);
    fs::remove_all(dir_, ignored);
}

void AssetCopy::Remove(const std::string& name) const { fs::remove(dir_ / name); }

void AssetCopy::Write(const std::string& name, const std::string& contents) const {
    // Binary mode keeps the bytes as given, and an existing file is replaced.
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out << contents;
}

void AssetCopy::Enter() const { fs::current_path(dir_); }

int StartWithModalHandler(headless::ModalHandler handler) {
    // The handler has to be in place before VarnixMain, which opens the options dialog while
    // starting.
    headless::SetModalHandler(std::move(handler));
    Application = new TApplication();
    return VarnixMain();
}

// The slots hold the addresses of the form's fields, not the pictures. A slot therefore shows what
// its field holds when it is read, and must not outlive the form.
std::vector<PictureSlot> PicturesInLoadOrder(TForm1& f) {
    return {
        {&f.TokenBitmaps[0], "Sun23.bmp"},
        {&f.TokenBitmaps[1], "Water23.bmp"},
        {&f.TokenBitmaps[2], "CO223.bmp"},
        {&f.TokenBitmaps[3], "Mineral23.bmp"},
        {&f.MineralBitmap, "Mineral48.bmp"},
        {&f.DiceBitmaps[0], "dice_sun64.bmp"},
        {&f.DiceBitmaps[1], "dice_rain64.bmp"},
        {&f.DiceBitmaps[2], "dice_wind64.bmp"},
        {&f.DiceBitmaps[3], "dice_sunrain64.bmp"},
        {&f.DiceGlowBitmaps[0], "dice_sunglow64.bmp"},
        {&f.DiceGlowBitmaps[1], "dice_rainglow64.bmp"},
        {&f.DiceGlowBitmaps[2], "dice_windglow64.bmp"},
        {&f.DiceGlowBitmaps[3], "dice_sunrainglow64.bmp"},
        {&f.PartBitmaps[0], "leaf49.bmp"},
        {&f.PartBitmaps[1], "stem49.bmp"},
        {&f.PartBitmaps[2], "root49.bmp"},
        {&f.PartBitmaps[3], "trunk49.bmp"},
        {&f.PartBitmaps[4], "fruit49.bmp"},
        {&f.PartGlowBitmaps[0], "leafglow49.bmp"},
        {&f.PartGlowBitmaps[1], "stemglow49.bmp"},
        {&f.PartGlowBitmaps[2], "rootglow49.bmp"},
        {&f.PartGlowBitmaps[3], "trunkglow49.bmp"},
        {&f.PartGlowBitmaps[4], "fruitglow49.bmp"},
        {&f.PartGreenBitmaps[0], "leafgreen49.bmp"},
        {&f.PartGreenBitmaps[1], "stemgreen49.bmp"},
        {&f.PartGreenBitmaps[2], "rootgreen49.bmp"},
        {&f.PartGreenBitmaps[3], "trunkgreen49.bmp"},
        {&f.PartGreenBitmaps[4], "fruitgreen49.bmp"},
    };
}

bool SamePicture(const TBitmap* a, const TBitmap* b) {
    const bool aEmpty = !a || a->Empty();
    const bool bEmpty = !b || b->Empty();
    // Two empty pictures match whatever their sizes; one empty picture matches nothing else. Past
    // this line both pointers can be used.
    if (aEmpty || bEmpty) return aEmpty == bEmpty;
    // Equal sizes keep the pixel loop inside both pictures.
    if (a->Width() != b->Width() || a->Height() != b->Height()) return false;
    for (int y = 0; y < a->Height(); ++y)
        for (int x = 0; x < a->Width(); ++x)
            if (a->Canvas()->Pixel(x, y) != b->Canvas()->Pixel(x, y)) return false;
    return true;
}

namespace {

// Stays 0 unless a server of our own has reported its display number.
pid_t g_private_server = 0;

void StopPrivateServer() {
    if (g_private_server > 0) {
        ::kill(g_private_server, SIGTERM);
        ::waitpid(g_private_server, nullptr, 0);
        g_private_server = 0;
    }
}

bool ExecutableOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs(path);
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        // For the last entry the length is npos, which takes the rest of the string.
        // "/usr/bin:/bin" gives "/usr/bin", then "/bin".
        const std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool UsePrivateDisplay() {
    // The static runs the lambda once; later calls get the remembered answer and start no second
    // server.
    static const bool available = [] {
        if (!std::getenv("DISPLAY")) return false;
        if (!ExecutableOnPath("Xvfb")) return true;  // the shared display, then
        int fds[2];
        // From here on a failure still returns true, because DISPLAY keeps naming the shared
        // display.
        if (::pipe(fds) != 0) return true;
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return true;
        }
        if (pid == 0) {
            ::close(fds[0]);
            // The server goes with this program, however it ends, and
            // keeps none of its output channels open.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the parent ended before prctl took effect, its death signal will not come, so the
            // child leaves by itself.
            if (::getppid() == 1) ::_exit(0);
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                // A descriptor of 0 to 2 is now one of the standard channels and must stay open.
                if (null > 2) ::close(null);
            }
            // The pipe's write end stays open across exec, so the server can use it by number.
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number when it is ready.
        std::string number;
        // Reads up to the newline or the end of the pipe. The parent closed its own write end
        // first; otherwise a server that dies silently would leave this read waiting forever.
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        // No number means that the server did not start, for example because exec failed. The
        // child is reaped and the shared display used.
        if (number.empty()) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            return true;
        }
        g_private_server = pid;
        std::atexit(StopPrivateServer);
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }();
    return available;
}

void AnswerOptionsWithOK() {
    realtest::AnswerNextModal([](TForm& form) {
        // A dialog of another type gets no click here.
        if (auto* options = dynamic_cast<TOptionsForm*>(&form)) options->OKButton->Click();
    });
}

void RunRealProgram(const std::function<void(TForm1&)>& body) {
    AnswerOptionsWithOK();
    // Shared with the timers, which may outlive this call unfired.
    const auto ran = std::make_shared<bool>(false);
    // A failed assertion in this lambda leaves only the lambda. Then ran stays false and the
    // 30-second timer below ends the program.
    realtest::After(1500, [body, ran] {
        ASSERT_NE(Form1, nullptr);
        realtest::Pump(200);
        EXPECT_TRUE(realtest::WindowShown(Form1));
        body(*Form1);
        *ran = true;
        realtest::Quit();
    });
    realtest::After(30000, [ran] {
        if (*ran) return;
        ADD_FAILURE() << "the test body did not finish";
        realtest::Quit();
    });
    EXPECT_EQ(VarnixMain(), 0);
    // Also catches a program that ended by itself before the body ran.
    EXPECT_TRUE(*ran);
}
