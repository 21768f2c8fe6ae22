/*
 * Checks the settings store: which value answers a read, what reaches the file, and which changes
 * are signalled. A stored value comes first, then the registered default, then the fallback given
 * in the call. Most tests open the same path under the home folder, and the persistence test
 * relies on this by closing one object and reading through a second.
 */
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString tempConfig() {
    return QDir::home().filePath("defaults-test/corvellan.conf");
}

} // namespace

TEST(UserDefaults, RegisteredDefaultAnswersUntilAValueIsStoredAndIsNeverWritten) {
    {
        UserDefaults defaults(tempConfig());
        defaults.registerDefaults({{"cleanUpDictation", true}, {"audio.sampleRate", 16000}});
        EXPECT_TRUE(defaults.boolValue("cleanUpDictation"));
        // contains looks at stored values only, although the read above already answers from the
        // registered default.
        EXPECT_FALSE(defaults.contains("cleanUpDictation"));
        EXPECT_EQ(defaults.intValue("audio.sampleRate"), 16000);

        defaults.setValue("cleanUpDictation", false);
        EXPECT_TRUE(defaults.contains("cleanUpDictation"));
        EXPECT_FALSE(defaults.boolValue("cleanUpDictation"));

        // Removing the stored false uncovers the registered true again; it does not leave the key
        // at false.
        defaults.remove("cleanUpDictation");
        EXPECT_TRUE(defaults.boolValue("cleanUpDictation"));
    }
    QFile file(tempConfig());
    // The only stored value was removed again, so the file may be missing. That passes, but a file
    // that exists has to open.
    ASSERT_TRUE(!file.exists() || file.open(QIODevice::ReadOnly));
    const QByteArray written = file.exists() ? file.readAll() : QByteArray();
    EXPECT_FALSE(written.contains("sampleRate")) << written.constData();
}

TEST(UserDefaults, ValuesPersistAcrossInstances) {
    {
        UserDefaults defaults(tempConfig());
        defaults.setValue("localRecording.indicatorStyle", "mini");
        defaults.setValue("audio.minimumDuration", 0.75);
        defaults.setValue("corvellan_preferred_llm_provider", "groq");
        defaults.setValue("flags", QStringList{"a", "b"});
    }
    // The first object is gone by now, so these values can only come from the file.
    UserDefaults reopened(tempConfig());
    EXPECT_EQ(reopened.stringValue("localRecording.indicatorStyle"), "mini");
    EXPECT_DOUBLE_EQ(reopened.doubleValue("audio.minimumDuration"), 0.75);
    EXPECT_EQ(reopened.stringValue("corvellan_preferred_llm_provider"), "groq");
    EXPECT_EQ(reopened.stringListValue("flags"), (QStringList{"a", "b"}));
}

TEST(UserDefaults, CorruptStoredValueFallsBackToTheRegisteredDefault) {
    const QString path = tempConfig();
    // QFile does not create missing parent folders, so opening the file would fail without this.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written as raw text to get values the typed setters would not store. "nan" is the subtle
    // one: Qt converts it to a double without an error, so a check for failed conversion alone
    // would not lead back to 1.5.
    file.write(
        "[General]\nautoReturn=maybe\nsampleRate=sixteen\nratio=nan\nlocalDictionaryWords=[{\"id\":\n");
    file.close();

    UserDefaults defaults(path);
    defaults.registerDefaults({{"autoReturn", true}, {"sampleRate", 16000}, {"ratio", 1.5}});
    EXPECT_TRUE(defaults.boolValue("autoReturn"));
    EXPECT_EQ(defaults.intValue("sampleRate"), 16000);
    EXPECT_DOUBLE_EQ(defaults.doubleValue("ratio"), 1.5);
    // Neither stored nor registered, so the 7 passed in the call answers.
    EXPECT_EQ(defaults.intValue("missing", 7), 7);
    // The JSON breaks off inside an object and gives no value, not an empty document.
    EXPECT_FALSE(defaults.jsonValue("localDictionaryWords").has_value());
}

TEST(UserDefaults, JsonValuesRoundTripAsTextOrData) {
    UserDefaults defaults(tempConfig());
    const QJsonDocument words(QJsonArray{QJsonObject{{"id", "1"}, {"word", "Corvellan"}}});
    defaults.setJsonValue("localDictionaryWords", words);
    ASSERT_TRUE(defaults.jsonValue("localDictionaryWords").has_value());
    EXPECT_EQ(*defaults.jsonValue("localDictionaryWords"), words);

    // Stored as bytes instead of through setJsonValue, yet read back by the same call.
    defaults.setValue("asData", QByteArray(R"({"k":2})"));
    ASSERT_TRUE(defaults.jsonValue("asData").has_value());
    EXPECT_EQ(defaults.jsonValue("asData")->object().value("k").toInt(), 2);
}

TEST(UserDefaults, ChangeSignalNamesTheKey) {
    UserDefaults defaults(tempConfig());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setValue("selectedTheme", "dark");
    defaults.remove("selectedTheme");
    // One signal for the set and one for the removal; asserted because both entries are indexed
    // next.
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy[0][0].toString(), "selectedTheme");
    EXPECT_EQ(spy[1][0].toString(), "selectedTheme");
}

TEST(UserDefaults, SharedInstanceLivesInTheConfigFolder) {
    EXPECT_EQ(UserDefaults::defaultFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/corvellan/corvellan.conf");
    // Also requires the config folder to lie under the home folder, which the comparison above
    // would not notice.
    EXPECT_TRUE(UserDefaults::defaultFilePath().startsWith(QDir::homePath()));
}
