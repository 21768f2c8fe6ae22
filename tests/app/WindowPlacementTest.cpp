/*
 * Checks the pure geometry behind window and popover placement: whether a saved frame is still
 * visible enough, where it moves if not, how it is centred and stored, and where the tray popover
 * opens. Screens are passed in as plain rectangles with the index of the main one, so no display
 * is needed. The expected rectangles are worked out by hand from those sizes.
 */
#include "app/WindowPlacement.h"
#include "app/PopoverPlacement.h"

#include <gtest/gtest.h>

using namespace WindowPlacement;

namespace {

const Screens oneScreen{{QRect(0, 0, 1920, 1080)}, 0};
const Screens twoScreens{{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, 0};

struct VisibilityCase {
    const char* name;
    QRect frame;
    Screens screens;
    bool visible;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const VisibilityCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(FrameVisibility, NeedsThreeQuartersOnOneScreen) {
    EXPECT_EQ(isFrameVisible(GetParam().frame, GetParam().screens), GetParam().visible);
}

// The frame is 1020 wide, so three quarters is 765 columns: 765 on the screen passes and 764
// fails. The zero-area frame needs its own answer, since a plain "covered >= 75 % of area" would
// hold at 0 >= 0. The last argument turns each name into part of the test's name, so names must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameVisibility,
    ::testing::Values(VisibilityCase{"inside", QRect(100, 100, 1020, 640), oneScreen, true},
                      VisibilityCase{"exactly75percent", QRect(1920 - 765, 0, 1020, 640), oneScreen, true},
                      VisibilityCase{"below75percent", QRect(1920 - 764, 0, 1020, 640), oneScreen, false},
                      // Half on each of two screens is on neither enough.
                      VisibilityCase{"splitAcrossScreens", QRect(1920 - 510, 0, 1020, 640), twoScreens,
                                     false},
                      VisibilityCase{"onSecondScreen", QRect(2000, 100, 1020, 640), twoScreens, true},
                      VisibilityCase{"disconnectedDisplay", QRect(4000, 100, 1020, 640), twoScreens, false},
                      VisibilityCase{"zeroArea", QRect(100, 100, 0, 0), oneScreen, false},
                      VisibilityCase{"noScreens", QRect(100, 100, 1020, 640), Screens{}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, AFramePastTheRightEdgeKeepsItsSizeAndMovesLeft) {
    // 80 % on the screen, running past its right edge.
    const QRect frame(1920 - 816, 200, 1020, 640);
    ASSERT_TRUE(isFrameVisible(frame, oneScreen));
    // The right edge is brought back to 1920, so x = 1920 - 1020 = 900; y already fits and stays
    // 200.
    EXPECT_EQ(adjustFrameToVisibleScreen(frame, oneScreen), QRect(900, 200, 1020, 640));
}

TEST(WindowPlacement, AScreenNarrowerThanTheFrameShrinksItToTheScreenLessForty) {
    const Screens small{{QRect(0, 0, 1000, 600)}, 0};
    // 1000 - 40 = 960 and 600 - 40 = 560; the negative origin is then pulled to the screen's
    // corner.
    EXPECT_EQ(adjustFrameToVisibleScreen(QRect(-10, -10, 1020, 640), small), QRect(0, 0, 960, 560));
}

TEST(WindowPlacement, AFrameMovesIntoTheScreenItOverlapsMostElseTheMainScreen) {
    // Mostly on the second screen, sticking out below it.
    EXPECT_EQ(adjustFrameToVisibleScreen(QRect(2000, 600, 1020, 640), twoScreens),
              QRect(2000, 384, 1020, 640));
    // On no screen at all: into the main screen.
    const Screens mainSecond{{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, 1};
    // The main screen ends at x = 3200 and y = 1024, so the nearest fitting corner is 3200 - 1020
    // = 2180 and 1024 - 640 = 384.
    EXPECT_EQ(adjustFrameToVisibleScreen(QRect(9000, 9000, 1020, 640), mainSecond),
              QRect(2180, 384, 1020, 640));
}

TEST(WindowPlacement, CentresOnTheMainScreensAvailableArea) {
    const Screens screens{{QRect(0, 0, 1920, 1080), QRect(1920, 30, 1280, 994)}, 1};
    // x = 1920 + (1280 - 1020) / 2 = 2050 and y = 30 + (994 - 640) / 2 = 207. With no screens, the
    // frame is centred on the origin instead.
    EXPECT_EQ(centeredFrame(QSize(1020, 640), screens), QRect(2050, 207, 1020, 640));
    EXPECT_EQ(centeredFrame(QSize(1020, 640), Screens{}), QRect(-510, -320, 1020, 640));
}

TEST(WindowPlacement, StoredFramesReadBackAndUnreadableTextIsNoFrame) {
    const QRect frame(-40, 25, 1020, 640);
    EXPECT_EQ(frameFromString(frameToString(frame)), frame);
    EXPECT_EQ(pointToString(QPoint(3, -4)), QStringLiteral("{3, -4}"));
    for (const char* bad : {"", "garbage", "{{1, 2}, {3}}", "{{1e300, 2}, {3, 4}}"})
        EXPECT_TRUE(frameFromString(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(PopoverPlacement, OpensUnderATopTrayIconAndAboveABottomOneInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(340, 520);
    // QRect::center() rounds (1000 + 1023) / 2 down to 1011, and half the popover's width less
    // gives 841. The popover keeps 4 pixels from the icon: 24 + 4 = 28 here, 1056 - 4 - 520 = 532
    // for the bottom icon.
    EXPECT_EQ(PopoverPlacement::frame(QRect(1000, 0, 24, 24), {}, size, screen), QRect(841, 28, 340, 520));
    EXPECT_EQ(PopoverPlacement::frame(QRect(1000, 1056, 24, 24), {}, size, screen),
              QRect(841, 532, 340, 520));
    // An icon in the corner keeps the popover on the screen.
    EXPECT_EQ(PopoverPlacement::frame(QRect(1900, 0, 20, 20), {}, size, screen).right(), 1919);
}

TEST(PopoverPlacement, WithoutAnIconGeometryThePointerStandsIn) {
    const QRect frame =
        PopoverPlacement::frame(QRect(), QPoint(500, 1070), QSize(340, 520), QRect(0, 0, 1920, 1080));
    // Same rule with the pointer as anchor: 500 - 170 = 330, and 1070 - 4 - 520 = 546.
    EXPECT_EQ(frame, QRect(330, 546, 340, 520));
}

} // namespace
