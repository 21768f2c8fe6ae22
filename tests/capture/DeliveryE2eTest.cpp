// Text delivery and selection capture against another process's real text field.
#include "app/AppServices.h"
#include "capture/ClipboardService.h"
#include "capture/TranscriptionService.h"
#include "platform/Clock.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "support/DesktopHelpers.h"
#include "support/TextTarget.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// One dictation's delivery into the target, to the end of the restore of the clipboard saved before it.
void deliverAndRestore(const AppServices& services, TextTarget& target) {
    SettingsManager settings;
    ClipboardService service(settings, {services.pasteboard(), services.keys(), services.frontmost(),
                                        services.accessibility(), services.defaults(), Clock::system(),
                                        services.notifications()});
    service.preserveGlobalClipboard();
    // Another client's clipboard is read on a thread of its own; a dictation delivers long after.
    bool read = false;
    ClipboardService::afterClipboardRead(services.pasteboard(), [&read] { read = true; });
    ASSERT_TRUE(QTest::qWaitFor([&read] { return read; }, 5000));
    service.copyToClipboard("dictated text", true);
    QTest::qWait(200);
    std::optional<std::expected<void, QString>> result;
    service.pasteAtCursor(false, [&](std::expected<void, QString> r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    ASSERT_TRUE(result->has_value()) << result->error().toStdString();
    // The other process has read the clipboard before the user's own goes back.
    EXPECT_TRUE(target.waitForText("dictated text ")) << target.text().toStdString();
    service.scheduleClipboardRestore(0.01);
    ASSERT_TRUE(QTest::qWaitFor([] { return !ClipboardService::isGlobalRestoreScheduled; }, 5000));
}

} // namespace

TEST(Delivery, TextIsPastedIntoAnotherProcessAndTheOldClipboardComesBack) {
    AppServices services{AppServices::Layer::platform};
    TextTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus());
    services.pasteboard().setText("previous clipboard");
    deliverAndRestore(services, target);
    ASSERT_FALSE(HasFatalFailure());
    // The other process now pastes the user's own text again.
    ASSERT_TRUE(runProgram("xdotool", {"key", "--clearmodifiers", "ctrl+v"}).succeeded());
    EXPECT_TRUE(target.waitForText("dictated text previous clipboard")) << target.text().toStdString();
}

// Another program's image, the clipboard's only content, is put back with its bytes unchanged.
TEST(Delivery, AnImageAloneOnTheClipboardComesBackByteForByteAfterThePaste) {
    AppServices services{AppServices::Layer::platform};
    TextTarget target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.focus());
    constexpr char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\x00 binary";
    const QByteArray image(png, sizeof png - 1);
    // xclip stays to serve the image; with its output nowhere the shell returns at once.
    ASSERT_TRUE(runProgram("sh", {"-c", "xclip -selection clipboard -t image/png -i >/dev/null 2>&1"},
                           std::chrono::seconds(10), image)
                    .succeeded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.pasteboard().contents().has_value(); }, 5000));
    ASSERT_FALSE(services.pasteboard().text());
    deliverAndRestore(services, target);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(runProgram("xclip", {"-o", "-selection", "clipboard", "-t", "image/png"}).output, image);
    EXPECT_FALSE(runProgram("xclip", {"-o", "-selection", "clipboard", "-t", "TARGETS"})
                     .output.contains("UTF8_STRING"))
        << "the dictated text is gone";
}

TEST(Delivery, TextSelectedInAnotherProcessIsCaptured) {
    AppServices services{AppServices::Layer::platform};
    TextTarget target;
    ASSERT_TRUE(target.start("the selected words"));
    ASSERT_TRUE(target.focus());
    services.pasteboard().setText("before");
    TranscriptionService service{{services.accessibility(), services.pasteboard(), services.keys(),
                                  services.frontmost(), Clock::system()}};

    bool done = false;
    service.getSelectedText([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));

    EXPECT_TRUE(service.successfullyCapturedSelectedText());
    EXPECT_EQ(service.capturedSelectedTextForCopy(), std::optional<QString>("the selected words"));
    EXPECT_EQ(service.originalClipboardBeforeAIEdit(), std::optional<QString>("before"));
    EXPECT_EQ(target.text(), "the selected words") << "capturing must not change the other application";
}
