#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

// Return and Enter on a sheet of buttons as the desktop treats them: the focused button acts; with the
// focus on anything else (a field, nothing), the sheet's default does, which on a destructive sheet is the
// safe answer. Escape stays the sheet's own (it cancels).
namespace SheetKeys {

// True when event was Return or Enter and has been handled.
bool handleReturn(QWidget* sheet, QKeyEvent* event, const std::function<void()>& defaultAction);

// The same for a sheet whose key presses are not its own to override: a filter on sheet.
void install(QWidget* sheet, std::function<void()> defaultAction);

} // namespace SheetKeys
