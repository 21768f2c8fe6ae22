#pragma once

#include <optional>

struct ApplicationInfo;

// Terminal emulators take a paste as Ctrl+Shift+V (Ctrl+V means something else to the program inside)
// and must never get a synthetic Ctrl+C, which would interrupt that program.
namespace TerminalApplications {

// Recognised by the window's WM_CLASS (class or instance name), ignoring case.
bool isTerminal(const std::optional<ApplicationInfo>& application);

} // namespace TerminalApplications
