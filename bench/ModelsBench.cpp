// The Models page: building and laying out the page with the whole catalogue (under 100 ms), counting a
// models folder of 50,000 files on a worker, and one progress tick of a downloading card (under 1 ms).
#include "core/StoredValue.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"
#include "models/UnifiedModelManager.h"
#include "models/UnifiedModelRegistry.h"
#include "models/views/ModelDownloads.h"
#include "models/views/ModelManagementView.h"
#include "models/views/ModelStorage.h"
#include "models/views/ModelViewWidgets.h"
#include "models/views/UnifiedModelCard.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/SecretStore.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Runs three benchmarks on one shared set of services, built by whichever benchmark asks first and
// reused by the others. main points the home folders at a temporary directory beforehand, because
// the services put their settings and the model files under the home folder. The secret store and
// the downloads are replaced by small classes that answer at once from memory, so neither a
// keychain nor a real transfer enters the figures. The page is built anew in each iteration, the
// folder is walked on a worker thread, and a single card is kept while its progress moves.
constexpr int modelFileCount = 50000;

// Acts as a store that stays empty: writing and removing report success but keep nothing, so a
// read after a write still gives notFound.
class NoSecrets final : public SecretStore {
public:
    std::expected<QByteArray, SecretStoreError> read(const QString&, bool) override {
        return std::unexpected(SecretStoreError{SecretStoreError::Code::notFound, {}});
    }
    std::expected<void, SecretStoreError> write(const QString&, bool, const QByteArray&) override {
        return {};
    }
    std::expected<void, SecretStoreError> remove(const QString&, bool) override { return {}; }
};

// Downloads that report one running transfer, which moves on by step at every read (a real one does between
// two ticks).
class OneTransfer final : public ModelDownloads {
public:
    // With the default step of 0 the progress stays at its starting value of 0.42 however often it
    // is read.
    explicit OneTransfer(double step = 0.0) : step_(step) {}

    void downloadModel(const WhisperModel&) override {}
    // Lists no download although downloadProgress() has a figure; the card benchmark switches its
    // card to downloading by itself.
    QSet<QString> activeDownloads() const override { return {}; }
    // The model id is ignored, and the read itself moves the progress, hence the mutable field. A
    // sum above 1.0 starts again at 0: with a step of 0.3 the reads give 0.72, then 0.0 because
    // 1.02 is too large. Two reads in one tick advance it twice.
    std::optional<double> downloadProgress(const QString&) const override {
        progress_ = progress_ + step_ > 1.0 ? 0.0 : progress_ + step_;
        return progress_;
    }
    bool isProcessing(const QString&) const override { return false; }
    void cancelDownload(const QString&) override {}
    std::expected<void, DomainError> deleteModel(const WhisperModel&) override { return {}; }
    // The future is already finished and holds an empty optional, so waiting on it returns at
    // once.
    QFuture<std::optional<QString>> loadQwen3() override {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
    std::optional<double> qwen3DownloadProgress() const override { return std::nullopt; }
    void deleteQwen3() override {}

private:
    double step_;
    mutable double progress_ = 0.42;
};

// The services the page stands on, made once for the run.
struct Services {
    // The order of the members matters: they are destroyed backwards, so the manager goes before
    // the keychain, the secrets, the catalogue, the database, the sources and the settings it was
    // built from.
    Owned<UserDefaults> defaults;
    Owned<NotificationCenter> notifications;
    std::unique_ptr<ModelSources> sources;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<ModelCatalogueStore> catalogue;
    NoSecrets secrets;
    std::unique_ptr<KeychainManager> keychain;
    std::unique_ptr<UnifiedModelManager> manager;
    std::shared_ptr<OneTransfer> downloads = std::make_shared<OneTransfer>();

    Services() {
        defaults.reset(std::make_unique<UserDefaults>(QDir::home().filePath("bench.conf")));
        notifications.reset(std::make_unique<NotificationCenter>());
        sources = std::make_unique<ModelSources>();
        sources->setModelsDirectory(QDir::home().filePath("models"));
        sources->setBundleFolders({});
        database = std::make_unique<DatabaseManager>(DataFolder::path());
        catalogue = std::make_unique<ModelCatalogueStore>(*database);
        keychain = std::make_unique<KeychainManager>(secrets, *defaults);
        manager = std::make_unique<UnifiedModelManager>(*catalogue, *keychain, *defaults, *sources, nullptr);
        // Runs events instead of blocking on the future, so that a startup step delivered to this
        // thread can still finish. The model files are written only afterwards, so startup does
        // not meet them.
        while (!manager->startup().isFinished())
            QCoreApplication::processEvents();
        // The models folder of a user with many files in it.
        const QDir folder(sources->modelsDirectory());
        const QByteArray content(64, 'm');
        // Spreads the files over 50 subfolders of 1,000: file 12345 becomes 12/12345. A subfolder
        // is made when i reaches a multiple of 1,000, so the numbers must rise in order for it to
        // exist before its first file. At 64 bytes each, the files hold 3,200,000 bytes.
        for (int i = 0; i < modelFileCount; ++i) {
            const QString sub = folder.filePath(QString::number(i / 1000));
            if (i % 1000 == 0)
                QDir().mkpath(sub);
            QFile file(QDir(sub).filePath(QString::number(i)));
            // Stops the whole program, since the file counter reports the constant and would be
            // untrue for a partly written folder.
            if (!file.open(QIODevice::WriteOnly))
                qFatal("could not write the models folder");
            file.write(content);
        }
    }

    // The folder callback captures this and asks for the path when called, so the Services object
    // must outlive the page; the shared instance does.
    ModelPageServices page() {
        return ModelPageServices{*manager,
                                 downloads,
                                 *catalogue,
                                 *keychain,
                                 *defaults,
                                 NotificationCenter::shared(),
                                 Clock::system(),
                                 [this] { return sources->modelsDirectory(); },
                                 [] { return QString(); }};
    }

    // Built at the first call, which comes after main has set the home folder. The benchmarks call
    // it ahead of their loops, so writing the files is not timed, and any of them can run alone.
    static Services& shared() {
        static Services services;
        return services;
    }
};

void BM_ModelsPageBuildsAndLaysOut(benchmark::State& state) {
    Services& services = Services::shared();
    qsizetype cards = 0;
    for (auto _ : state) {
        ModelManagementView page(services.page());
        page.resize(900, 700);
        page.show();
        QCoreApplication::processEvents();
        // Read inside the loop because the page is gone at the end of each iteration; the last
        // count becomes the counter.
        cards = page.cards().size();
        // Hiding is left out of the figure. The page is destroyed after timing resumes, so that
        // part is included.
        state.PauseTiming();
        page.hide();
        state.ResumeTiming();
    }
    state.counters["cards"] = double(cards);
}
BENCHMARK(BM_ModelsPageBuildsAndLaysOut)->Unit(benchmark::kMillisecond);

// result() blocks until the worker is done, so the time covers the handover to the thread pool as
// well as the walk. The worker has its own copy of the path.
void BM_ModelsFolderCountedOnAWorker(benchmark::State& state) {
    const QString folder = Services::shared().sources->modelsDirectory();
    qint64 bytes = 0;
    for (auto _ : state)
        bytes = QtConcurrent::run([folder] {
                    return ModelStorage::modelStorageSize(folder, QString());
                }).result();
    // This is the number of files written, not a result of the walk; bytes is what the walk
    // returned.
    state.counters["files"] = modelFileCount;
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ModelsFolderCountedOnAWorker)->Unit(benchmark::kMillisecond);

void BM_CardProgressTick(benchmark::State& state) {
    Services& services = Services::shared();
    // Stays default-constructed when the catalogue has no model with the id sought below.
    UnifiedModel model;
    for (const UnifiedModel& each : services.manager->availableModels()) {
        if (each.modelId == QLatin1String("ggml-small"))
            model = each;
    }
    // Separate from the shared downloads, whose step is 0, and declared before the card so that it
    // outlives it.
    OneTransfer downloads(0.01); // a new figure at every tick
    UnifiedModelCard card(model, ModelCardServices{downloads, *services.catalogue, *services.keychain,
                                                   *services.defaults, Clock::system(), *services.sources});
    card.resize(400, 320);
    card.show();
    card.setDownloading(true);
    QCoreApplication::processEvents();
    // Looked up once, with the card already shown as downloading, so the search for the panel is
    // not timed.
    QWidget* progressPanel = card.progressBar()->parentWidget();
    for (auto _ : state) {
        card.updateDownloadProgress();
        // At most the progress panel changes: its status line, figure and bar, repainted whole here.
        progressPanel->repaint();
        // repaint() draws at once, while other updates wait in the event queue; running them here
        // keeps one tick's work from spilling into the next.
        QCoreApplication::processEvents();
    }
    card.setDownloading(false);
}
BENCHMARK(BM_CardProgressTick)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // A home of its own, so the count sees exactly the files made here.
    QTemporaryDir home;
    // These must be set before the application and the services exist, since QDir::home() follows
    // HOME. The temporary folder is declared before the application and is therefore removed after
    // it.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(".config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(".local/share").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Takes the benchmark library's own options out of argv, after QApplication has removed Qt's.
    // An argument left over ends the program with 1 before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
