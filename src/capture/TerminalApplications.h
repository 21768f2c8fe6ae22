#pragma once

#include <optional>

struct ApplicationInfo;

// Terminal emulators take a paste other than Ctrl+V (Ctrl+V means something else to the program inside)
// and must never get a synthetic Ctrl+C, which would interrupt that program.
namespace TerminalApplications {

// The keys that paste into an application by its default bindings.
enum class PasteKeys {
    controlV,      // ordinary applications
    controlShiftV, // most terminals
    // xterm, rxvt and their kin bind no Ctrl+Shift+V; Shift+Insert pastes the primary selection there
    shiftInsert,
};

// Recognised by the window's class or instance name (WM_CLASS) or its application id, ignoring case.
bool isTerminal(const std::optional<ApplicationInfo>& application);
// A window the desktop names (by class, instance, application id or desktop file) that is no terminal:
// the only kind a synthetic Ctrl+C may go to.
bool isKnownNonTerminal(const std::optional<ApplicationInfo>& application);
PasteKeys pasteKeys(const std::optional<ApplicationInfo>& application);

} // namespace TerminalApplications
