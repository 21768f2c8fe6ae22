/*
 * Checks when onboarding counts as done and when a transcription model counts as present. The
 * fixture tests build an OnboardingManager whose checks read plain bool fields, so a test changes
 * the outcome by flipping a field even after the manager exists, and a temporary settings file
 * shows what was stored. The model tests call the static availability check on temporary folders.
 * One of them also sets the static Qwen loader, which has to be cleared again before other tests
 * run.
 */
#include "support/TestServices.h"

#include "onboarding/OnboardingManager.h"
#include "platform/UserDefaults.h"
#include "transcription/Qwen3Recognizer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct OnboardingFixture : ::testing::Test {
    QTemporaryDir dir;
    // Built from dir's path, so it must stay declared after dir: members are initialised in order
    // of declaration.
    UserDefaults defaults{dir.filePath("defaults.conf")};
    bool microphone = true;
    bool accessibility = true;
    bool model = true;
    bool localModel = true;
    int switches = 0;

    // The checks capture this and read the fields at each call, so the manager must not outlive
    // the fixture.
    std::unique_ptr<OnboardingManager> make() {
        return std::make_unique<OnboardingManager>(
            defaults, OnboardingManager::Checks{[this] { return microphone; },
                                                [this] { return accessibility; }, [this] { return model; },
                                                [this] {
                                                    // Counts calls, not successes: a call that returns
                                                    // false adds one too.
                                                    ++switches;
                                                    return localModel;
                                                }});
    }
};

TEST_F(OnboardingFixture, AStoredCompletionCountsOnlyWhileEverythingIsThere) {
    defaults.setValue("HasCompletedOnboarding", true);
    microphone = false;
    auto manager = make();
    EXPECT_FALSE(manager->hasCompletedOnboarding());
    // The fallback is true, so a false result proves that false was really stored rather than the
    // key being absent.
    EXPECT_FALSE(defaults.boolValue("UserForcedOnboardingCompletion", true));
    EXPECT_TRUE(defaults.boolValue("HasCompletedOnboarding")); // until the next refresh
    manager->refreshOnboardingState();
    EXPECT_FALSE(defaults.boolValue("HasCompletedOnboarding", true));

    microphone = true;
    manager->refreshOnboardingState(); // a completion taken back is not restored here
    EXPECT_FALSE(manager->hasCompletedOnboarding());
}

TEST_F(OnboardingFixture, TheForcedFlagCompletesAndNeitherKeyMeansNotCompleted) {
    EXPECT_FALSE(make()->hasCompletedOnboarding());
    // A new manager is built for each expectation, so the answer comes from the stored keys and
    // not from a state an earlier one kept.
    defaults.setValue("UserForcedOnboardingCompletion", true);
    EXPECT_TRUE(make()->hasCompletedOnboarding());
    // The forced flag does not stand in for a missing permission.
    accessibility = false;
    EXPECT_FALSE(make()->hasCompletedOnboarding());
}

TEST_F(OnboardingFixture, CompletingStoresBothFlagsAndWaitsOnlyAfterSwitchingToALocalModel) {
    auto manager = make();
    bool done = false;
    localModel = false;
    manager->completeOnboarding([&] { done = true; });
    EXPECT_TRUE(done); // no local model: at once
    EXPECT_TRUE(manager->hasCompletedOnboarding());
    EXPECT_TRUE(defaults.boolValue("HasCompletedOnboarding"));
    EXPECT_TRUE(defaults.boolValue("UserForcedOnboardingCompletion"));

    localModel = true;
    done = false;
    manager->completeOnboarding([&] { done = true; });
    EXPECT_FALSE(done);
    // With a local model the callback comes later, and qWaitFor runs the event loop that it needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    // One call for each completion: the first returned false, the second true.
    EXPECT_EQ(switches, 2);
}

TEST_F(OnboardingFixture, AssigningTheSameValueStillStoresIt) {
    auto manager = make();
    // Removed after construction, so only the assignment below can put the key back. The test asks
    // for the key itself, since a stored false and a missing key can read alike.
    defaults.remove("HasCompletedOnboarding");
    manager->setHasCompletedOnboarding(false);
    EXPECT_TRUE(defaults.contains("HasCompletedOnboarding"));
}

TEST(OnboardingModels, AWholeQwenModelCountsOnlyWhereItsEngineRunsATransducerFolderAlways) {
    TestServices services{AppServices::Layer::engines};
    QTemporaryDir models;
    QTemporaryDir home;
    EXPECT_FALSE(
        OnboardingManager::isRequiredModelAvailable(services.modelSources(), models.path(), home.path()));

    ASSERT_TRUE(QDir(home.path()).mkpath("qwen3-asr-int4"));
    QFile weights(home.filePath("qwen3-asr-int4/model.safetensors"));
    ASSERT_TRUE(weights.open(QIODevice::WriteOnly));
    // The file stays empty: the check goes by its being there, not by its content.
    weights.close();
    EXPECT_FALSE(
        OnboardingManager::isRequiredModelAvailable(services.modelSources(), models.path(), home.path()))
        << "no engine here runs it";
    // This loader fails whenever it is called, yet the model counts from here on, so having a
    // loader is enough and nothing has to load.
    Qwen3Recognizer::setLoader(
        [](const QString&, const QString&, bool,
           const Qwen3Recognizer::Progress&) -> std::expected<std::shared_ptr<Qwen3Recognizer>, DomainError> {
            return std::unexpected(DomainError{});
        });
    EXPECT_TRUE(
        OnboardingManager::isRequiredModelAvailable(services.modelSources(), models.path(), home.path()));
    QFile::remove(weights.fileName());
    EXPECT_FALSE(
        OnboardingManager::isRequiredModelAvailable(services.modelSources(), models.path(), home.path()))
        << "an empty folder";
    // The loader is static and would otherwise carry over into later tests of the same process.
    Qwen3Recognizer::setLoader({});

    QTemporaryDir emptyHome;
    // The folder is created empty and still counts, unlike the Qwen folder above. A fresh home
    // makes sure that no Qwen folder can be the reason.
    ASSERT_TRUE(QDir(models.path()).mkpath("parakeet-tdt-0.6b-v3-coreml"));
    EXPECT_TRUE(OnboardingManager::isRequiredModelAvailable(services.modelSources(), models.path(),
                                                            emptyHome.path()));
}

TEST(OnboardingModels, ADownloadedWhisperFileCounts) {
    TestServices services{AppServices::Layer::engines};
    QTemporaryDir models;
    QTemporaryDir home;
    QFile file(models.filePath("ggml-base.en.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(
        OnboardingManager::isRequiredModelAvailable(services.modelSources(), models.path(), home.path()));
}

} // namespace
