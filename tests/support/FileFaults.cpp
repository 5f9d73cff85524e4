/*
 * Interposes seven libc file calls with definitions that consult the globals below. The functions
 * in filefaults only store a path, an action or an errno value; the effect comes later, when the
 * code under test makes the matching call. A wrapper runs its pending action first, then either
 * sets errno and returns -1 without reaching the real call, or forwards its arguments unchanged.
 * Error settings stay until Clear, while actions and the interrupted close are used up by one
 * call.
 */
#include "support/FileFaults.h"

#include <dlfcn.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <utility>

// No <unistd.h> here: these definitions stand in for its functions, and
// must not take on its declarations' exception specifications.
extern "C" {
int faccessat(int dirfd, const char* path, int mode, int flags);
int close(int fd);
int fsync(int fd);
int ftruncate(int fd, off_t length);
int link(const char* from, const char* to);
}

namespace {

std::string g_accessPath;
std::function<void()> g_beforeAccess;
int g_fsyncSkip = -1;   // calls to pass on before the failures; -1: no failures
int g_fsyncCount = 0;   // failures to come; -1: all
int g_fsyncError = 0;
int g_ftruncateError = 0;
int g_fsetxattrError = 0;
std::function<void()> g_beforeSetAttribute;
std::string g_renamePath;
std::function<void()> g_beforeRename;
int g_renameFlagsError = 0;
int g_linkError = 0;
bool g_interruptClose = false;

// Runs the action once when the path is the one it waits for.
void RunOnce(std::function<void()>& action, const std::string& waitedFor, const char* path) {
    if (action && path && waitedFor == path) {
        // The action is moved out and the global emptied before it runs, so a matching call made
        // from inside the action passes straight through instead of recursing, and the action may
        // arm a new one. The explicit nullptr is needed because a moved-from std::function is left
        // in an unspecified state.
        auto run = std::move(action);
        action = nullptr;
        run();
    }
}

template <typename Function>
Function Next(const char* name) {
    // RTLD_NEXT searches the objects after this one, which finds the C library's function; a plain
    // lookup by name could return the wrapper itself and recurse forever. Callers keep the result
    // in a static local, so the lookup happens once per function.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace filefaults {

void BeforeAccessCheck(std::string path, std::function<void()> action) {
    g_accessPath = std::move(path);
    g_beforeAccess = std::move(action);
}

void FailFsync(int nth, int count, int error) {
    // FailFsync(2, 1, EIO) stores skip 1 and count 1: the first fsync passes and lowers skip to 0,
    // the second fails and lowers count to 0, and the third passes again.
    g_fsyncSkip = nth - 1;
    g_fsyncCount = count;
    g_fsyncError = error;
}

void FailFtruncate(int error) { g_ftruncateError = error; }

void FailFsetxattr(int error) { g_fsetxattrError = error; }

void BeforeSetAttribute(std::function<void()> action) { g_beforeSetAttribute = std::move(action); }

void BeforeRename(std::string path, std::function<void()> action) {
    g_renamePath = std::move(path);
    g_beforeRename = std::move(action);
}

void RefuseRenameFlags(int error) { g_renameFlagsError = error; }

void FailLink(int error) { g_linkError = error; }

void InterruptNextClose() { g_interruptClose = true; }

void Clear() {
    g_accessPath.clear();
    g_beforeAccess = nullptr;
    // A skip of -1 matches neither test in fsync, so the count and error left over from earlier
    // have no effect.
    g_fsyncSkip = -1;
    g_ftruncateError = 0;
    g_fsetxattrError = 0;
    g_beforeSetAttribute = nullptr;
    g_renamePath.clear();
    g_beforeRename = nullptr;
    g_renameFlagsError = 0;
    g_linkError = 0;
    g_interruptClose = false;
}

}  // namespace filefaults

extern "C" int faccessat(int dirfd, const char* path, int mode, int flags) {
    // The comparison is on the exact path string, and dirfd takes no part in it. The real check
    // runs after the action, so it sees whatever the action changed.
    RunOnce(g_beforeAccess, g_accessPath, path);
    static auto next = Next<int (*)(int, const char*, int, int)>("faccessat");
    return next(dirfd, path, mode, flags);
}

extern "C" int fsync(int fd) {
    if (g_fsyncSkip == 0 && g_fsyncCount != 0) {
        // A count of -1 is never lowered, so the failures go on until Clear or another FailFsync.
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

// Declared by <sys/xattr.h> and <stdio.h> as not throwing.
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) noexcept {
    if (g_beforeSetAttribute) {
        // Emptied before the call for the same reason as in RunOnce. The function is noexcept, so
        // an exception leaving the action would end the program.
        auto run = std::move(g_beforeSetAttribute);
        g_beforeSetAttribute = nullptr;
        run();
    }
    if (g_fsetxattrError != 0) {
        errno = g_fsetxattrError;
        return -1;
    }
    static auto next = Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return next(fd, name, value, size, flags);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    RunOnce(g_beforeRename, g_renamePath, to);
    // A rename without flags still goes through, so a fallback to a plain rename can be tested.
    if (flags != 0 && g_renameFlagsError != 0) {
        errno = g_renameFlagsError;
        return -1;
    }
    static auto next = Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

extern "C" int link(const char* from, const char* to) {
    if (g_linkError != 0) {
        errno = g_linkError;
        return -1;
    }
    static auto next = Next<int (*)(const char*, const char*)>("link");
    return next(from, to);
}
extern "C" int close(int fd) {
    static auto next = Next<int (*)(int)>("close");
    const int closed = next(fd);
    // Only a close that really succeeded is reported as interrupted. The descriptor is already
    // released by then, so a caller that retries would get EBADF or close a number reused
    // meanwhile. A failed close keeps its own errno and leaves the interruption pending.
    if (closed == 0 && g_interruptClose) {
        g_interruptClose = false;
        errno = EINTR;
        return -1;
    }
    return closed;
}
