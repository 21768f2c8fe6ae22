// The Privacy & Storage page with 10,000 kept recordings: the walk that counts their disk use (on a worker,
// under 100 ms warm) and the opening of the page, which must not wait for that walk (under 100 ms).
#include "app/LaunchAtLoginService.h"
#include "app/settings/PrivacyStorageSettingsView.h"
#include "capture/PermissionService.h"
#include "platform/Accessibility.h"
#include "platform/AudioDeviceList.h"
#include "platform/Clock.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "settings/StorageUsageCache.h"
#include "settings/UsageStatsSetting.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalStorageManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each count makes one folder with one audio.wav in it, so the walk has 10,000 folders to enter
// and 320,000,000 bytes to add up.
constexpr int recordingCount = 10000;

// An audio device list with no device and no default, so what the permission service learns about
// inputs is the same on every machine the benchmark runs on.
class NoInputs final : public AudioDeviceList {
public:
    QList<AudioInputDevice> inputs() const override { return {}; }
    std::optional<AudioInputDevice> defaultInput() const override { return std::nullopt; }
};

// Reports the accessibility permission as not granted and answers the other questions with empty
// values, so the page is built without asking the desktop anything through this interface.
class Untrusted final : public Accessibility {
public:
    bool isTrusted() const override { return false; }
    void readFocusedElementText(QObject*,
                                std::function<void(std::optional<FocusedElementText>)> done) override {
        // The callback runs before the function returns, so a caller that waits for the answer
        // gets its empty result at once.
        done(std::nullopt);
    }
    QString browserPageAddress(qint64) override { return {}; }
    void setBrowserAddressesWanted(bool) override {}
};

// The data folder with its recordings, made once for the run.
struct Storage {
    std::unique_ptr<UserDefaults> defaults;
    // Declared after defaults because members are destroyed in reverse order: the registration has
    // to end while the object it points to still exists.
    std::unique_ptr<SharedInstance<UserDefaults>::Registration> sharedDefaults; // the theme reads it
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<LocalStorageManager> storage;

    Storage() {
        // QDir::home() follows HOME, which main() points at a temporary folder before any
        // benchmark runs, so the user's own settings stay out of the run.
        defaults = std::make_unique<UserDefaults>(QDir::home().filePath("bench.conf"));
        sharedDefaults = std::make_unique<SharedInstance<UserDefaults>::Registration>(*defaults);
        database = std::make_unique<DatabaseManager>(DataFolder::path());
        storage = std::make_unique<LocalStorageManager>(*database, Clock::system(), *defaults);
        const QDir recordings(QDir(DataFolder::path()).filePath("recordings"));
        const QByteArray audio(32000, 'a');
        for (int i = 0; i < recordingCount; ++i) {
            // The folder name is the index as eight upper-case hex digits: 10 becomes 0000000A and
            // 9999 becomes 0000270F. No two recordings share a folder.
            const QString folder =
                recordings.filePath(QString("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper());
            // QFile::open() does not create parent folders, so the folder has to exist before the
            // file is opened.
            QDir().mkpath(folder);
            QFile file(QDir(folder).filePath("audio.wav"));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("could not write the recordings");
            file.write(audio);
        }
    }

    // Built at the first call, which comes after main() has set HOME. The library may call a
    // benchmark function several times while it looks for an iteration count, and the static keeps
    // the files from being written again each time.
    static Storage& shared() {
        static Storage storage;
        return storage;
    }
};

void BM_StorageUsageWarm(benchmark::State& state) {
    LocalStorageManager& storage = *Storage::shared().storage;
    storage.getStorageUsage(); // warm the file system's caches
    int count = 0;
    // result() blocks until the worker is done, so the measured time covers the hand-over to the
    // thread pool as well as the walk.
    for (auto _ : state) {
        // Off the GUI thread, as the page runs it.
        count = QtConcurrent::run([&storage] { return storage.getStorageUsage().recordingsCount; }).result();
    }
    // Shows how many recordings the last walk found, to be held against recordingCount.
    state.counters["recordings"] = count;
}
BENCHMARK(BM_StorageUsageWarm)->Unit(benchmark::kMillisecond);

void BM_PrivacyPageOpens(benchmark::State& state) {
    Storage& data = Storage::shared();
    NoInputs inputs;
    Untrusted accessibility;
    PermissionService permissions(inputs, accessibility, Clock::system());
    XdgAutostartLoginItem item(QCoreApplication::applicationFilePath());
    LaunchAtLoginService launch(item);
    StorageUsageCache cache(*data.storage);
    UsageStatsSetting stats(*data.database);
    for (auto _ : state) {
        // Each round builds a new page over the same services and cache. The page is a local of
        // the loop body, so its destructor runs after the clock has been started again at the
        // bottom.
        PrivacyStorageSettingsView page(PrivacyStorageSettingsView::Services{
            *data.defaults, permissions, launch, [](bool) { return QtFuture::makeReadyFuture(true); }, cache,
            stats, [](bool) { return false; }});
        page.resize(800, 600);
        page.show();
        // show() leaves work in the event queue; handling it here puts that work into the measured
        // time.
        QCoreApplication::processEvents();
        state.PauseTiming();
        page.hide();
        state.ResumeTiming();
    }
    // Work the page started through the cache may still be going when the loop ends. It is waited
    // for while the cache and the services above still exist.
    cache.waitForDone();
}
BENCHMARK(BM_PrivacyPageOpens)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // A home of its own, so the walk sees exactly the recordings made here.
    QTemporaryDir home;
    // Both variables are set before QApplication and Storage::shared() exist, since paths looked
    // up earlier would lead to the real home.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toUtf8());
    // A platform the caller has chosen is kept, so the same benchmark can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize() has taken out the arguments it knows; whatever is left is a mistyped option and
    // ends the run before any files are made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
