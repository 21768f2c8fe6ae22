/*
 * Turns an application's .desktop file into a DesktopEntry, or into nothing if the desktop would
 * not show it. GIO parses the file and applies the visibility rules, while small helpers convert
 * its C strings and free those the caller owns. The program name comes from splitting the Exec
 * line as a shell would.
 */
#include "platform/DesktopEntries.h"

#include <QFile>
#include <QFileInfo>

#include <gio/gdesktopappinfo.h>

#include <memory>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

QString text(const char* value) {
    return value ? QString::fromUtf8(value) : QString();
}

QString ownedText(char* value) {
    // The copy is made before the free, and g_free() accepts null, so a missing key simply gives
    // an empty string.
    const QString result = text(value);
    g_free(value);
    return result;
}

QString programOf(GDesktopAppInfo* info) {
    return programInExec(ownedText(g_desktop_app_info_get_string(info, "Exec")));
}

} // namespace

QString programInExec(const QString& exec) {
    char** argv = nullptr;
    if (exec.isEmpty() || !g_shell_parse_argv(exec.toUtf8().constData(), nullptr, &argv, nullptr))
        return {};
    QString program;
    for (char** word = argv; *word; ++word) {
        const QString value = QString::fromUtf8(*word);
        // Skips a leading env and its assignments: "env LANG=C /usr/bin/foo %U" gives "foo".
        if (value == QLatin1String("env") || value.contains(QLatin1Char('=')))
            continue;
        program = QFileInfo(value).fileName();
        break;
    }
    g_strfreev(argv);
    return program;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& desktopId) {
    // GIO refuses files that are not applications and entries whose TryExec or Exec program is missing.
    const std::unique_ptr<GDesktopAppInfo, ObjectUnref> info(
        g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
    if (!info)
        return std::nullopt;
    auto* app = G_APP_INFO(info.get());
    if (!g_app_info_should_show(app) || g_desktop_app_info_get_is_hidden(info.get()))
        return std::nullopt;
    // Where Name is missing or not UTF-8, GIO makes up "Unnamed"; the desktop's menus leave such an entry
    // out.
    const QString name = ownedText(g_desktop_app_info_get_locale_string(info.get(), "Name"));
    if (name.isEmpty())
        return std::nullopt;
    QString icon;
    // The icon is borrowed from the app info and must not be unreferenced here, but its string
    // form is newly allocated and is freed by ownedText().
    if (GIcon* gicon = g_app_info_get_icon(app))
        icon = ownedText(g_icon_to_string(gicon));
    return DesktopEntry{desktopId, name, icon, text(g_desktop_app_info_get_startup_wm_class(info.get())),
                        programOf(info.get())};
}
