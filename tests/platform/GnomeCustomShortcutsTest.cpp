// GNOME's custom shortcuts in a real GSettings store (the keyfile backend in a folder of the test's own),
// read and written by GNOME's own gsettings tool beside the program.
#include "platform/GnomeCustomShortcuts.h"

#include "support/DesktopHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr auto listSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr auto entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr auto folder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

class GnomeCustomShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(config.isValid());
        // Before GLib picks its backend and config folder, which it does once per process.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        if (!GnomeCustomShortcuts::isAvailable())
            GTEST_SKIP() << "GNOME's media-keys settings schema is not installed";
    }

    static QString entry(int number) { return QStringLiteral("%1custom%2/").arg(folder).arg(number); }

    static QString get(const QString& schema, const QString& key) {
        const ProgramResult result = runProgram("gsettings", {"get", schema, key});
        return result.succeeded() ? QString::fromUtf8(result.output).trimmed() : QStringLiteral("(failed)");
    }
    static QString getEntry(const QString& path, const QString& key) {
        return get(QStringLiteral("%1:%2").arg(entrySchema, path), key);
    }
    static bool setEntry(const QString& path, const QString& key, const QString& value) {
        return runProgram("gsettings", {"set", QStringLiteral("%1:%2").arg(entrySchema, path), key, value})
            .succeeded();
    }

    QTemporaryDir config;
};

} // namespace

TEST_F(GnomeCustomShortcutsTest, TheEntryIsAddedBesideTheUsersOwnAndLaterChangedInPlace) {
    // The user's own shortcut, as GNOME Settings makes it.
    ASSERT_TRUE(setEntry(entry(0), "name", "Terminal"));
    ASSERT_TRUE(setEntry(entry(0), "command", "gnome-terminal"));
    ASSERT_TRUE(setEntry(entry(0), "binding", "<Super>t"));
    ASSERT_TRUE(runProgram("gsettings",
                           {"set", listSchema, "custom-keybindings", QStringLiteral("['%1']").arg(entry(0))})
                    .succeeded());
    EXPECT_EQ(GnomeCustomShortcuts::binding("corvellan --toggle-dictation"), std::nullopt);

    ASSERT_TRUE(
        GnomeCustomShortcuts::set("Corvellan dictation", "corvellan --toggle-dictation", "<Control><Alt>d"));
    EXPECT_EQ(get(listSchema, "custom-keybindings"), QStringLiteral("['%1', '%2']").arg(entry(0), entry(1)));
    EXPECT_EQ(getEntry(entry(1), "name"), "'Corvellan dictation'");
    EXPECT_EQ(getEntry(entry(1), "command"), "'corvellan --toggle-dictation'");
    EXPECT_EQ(getEntry(entry(1), "binding"), "'<Control><Alt>d'");
    EXPECT_EQ(getEntry(entry(0), "binding"), "'<Super>t'") << "the user's own entry is untouched";

    // A new key changes the same entry; the list keeps one entry for the program.
    ASSERT_TRUE(GnomeCustomShortcuts::set("Corvellan dictation", "corvellan --toggle-dictation", "F9"));
    EXPECT_EQ(get(listSchema, "custom-keybindings"), QStringLiteral("['%1', '%2']").arg(entry(0), entry(1)));
    EXPECT_EQ(getEntry(entry(1), "binding"), "'F9'");
    EXPECT_EQ(GnomeCustomShortcuts::binding("corvellan --toggle-dictation"), "F9");
}

TEST_F(GnomeCustomShortcutsTest, AnEntryLeftOutOfTheListIsWrittenOverWhole) {
    // GNOME reads only listed entries; a leftover at a free number is replaced, every key of it.
    ASSERT_TRUE(setEntry(entry(0), "command", "stale"));
    ASSERT_TRUE(setEntry(entry(0), "name", "Stale"));
    ASSERT_TRUE(
        GnomeCustomShortcuts::set("Corvellan dictation", "corvellan --toggle-dictation", "<Super>period"));
    EXPECT_EQ(get(listSchema, "custom-keybindings"), QStringLiteral("['%1']").arg(entry(0)));
    EXPECT_EQ(getEntry(entry(0), "command"), "'corvellan --toggle-dictation'");
    EXPECT_EQ(getEntry(entry(0), "binding"), "'<Super>period'");
    EXPECT_EQ(getEntry(entry(0), "name"), "'Corvellan dictation'");
}
