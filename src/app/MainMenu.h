#pragma once

class AppDelegate;
class MainWindow;

// The main window's menu bar: the program's menu (About, Check for Updates..., Preferences..., Hide, Quit),
// "File" with "Close". Built once.
namespace MainMenu {

void build(MainWindow& window, AppDelegate& delegate);

} // namespace MainMenu
