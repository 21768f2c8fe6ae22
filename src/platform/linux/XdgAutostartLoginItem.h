#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

// An XDG autostart entry, $XDG_CONFIG_HOME/autostart/<application id>.desktop, that starts the given program.
// Earlier versions named it corvellan.desktop; such an entry is moved to the id's name.
class XdgAutostartLoginItem final : public LoginItem {
public:
    explicit XdgAutostartLoginItem(QString executablePath);

    Status status() const override;
    std::expected<void, LoginItemError> adoptEarlierEntry() override;
    std::expected<void, LoginItemError> registerItem() override;
    std::expected<void, LoginItemError> unregisterItem() override;

    static QString entryPath();
    static QString earlierEntryPath();
    // The program the entry starts: the installed one (a `corvellan` on the search path, ~/.local/bin
    // included) when there is one, else the running binary. Empty searchPaths reads $PATH.
    static QString programPath(const QString& runningBinary, QStringList searchPaths = {});
    // The Exec value for a program path, quoted as the desktop entry format requires.
    static QString execValue(const QString& executablePath);

private:
    QString executablePath_;
};
