/*
 * Tests how permission answers are cached, refreshed and requested. The tests change the fake
 * devices and the fake accessibility state behind the service's back and move the clock, so an
 * answer shows whether it came from the cache or from the system. Alerts are collected in a list,
 * which lets a refused request run to its end without a dialog.
 */
#include "CaptureFixture.h"

namespace {

// Counts the alerts instead of showing modal dialogs.
class AlertCountingPermissionService final : public PermissionService {
public:
    using PermissionService::PermissionService;
    QList<Kind> alerts;

protected:
    void showAlert(Kind kind) override { alerts.append(kind); }
};

class PermissionServiceTest : public CaptureFixture {
protected:
    AlertCountingPermissionService service{devices, accessibility, clock};
};

TEST_F(PermissionServiceTest, AnswersAreCachedForThirtySeconds) {
    EXPECT_TRUE(service.checkMicrophonePermission());
    EXPECT_TRUE(service.checkAccessibilityPermission());
    devices.devices.clear();
    accessibility.trusted = false;

    // The checks at 29 s and at 31 s lie on either side of the limit. Reading at 29 s must not
    // renew the answer, or the later checks would still say yes.
    clock.advance(29'000);
    EXPECT_TRUE(service.checkMicrophonePermission());
    EXPECT_TRUE(service.checkAccessibilityPermission());
    clock.advance(2'000);
    EXPECT_FALSE(service.checkMicrophonePermission());
    EXPECT_FALSE(service.checkAccessibilityPermission());
}

TEST_F(PermissionServiceTest, RefreshesAndAnInvalidatedCacheReadTheSystemAtOnce) {
    EXPECT_TRUE(service.checkMicrophonePermission());
    devices.devices.clear();
    EXPECT_FALSE(service.refreshMicrophonePermission());

    devices.devices.append(AudioInputDevice{"mic", "Microphone"});
    service.invalidateCache();
    EXPECT_TRUE(service.checkMicrophonePermission());
}

TEST_F(PermissionServiceTest, RequestsWithoutThePermissionEndInTheirAlert) {
    devices.devices.clear();
    std::optional<bool> microphone;
    service.requestMicrophonePermission([&](bool granted) { microphone = granted; });
    EXPECT_EQ(microphone, std::optional(false));

    accessibility.trusted = false;
    std::optional<bool> keys;
    service.requestAccessibilityPermission([&](bool granted) { keys = granted; });
    // This tests that the optional is still empty, not that it holds false. The microphone request
    // answered before it returned, but this one answers only once the clock has moved on by 1000
    // ms.
    EXPECT_FALSE(keys) << "the user gets a moment in the settings first";
    clock.advance(1000);
    EXPECT_EQ(keys, std::optional(false));
    EXPECT_EQ(service.alerts,
              (QList{PermissionService::Kind::microphone, PermissionService::Kind::accessibility}));
}

TEST_F(PermissionServiceTest, ARequestThatIsAlreadyGrantedShowsNothing) {
    std::optional<bool> keys;
    service.requestAccessibilityPermission([&](bool granted) { keys = granted; });
    EXPECT_EQ(keys, std::optional(true));
    std::optional<bool> microphone;
    service.requestMicrophonePermission([&](bool granted) { microphone = granted; });
    EXPECT_EQ(microphone, std::optional(true));
    EXPECT_TRUE(service.alerts.isEmpty());
}

} // namespace
