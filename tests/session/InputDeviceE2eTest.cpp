// The input device chosen on the Audio page is the one a dictation records: a second sound source of the
// desktop session, then "System Default" again. Speech is played into one source only each time, so a
// recording of the wrong one keeps silence.
#include "app/settings/LocalSettingsView.h"
#include "capture/AudioDeviceManager.h"
#include "history/HistoryStore.h"
#include "models/UnifiedModelManager.h"
#include "platform/UserDefaults.h"
#include "session/DictationFixture.h"
#include "settings/SettingsRowStore.h"
#include "support/DesktopHelpers.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr auto secondSink = "corvellan_e2e_headset";
constexpr auto secondSourceName = "SecondMicrophone";

// A sink and a source that hears only that sink, unloaded again when the test ends.
class SecondSource {
public:
    ~SecondSource() {
        for (const QString& module : std::as_const(modules_))
            runProgram("pactl", {"unload-module", module});
    }

    bool load() {
        return add({"module-null-sink", QString("sink_name=%1").arg(secondSink),
                    "sink_properties=device.description=SecondSpeaker"}) &&
               add({"module-remap-source", QString("master=%1.monitor").arg(secondSink),
                    "source_name=corvellan_e2e_mic",
                    QString("source_properties=device.description=%1").arg(secondSourceName)});
    }

private:
    bool add(QStringList arguments) {
        arguments.prepend("load-module");
        const ProgramResult loaded = runProgram("pactl", arguments);
        const QString module = QString::fromUtf8(loaded.output).trimmed();
        if (!loaded.succeeded() || module.isEmpty())
            return false;
        // Unloaded in reverse: the source before the sink it listens to.
        modules_.prepend(module);
        return true;
    }

    QStringList modules_;
};

// The loudness of the samples of a kept recording (16-bit PCM after the header of the WAV file).
double keptLoudness(const LocalTranscription& row) {
    if (!row.audioFileURL)
        return -1;
    QFile file(row.audioFileURL->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    return data < 0 ? -1 : rms(bytes.mid(data + 8));
}

} // namespace

TEST_F(Dictation, TheInputChosenOnTheAudioPageIsTheOneRecordedAndSystemDefaultComesBack) {
    SecondSource second;
    ASSERT_TRUE(second.load());
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    makeCoordinator();

    LocalSettingsView page(LocalSettingsView::Services{UserDefaults::shared(), services_->settingsRow(),
                                                       services_->audioDeviceManager(),
                                                       services_->modelManager()});
    page.show();
    QComboBox& picker = *page.inputPicker();
    const auto choose = [&picker](int index) {
        ASSERT_GE(index, 0);
        picker.setCurrentIndex(index);
        Q_EMIT picker.activated(index);
    };

    struct Round {
        const char* what;
        std::function<int()> entry;
        QString sink;
    };
    const QList<Round> rounds{
        {"the second source",
         [&] {
             services_->audioDeviceManager().refreshDevices();
             return picker.findText(secondSourceName, Qt::MatchContains);
         },
         secondSink},
        {"System Default", [&] { return picker.findData(QStringLiteral("systemDefault")); },
         qEnvironmentVariable("CORVELLAN_TEST_SINK")},
    };
    for (const Round& round : rounds) {
        int index = -1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (index = round.entry()) >= 0; }, 10000))
            << "no entry for " << round.what;
        ASSERT_NO_FATAL_FAILURE(choose(index));
        const qsizetype rowsBefore = history().size();

        ASSERT_TRUE(key("keydown"));
        ASSERT_TRUE(waitForState(AppState::Kind::recording));
        const ProgramResult played = runProgram("paplay", {"--device=" + round.sink, speech}, 30s);
        EXPECT_TRUE(played.succeeded()) << played.errorOutput.toStdString();
        keyRelease.start("xdotool", {"keyup", hotkey});
        ASSERT_TRUE(runUntil([&] { return history().size() == rowsBefore + 1; }, 20000)) << round.what;
        EXPECT_TRUE(waitForDeliveryEnd());
        // Speech measures in the thousands; a source that heard nothing keeps near-silence.
        EXPECT_GT(keptLoudness(history().first()), 300) << round.what;
        keyRelease.waitForFinished(5000);
    }
}
