// Every test runs in its own process (one test per ctest entry). Before Qt starts, the process gets a fresh
// home and XDG folders so shared instances and stored state never leak from one test into another.
#include "platform/ProcessExit.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

std::string makeTemporaryHome() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvellan-test-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void setEnv(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

class TemporaryHomeEnvironment : public ::testing::Environment {
public:
    explicit TemporaryHomeEnvironment(std::string root) : root_(std::move(root)) {}
    void TearDown() override {
        if (std::getenv("CORVELLAN_KEEP_TEST_HOME") == nullptr)
            QDir(QString::fromStdString(root_)).removeRecursively();
    }

private:
    std::string root_;
};

#ifdef CORVELLAN_TEST_E2E
QString onboardingModelMarker(const QString& home) {
    return home + "/.corvellan/models/ggml-tiny.en.bin";
}

// The program started by a desktop test goes straight to its main window: onboarding done, the tutorial
// seen and a local model on disk (an empty file of a whisper model no test uses, which the onboarding check
// finds without opening it); and its stores start empty, without the example content of a first run. A test
// of the first run removes these.
void seedOnboardedUser(const QString& home) {
    QSettings defaults(home + "/.config/corvellan/corvellan.conf", QSettings::IniFormat);
    defaults.setValue("HasCompletedOnboarding", true);
    defaults.setValue("UserForcedOnboardingCompletion", true);
    defaults.setValue("hasSeenOnboardingTutorial", true);
    defaults.setValue("HasCreatedDemoData", true);
    defaults.sync();
    const QString model = onboardingModelMarker(home);
    QDir().mkpath(QFileInfo(model).path());
    QFile file(model);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
}
#endif

int run(int argc, char** argv) {
    // Test discovery only lists names: no home, and no display even for end-to-end executables.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--gtest_list_tests") {
            ::testing::InitGoogleMock(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }

    const std::string root = makeTemporaryHome();
    const std::string home = root + "/home";
    const std::string runtime = root + "/runtime";
    for (const std::string& dir : {home, home + "/.config", home + "/.local/share", home + "/.cache",
                                   home + "/.local/state", home + "/Documents", runtime}) {
        QDir().mkpath(QString::fromStdString(dir));
    }
    ::chmod(runtime.c_str(), 0700);
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + "/.config");
    setEnv("XDG_DATA_HOME", home + "/.local/share");
    setEnv("XDG_CACHE_HOME", home + "/.cache");
    setEnv("XDG_STATE_HOME", home + "/.local/state");
    setEnv("XDG_RUNTIME_DIR", runtime);
#ifndef CORVELLAN_TEST_E2E
    setEnv("QT_QPA_PLATFORM", "offscreen");
#endif
    setEnv("CORVELLAN_FETCH_PROGRAM", CORVELLAN_TEST_FETCH_PROGRAM);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvellan");
    QApplication::setOrganizationName("Corvellan");
#ifdef CORVELLAN_TEST_E2E
    seedOnboardedUser(QString::fromStdString(home));
#endif

    ::testing::InitGoogleMock(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TemporaryHomeEnvironment(root));
    return RUN_ALL_TESTS();
}

} // namespace

// The program's own way out, so a test process ends as the program does.
int main(int argc, char** argv) {
    endProcess(run(argc, argv));
}
