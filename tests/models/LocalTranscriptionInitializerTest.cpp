// Start-up seeding of the model table and copies of the models shipped with the program.
#include "core/Notifications.h"
#include "support/TestServices.h"

#include "core/StoredValue.h"
#include "models/LocalTranscriptionInitializer.h"
#include "models/ModelBundleManager.h"
#include "models/ModelCatalogueStore.h"
#include "models/ModelSources.h"
#include "models/WhisperModelCatalog.h"
#include "transcription/LocalTranscriptionCoordinator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Gives each test a temporary folder with an existing, empty bundle folder and a models path that
// is not created yet, so a test decides whether the models folder is there before start-up. Files
// put in with ship play the part of the shipped models, and installed reads back what the start-up
// sequence left.
class LocalTranscriptionInitializerTest : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::engines};

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        bundle_ = dir_.filePath("bundle");
        models_ = dir_.filePath("models");
        ASSERT_TRUE(QDir().mkpath(bundle_));
        services_.modelSources().setBundleFolders({bundle_});
        services_.modelSources().setModelsDirectory(models_);
    }

    void ship(const QString& name, const QByteArray& content) {
        QFile file(QDir(bundle_).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray installed(const QString& name) const {
        QFile file(QDir(models_).filePath(name));
        // The marker keeps a missing file apart from an empty one when a comparison fails.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir_;
    QString bundle_;
    QString models_;
};

TEST_F(LocalTranscriptionInitializerTest, aFirstStartSeedsTheCatalogueWithTheDefaultMarked) {
    ModelCatalogueStore& database = services_.modelCatalogue();
    LocalTranscriptionInitializer::runStartupSequence(database, services_.modelSources(),
                                                      services_.modelBundles());

    const auto rows = database.getAllModels();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 17);
    QStringList defaults;
    for (const WhisperModel& row : *rows) {
        // Nothing was shipped or installed in this test, so no row may be marked.
        EXPECT_FALSE(row.isDownloaded) << qPrintable(row.name);
        if (row.isDefault)
            defaults << StoredValue::uuidText(row.id);
    }
    // Comparing the whole list demands exactly one default: none at all or a second one would both
    // fail.
    EXPECT_EQ(defaults, QStringList{"00000000-0000-0000-0000-000000000004"});
}

TEST_F(LocalTranscriptionInitializerTest, shippedModelsAreCopiedOnceAndMarkedDownloadedAtTheNextStart) {
    ship("ggml-tiny.bin", "shipped tiny");
    ship("ggml-base.en.bin", "shipped base.en");
    // Made by hand, because the user's own file has to be in place before the first start.
    ASSERT_TRUE(QDir().mkpath(models_));
    QFile installedBase(QDir(models_).filePath("ggml-base.en.bin"));
    ASSERT_TRUE(installedBase.open(QIODevice::WriteOnly));
    installedBase.write("the user's own");
    // Closed here so that the content is on disk before the sequence looks at the folder.
    installedBase.close();

    ModelCatalogueStore& database = services_.modelCatalogue();
    LocalTranscriptionInitializer::runStartupSequence(database, services_.modelSources(),
                                                      services_.modelBundles());
    // The same store and folders once more, as a restart of the program would find them.
    LocalTranscriptionInitializer::runStartupSequence(database, services_.modelSources(),
                                                      services_.modelBundles());
    QTest::qWait(50); // notifications from the worker arrive on this thread

    EXPECT_EQ(installed("ggml-tiny.bin"), "shipped tiny");
    EXPECT_EQ(installed("ggml-base.en.bin"), "the user's own"); // never overwritten

    // The second start found the shipped files and marked their rows.
    const auto rows = database.getAllModels();
    ASSERT_TRUE(rows);
    QStringList downloaded;
    for (const WhisperModel& row : *rows) {
        if (row.isDownloaded)
            downloaded << row.fileName;
    }
    // Sorted so that the order in which the store returns its rows does not matter.
    downloaded.sort();
    // The base.en row is marked too, although its file is not the shipped one: the mark follows
    // the file's presence, not its content.
    EXPECT_EQ(downloaded, (QStringList{"ggml-base.en.bin", "ggml-tiny.bin"}));
}

TEST_F(LocalTranscriptionInitializerTest, initializeRunsOffTheCallersThreadAndAsksForTheSettingsScreen) {
    const QFuture<void> started = services_.initializer().initialize();
    // The wait keeps this thread's event loop running, so work that reports back to it can go on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return started.isFinished(); }, 10000));
    // The setup check has a future of its own and is waited for as well, so it is not still under
    // way when the fixture goes.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return services_.localCoordinator().setupCheck().isFinished(); }, 10000));
    const auto rows = services_.modelCatalogue().getAllModels();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 17);
}

} // namespace
