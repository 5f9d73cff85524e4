// An open file descriptor that is closed once, on any way out.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace varnix {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; returns 0 or the error of the close. An interrupted
    // close is no error: Linux has closed the descriptor all the same, and
    // what was written to it is not lost.
    int Close() {
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return errno;
        return 0;
    }

private:
    int fd_;
};

}  // namespace varnix
