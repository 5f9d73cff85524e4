// Work done in a child process of its own (another user's rights, a
// program that must not mix the real and headless window back ends), its
// result brought back as text.
#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs `work` in a forked child and gives back the text it returned,
// through a pipe. Nothing when the child could not be started, or ended
// otherwise than by returning from `work`.
std::optional<std::string> RunInChild(const std::function<std::string()>& work);
