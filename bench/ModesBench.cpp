// Modes on the dictation's road and in the editor: reading the front application (without AT-SPI),
// matching it against 200 modes of 20 entries, deciding a transcript's mode up to the chat request, and
// one keystroke of the application search over 300 installed applications.
#include "BenchMain.h"
#include "app/AppServices.h"
#include "modes/ApplicationSearch.h"
#include "modes/ContextManager.h"
#include "modes/DesktopApplications.h"
#include "modes/ModeCatalog.h"
#include "modes/ModeIcons.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/FrontmostApplication.h"
#include "platform/UserDefaults.h"
#include "transcription/VoiceActivityDetector.h"

#include <QCoreApplication>
#include <QFile>
#include <QPromise>
#include <QSemaphore>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int installed = 300;

QList<Mode> manyModes() {
    QList<Mode> modes;
    for (int m = 0; m < 200; ++m) {
        Mode mode{.name = QStringLiteral("Mode %1").arg(m), .prompt = "Be brief", .apps = {}, .websites = {}};
        for (int e = 0; e < 10; ++e) {
            mode.apps << QStringLiteral("Application %1-%2").arg(m).arg(e);
            mode.websites << QStringLiteral("site%1-%2.example.org").arg(m).arg(e);
        }
        modes << mode;
    }
    return modes;
}

struct Fixture {
    QTemporaryDir applications;
    std::unique_ptr<DesktopApplications> catalogue;
    std::unique_ptr<AppServices> services;

    Fixture() {
        for (int i = 0; i < installed; ++i) {
            QFile entry(applications.filePath(QStringLiteral("app%1.desktop").arg(i)));
            entry.open(QIODevice::WriteOnly);
            entry.write(
                QStringLiteral("[Desktop Entry]\nType=Application\nName=Application %1\nExec=app%1 %U\n"
                               "Icon=app%1\n")
                    .arg(i)
                    .toUtf8());
        }
        catalogue = std::make_unique<DesktopApplications>(QStringList{applications.path()});
        services = std::make_unique<AppServices>(AppServices::Layer::storage);
    }

    // Gone before the application: the services wait for the application's thread pool when they end,
    // and a static destroyed after main would wait on a pool that no longer exists.
    static Fixture& shared() {
        static std::unique_ptr<Fixture> fixture;
        if (!fixture) {
            fixture = std::make_unique<Fixture>();
            qAddPostRoutine([] { fixture.reset(); });
        }
        return *fixture;
    }
};

// The front window of the desktop when there is one, else a fixed application.
class FixedFront : public FrontmostApplication {
public:
    explicit FixedFront(FrontmostApplication& desktop) : desktop_(desktop) {}

    std::optional<ApplicationInfo> current() const override {
        if (auto real = desktop_.current())
            return real;
        ApplicationInfo fixed;
        fixed.name = "App150";
        fixed.identifier = "app150";
        fixed.windowTitle = "notes.md";
        return fixed;
    }

private:
    FrontmostApplication& desktop_;
};

class FixedCatalog : public ModeCatalog {
public:
    QList<Mode> list = manyModes();
    QList<Mode> modes() const override { return list; }
    std::optional<Mode> matchingModeForCurrentContext() override {
        return ModesViewModel::findMatchingMode(list, "Application 199-9", "");
    }
};

void BM_ContextUpdate(benchmark::State& state) {
    FixedFront front(Fixture::shared().services->frontmost());
    ContextManager context(front, *Fixture::shared().catalogue);
    context.updateContext(); // parses the entries once
    for (auto _ : state)
        benchmark::DoNotOptimize(context.updateContext());
}
BENCHMARK(BM_ContextUpdate)->Unit(benchmark::kMicrosecond);

// The program matches against the prepared list it keeps until the modes change.
void BM_FindMatchingMode(benchmark::State& state) {
    const ModeMatcher matcher(manyModes());
    // The worst case: the last website of the last mode, after a full application pass.
    for (auto _ : state)
        benchmark::DoNotOptimize(matcher.match("Text Editor", "site199-9.example.org"));
}
BENCHMARK(BM_FindMatchingMode)->Unit(benchmark::kMicrosecond);

// Preparing that list again after an edit.
void BM_PrepareModesForMatching(benchmark::State& state) {
    const QList<Mode> modes = manyModes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ModeMatcher(modes));
}
BENCHMARK(BM_PrepareModesForMatching)->Unit(benchmark::kMicrosecond);

void BM_ProcessTextUpToTheRequest(benchmark::State& state) {
    Fixture::shared();
    UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
    FixedCatalog catalog;
    VoiceActivityDetector voiceActivity;
    ModeSelectionCoordinator selection(Fixture::shared().services->modeOverride(), voiceActivity, &catalog);
    QSemaphore asked;
    ModeProcessingService service(
        selection, UserDefaults::shared(),
        [&asked](const QString&, const QString&, const std::optional<QFuture<void>>&) {
            asked.release();
            QPromise<std::expected<QString, ProviderError>> never;
            never.start();
            never.addResult(QString());
            never.finish();
            return never.future();
        });
    for (auto _ : state) {
        auto result = service.processText("no trigger here, the last mode's application is in front");
        asked.acquire();
        state.PauseTiming();
        result.waitForFinished();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProcessTextUpToTheRequest)->Unit(benchmark::kMicrosecond);

void BM_AppSearchKeystroke(benchmark::State& state) {
    DesktopApplications& catalogue = *Fixture::shared().catalogue;
    AppIconService icons(catalogue);
    UnifiedSearchService search(catalogue, icons);
    search.search("Application 1"); // icons of the shown rows looked up once
    const QStringList queries = {"A", "Ap", "App", "Appl", "Application 2", "Application 29", "x"};
    qsizetype next = 0;
    for (auto _ : state)
        search.search(queries[next++ % queries.size()]);
}
BENCHMARK(BM_AppSearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInTemporaryHome(argc, argv);
}
