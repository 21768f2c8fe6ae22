#pragma once

class QWidget;

// The 1-point edge that dialogs, sheets and the popover show in the scheme's border colour, drawn over
// their content so that it stays whatever the content paints. Desktops without window decorations (and
// frameless windows everywhere) would otherwise show them edgeless against what lies behind.
namespace WindowBorder {

inline constexpr int radius = 12;

// Every dialog from now on gets the edge when it is first shown; call once after the application object.
void install();

// A window that is not a dialog (the popover) gets the edge too.
void add(QWidget* window);

} // namespace WindowBorder
