#pragma once

#include <QString>

#include <functional>

#include <optional>

// The application that owns the window with the keyboard focus.
struct ApplicationInfo {
    QString name;       // the window's class name, as desktops show it (for example "Gnome-terminal")
    QString identifier; // the window's instance name or application id (for example "gnome-terminal-server")
    QString windowTitle;
    qint64 processId = 0;
    QString executablePath;
    QString applicationId;   // _GTK_APPLICATION_ID, for example "org.gnome.TextEditor"
    QString desktopFileName; // _KDE_NET_WM_DESKTOP_FILE, for example "org.kde.kate"

    bool operator==(const ApplicationInfo&) const = default;
};

class FrontmostApplication {
public:
    virtual ~FrontmostApplication() = default;

    // Nothing when no window has the focus. Safe from any thread.
    virtual std::optional<ApplicationInfo> current() const = 0;

    // Calls changed on the GUI thread whenever another window becomes the active one, for the life of
    // this object; a desktop that cannot tell never calls it.
    virtual void observeActivation(std::function<void()> changed) { Q_UNUSED(changed); }
};
