/*
 * Reads and writes GNOME's custom keyboard shortcuts through GSettings. One key lists the paths of
 * the entries, and each path holds a name, a command and a binding. The command serves as the
 * identity of an entry: binding and set both search the list for it, so setting the same command
 * again changes the entry in place. Both check isAvailable before creating any settings object,
 * because GLib aborts the program when a schema is not installed.
 */
#include "platform/GnomeCustomShortcuts.h"

#include <QStringList>

#include <gio/gio.h>

#include <memory>

namespace GnomeCustomShortcuts {

namespace {

constexpr auto mediaKeysSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr auto entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr auto listKey = "custom-keybindings";
constexpr auto entryFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

bool schemaInstalled(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    // TRUE also searches the parent sources, so a schema in any of the system's data folders is
    // found. The result is a reference that must be released.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema)
        return false;
    g_settings_schema_unref(schema);
    return true;
}

QStringList entryPaths(GSettings* mediaKeys) {
    // GLib returns a copy that ends in a null pointer and belongs to the caller.
    gchar** paths = g_settings_get_strv(mediaKeys, listKey);
    QStringList list;
    for (gchar** path = paths; path && *path; ++path)
        list << QString::fromUtf8(*path);
    g_strfreev(paths);
    return list;
}

QString stringOf(GSettings* entry, const char* key) {
    gchar* value = g_settings_get_string(entry, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

Settings entryAt(const QString& path) {
    // The entry schema has no path of its own, so one must be given. GLib requires it to begin and
    // end with a slash, which pathRunning checks for paths read from the list.
    return Settings(g_settings_new_with_path(entrySchema, path.toUtf8().constData()));
}

// The entry that runs command, or nothing.
std::optional<QString> pathRunning(GSettings* mediaKeys, const QString& command) {
    for (const QString& path : entryPaths(mediaKeys)) {
        // GNOME's own entries end in "/"; anything else in the list is not one it would read.
        if (!path.startsWith('/') || !path.endsWith('/'))
            continue;
        if (stringOf(entryAt(path).get(), "command") == command)
            return path;
    }
    return std::nullopt;
}

// The first "customN/" below GNOME's folder that no entry of the list uses, as GNOME Settings names them.
QString freePath(const QStringList& taken) {
    // The lowest gap is filled: with custom0 and custom2 taken, the result is custom1. The list is
    // finite, so the loop ends.
    for (int number = 0;; ++number) {
        const QString path = QStringLiteral("%1custom%2/").arg(QLatin1String(entryFolder)).arg(number);
        if (!taken.contains(path))
            return path;
    }
}

} // namespace

bool isAvailable() {
    // The list and its entries use different schemas, and either one missing would abort a later
    // call.
    return schemaInstalled(mediaKeysSchema) && schemaInstalled(entrySchema);
}

bool isGnomeSession() {
    // The variable is a colon-separated list compared by whole elements, so "ubuntu:GNOME"
    // matches.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':').contains(QStringLiteral("GNOME")) &&
           isAvailable();
}

std::optional<QString> binding(const QString& command) {
    if (!isAvailable())
        return std::nullopt;
    const Settings mediaKeys(g_settings_new(mediaKeysSchema));
    const auto path = pathRunning(mediaKeys.get(), command);
    if (!path)
        return std::nullopt;
    // An entry without a key combination gives an empty string, which differs from the nullopt for
    // no entry.
    return stringOf(entryAt(*path).get(), "binding");
}

std::expected<void, QString> set(const QString& name, const QString& command, const QString& binding) {
    if (!isAvailable())
        return std::unexpected(QStringLiteral("GNOME's keyboard settings are not installed."));
    const Settings mediaKeys(g_settings_new(mediaKeysSchema));
    const QStringList paths = entryPaths(mediaKeys.get());
    const auto existing = pathRunning(mediaKeys.get(), command);
    // Reusing the path of an entry with this command keeps one command from gaining a second
    // shortcut.
    const QString path = existing.value_or(freePath(paths));
    const Settings entry = entryAt(path);
    // The entry is whole before the list names it, so GNOME never sees half of it.
    if (!g_settings_set_string(entry.get(), "name", name.toUtf8().constData()) ||
        !g_settings_set_string(entry.get(), "command", command.toUtf8().constData()) ||
        !g_settings_set_string(entry.get(), "binding", binding.toUtf8().constData()))
        return std::unexpected(QStringLiteral("GNOME's keyboard settings could not be changed."));
    if (!existing) {
        // These byte arrays own the text that the pointers below refer to, so they must live until
        // the list is written.
        QList<QByteArray> bytes;
        // Writing the key replaces the whole list, so the paths already there are repeated ahead
        // of the new one.
        for (const QString& each : paths + QStringList{path})
            bytes << each.toUtf8();
        std::vector<const gchar*> list;
        for (const QByteArray& each : bytes)
            list.push_back(each.constData());
        // GLib finds the end of the array by this null pointer.
        list.push_back(nullptr);
        if (!g_settings_set_strv(mediaKeys.get(), listKey, list.data()))
            return std::unexpected(QStringLiteral("GNOME's keyboard settings could not be changed."));
    }
    // GSettings writes in the background; waiting here keeps the change from being lost if the
    // program exits soon after.
    g_settings_sync();
    return {};
}

} // namespace GnomeCustomShortcuts
