// Faults in the system calls of a careful write, for the tests of what a
// failure leaves: a test program that uses these stands its own
// faccessat, fsync, ftruncate, fsetxattr, renameat2, link and close in front of the C
// library's, which act as told before they pass a call on. Nothing is
// changed until told.
#pragma once

#include <functional>
#include <string>

namespace filefaults {

// Runs `action` once, at the next access check of `path` (just after the
// file was looked at and before it is opened).
void BeforeAccessCheck(std::string path, std::function<void()> action);
// From the `nth` next fsync on (1: the next one), `count` calls fail with
// `error` (count -1: all of them).
void FailFsync(int nth, int count, int error);
// Every ftruncate fails with `error`.
void FailFtruncate(int error);
// Every fsetxattr fails with `error`.
void FailFsetxattr(int error);
// Runs `action` once, at the next fsetxattr, just before it is done.
void BeforeSetAttribute(std::function<void()> action);
// Runs `action` once, at the next rename (renameat2) to `path`, just
// before it is done.
void BeforeRename(std::string path, std::function<void()> action);
// Every renameat2 given a flag fails with `error`, as on a file system that
// does not take it (after the action of BeforeRename).
void RefuseRenameFlags(int error);
// Every link fails with `error`, as on a file system without hard links.
void FailLink(int error);
// The next close closes the descriptor and then says EINTR, as Linux
// does when a signal comes during the close.
void InterruptNextClose();
// Back to passing every call on.
void Clear();

}  // namespace filefaults
