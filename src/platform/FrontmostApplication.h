#pragma once

#include <QString>

#include <optional>

// The application that owns the window with the keyboard focus.
struct ApplicationInfo {
    QString name;       // the window's class name, as desktops show it (for example "Gnome-terminal")
    QString identifier; // the window's instance name or application id (for example "gnome-terminal-server")
    QString windowTitle;
    qint64 processId = 0;
    QString executablePath;

    bool operator==(const ApplicationInfo&) const = default;
};

class FrontmostApplication {
public:
    static FrontmostApplication& shared();

    virtual ~FrontmostApplication() = default;

    // Nothing when no window has the focus.
    virtual std::optional<ApplicationInfo> current() const = 0;
};
