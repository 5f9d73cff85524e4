#include "support/FileFaults.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <utility>

// No <unistd.h> here: these definitions stand in for its functions, and
// must not take on its declarations' exception specifications.
extern "C" {
int faccessat(int dirfd, const char* path, int mode, int flags);
int fsync(int fd);
int ftruncate(int fd, off_t length);
}

namespace {

std::string g_accessPath;
std::function<void()> g_beforeAccess;
int g_fsyncSkip = -1;   // calls to pass on before the failures; -1: no failures
int g_fsyncCount = 0;   // failures to come; -1: all
int g_fsyncError = 0;
int g_ftruncateError = 0;

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace filefaults {

void BeforeAccessCheck(std::string path, std::function<void()> action) {
    g_accessPath = std::move(path);
    g_beforeAccess = std::move(action);
}

void FailFsync(int nth, int count, int error) {
    g_fsyncSkip = nth - 1;
    g_fsyncCount = count;
    g_fsyncError = error;
}

void FailFtruncate(int error) { g_ftruncateError = error; }

void Clear() {
    g_accessPath.clear();
    g_beforeAccess = nullptr;
    g_fsyncSkip = -1;
    g_ftruncateError = 0;
}

}  // namespace filefaults

extern "C" int faccessat(int dirfd, const char* path, int mode, int flags) {
    if (g_beforeAccess && path && g_accessPath == path) {
        auto action = std::move(g_beforeAccess);
        g_beforeAccess = nullptr;
        action();
    }
    static auto next = Next<int (*)(int, const char*, int, int)>("faccessat");
    return next(dirfd, path, mode, flags);
}

extern "C" int fsync(int fd) {
    if (g_fsyncSkip == 0 && g_fsyncCount != 0) {
        if (g_fsyncCount > 0) --g_fsyncCount;
        errno = g_fsyncError;
        return -1;
    }
    if (g_fsyncSkip > 0) --g_fsyncSkip;
    static auto next = Next<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" int ftruncate(int fd, off_t length) {
    if (g_ftruncateError != 0) {
        errno = g_ftruncateError;
        return -1;
    }
    static auto next = Next<int (*)(int, off_t)>("ftruncate");
    return next(fd, length);
}
