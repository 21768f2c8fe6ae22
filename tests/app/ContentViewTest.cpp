/*
 * Tests the content view and its sidebar: which tabs can be chosen, how clicks, notifications and
 * the theme button change what is shown, and how rows are coloured. The fixture gives a
 * ContentView plain labels as screens for three tabs, so a screen is recognised by its label's
 * text. Navigation is posted through the shared notification centre, as the rest of the program
 * would do it. The last tests need no ContentView: they drive a single SidebarRow with events, or
 * count the coloured pixels of a row in a Sidebar.
 */
#include "app/ContentView.h"
#include "ShellDoubles.h"
#include "app/Sidebar.h"
#include "app/SidebarRow.h"
#include "core/Notifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct ContentFixture : ::testing::Test {
    // Declared first so that it is made before the view and destroyed after it: the shared
    // defaults and notification centre exist only while it holds them.
    TestServices services_{AppServices::Layer::platform};
    FakeCoordinator coordinator;
    // Screens for some tabs only; the others are not built.
    ContentView view{
        coordinator,
        ScreenFactories{
            {SidebarTab::activity, [](QWidget* p) { return new QLabel("activity", p); }},
            {SidebarTab::localTranscription, [](QWidget* p) { return new QLabel("settings", p); }},
            {SidebarTab::help, [](QWidget* p) { return new QLabel("hub", p); }},
        }};
    int refreshes = 0;
    QObject receiver;

    void SetUp() override {
        NotificationCenter::shared().addObserver(Notifications::refreshHelpView, &receiver,
                                                 [this](const Notification&) { ++refreshes; });
    }

    // Empty when the current screen is not a label or there is none, since qobject_cast gives null
    // for both.
    QString screenText() const {
        auto* label = qobject_cast<QLabel*>(view.currentScreen());
        return label ? label->text() : QString();
    }

    static void navigate(QObject* object) {
        NotificationCenter::shared().post(Notifications::navigateToTab, object);
    }
};

TEST_F(ContentFixture, AllEightTabsAreListedInOrderAndOnlyThoseWithAScreenCanBeChosen) {
    QStringList titles;
    for (SidebarTab tab : SidebarTabs::allCases()) {
        titles << view.sidebar()->row(tab)->text();
        // Given the fixture's factories, this expects three enabled rows and five disabled ones.
        EXPECT_EQ(view.sidebar()->row(tab)->isEnabled(), view.hasScreen(tab)) << titles.last().toStdString();
    }
    EXPECT_EQ(titles,
              QStringList({"Activity", "Notes", "Tasks", "Tools", "Import", "History", "Settings", "Hub"}));
    EXPECT_EQ(view.selectedTab(), SidebarTab::activity);
    EXPECT_EQ(screenText(), "activity");
}

TEST_F(ContentFixture, ClickingARowShowsItsScreenAndADisabledRowDoesNothing) {
    view.show();
    QTest::mouseClick(view.sidebar()->row(SidebarTab::localTranscription), Qt::LeftButton);
    EXPECT_EQ(view.selectedTab(), SidebarTab::localTranscription);
    EXPECT_EQ(screenText(), "settings");
    EXPECT_TRUE(view.sidebar()->row(SidebarTab::localTranscription)->isSelected());
    EXPECT_FALSE(view.sidebar()->row(SidebarTab::activity)->isSelected());

    // This tab has no factory, so its row is disabled and the click must leave the earlier choice
    // in place.
    QTest::mouseClick(view.sidebar()->row(SidebarTab::tasks), Qt::LeftButton);
    EXPECT_EQ(view.selectedTab(), SidebarTab::localTranscription);
}

TEST_F(ContentFixture, NavigateToTabWorksOnceTheContentIsOnScreenAndIgnoresAnyOtherObject) {
    navigate(SidebarTabs::object(SidebarTab::localTranscription));
    EXPECT_EQ(view.selectedTab(), SidebarTab::activity); // not on screen yet

    view.show();
    navigate(SidebarTabs::object(SidebarTab::localTranscription));
    EXPECT_EQ(view.selectedTab(), SidebarTab::localTranscription);
    EXPECT_EQ(screenText(), "settings");

    QObject stranger;
    // A familiar name on a foreign object must not be enough to select a tab; the objects that
    // count come from SidebarTabs::object().
    stranger.setObjectName("settings");
    navigate(&stranger);
    navigate(nullptr);
    navigate(SidebarTabs::object(SidebarTab::notesV4)); // no screen yet
    EXPECT_EQ(view.selectedTab(), SidebarTab::localTranscription);

    // Goes to a tab other than the current one, so that the check can tell a navigation that
    // worked from one that was ignored.
    SidebarTabs::navigate(SidebarTab::activity);
    EXPECT_EQ(view.selectedTab(), SidebarTab::activity);
}

TEST_F(ContentFixture, ClickingHubAlwaysAsksTheHelpScreenToReloadNavigatingThereDoesNot) {
    view.show();
    navigate(SidebarTabs::object(SidebarTab::help));
    EXPECT_EQ(view.selectedTab(), SidebarTab::help);
    EXPECT_EQ(refreshes, 0);
    // The tab is already open at both clicks, yet each must count: the reload depends on the click
    // and not on a change of tab.
    QTest::mouseClick(view.sidebar()->row(SidebarTab::help), Qt::LeftButton);
    QTest::mouseClick(view.sidebar()->row(SidebarTab::help), Qt::LeftButton);
    EXPECT_EQ(refreshes, 2);
}

TEST_F(ContentFixture, TheThemeButtonNamesTheThemeAndStoresTheOtherOneWhenClicked) {
    view.show();
    // Joins the text of all labels inside the button, so the check does not depend on how the
    // caption is split among them.
    const auto buttonText = [this] {
        QStringList texts;
        for (QLabel* label : view.sidebar()->themeButton()->findChildren<QLabel*>())
            texts << label->text();
        return texts.join("");
    };
    EXPECT_EQ(view.colorScheme(), ColorScheme::dark);
    EXPECT_EQ(buttonText(), "Dark Theme");
    QTest::mouseClick(view.sidebar()->themeButton(), Qt::LeftButton);
    // The fallback passed here is true, so false can only come from a value the click has stored.
    EXPECT_FALSE(UserDefaults::shared().boolValue("selectedTheme", true));
    EXPECT_EQ(Theme::schemeOf(view.sidebar()), ColorScheme::light);
    EXPECT_EQ(buttonText(), "Light Theme");
}

// The selected row is in the accent as text takes it: the fill accent reads 2.7:1 on the dark row.
TEST_F(ContentFixture, TheSelectedRowIsAccentAndUnselectedRowsFollowTheScheme) {
    EXPECT_EQ(SidebarRow::foreground(true, ColorScheme::dark),
              Theme::color(NamedColor::AppAccentText, ColorScheme::dark));
    EXPECT_EQ(SidebarRow::foreground(false, ColorScheme::dark), QColor::fromRgbF(1, 1, 1, 0.8f));
    EXPECT_EQ(SidebarRow::foreground(false, ColorScheme::light), QColor::fromRgbF(0, 0, 0, 0.6f));
}

TEST(SidebarRowHover, TheHighlightFadesInAndOutAndASelectedRowHasNone) {
    SidebarRow row(SidebarTab::history);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);

    // The events are sent straight to the row, so it need not be shown and the real pointer's
    // position does not matter.
    QCoreApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isHovering());
    EXPECT_LT(row.hoverLevel(), 1.0); // fades, does not jump
    // The fade has to end at exactly 1.0. The 2000 ms are only an upper limit, as the wait ends
    // once the level is reached.
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.hoverLevel() == 1.0; }, 2000));
    QCoreApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isHovering());
    // Nothing has run the event loop since the leave event, so the fade out can only have begun.
    EXPECT_GT(row.hoverLevel(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.hoverLevel() == 0.0; }, 2000));

    QCoreApplication::sendEvent(&row, &enter);
    row.setSelected(true); // selected under the pointer: the highlight goes at once
    EXPECT_EQ(row.hoverLevel(), 0.0);
    // Leaves and enters again while the row is selected, to show that a new enter event starts no
    // highlight either.
    QCoreApplication::sendEvent(&row, &leave);
    QCoreApplication::sendEvent(&row, &enter);
    // Twice the fade time gives a highlight that was started by mistake the time to show up.
    QTest::qWait(SidebarRow::hoverFadeMs * 2);
    EXPECT_FALSE(row.isHovering());
    EXPECT_EQ(row.hoverLevel(), 0.0);
}

// How much of a row is drawn in the accent's blue: its fill and its text while it shows as the open tab.
int accentPixels(SidebarRow& row) {
    // grab() renders the row without a window on screen. The image is in device pixels, so the
    // count grows with the display's scale; the tests therefore compare it with a low bound or
    // with zero.
    const QImage image = row.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 when blue leads red by more than 40 and green by more than 20. White, black
            // and greys have equal channels and never count; (40, 110, 240) counts, while (100,
            // 110, 120) does not, as 120 is below 140.
            count += c.blue() > c.red() + 40 && c.blue() > c.green() + 20;
        }
    return count;
}

// A chosen tab whose screen is not built (its row disabled) is greyed out like any disabled row, never
// accent text on an accent fill.
TEST(SidebarRows, AChosenRowWithoutAScreenIsDrawnDisabledNotSelected) {
    TestServices services{AppServices::Layer::platform};
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        Sidebar sidebar;
        Theme::setScheme(&sidebar, scheme);
        // The sidebar is never shown, so it gets its size here for the row to have an area to
        // draw.
        sidebar.resize(175, 600);
        sidebar.setSelectedTab(SidebarTab::activity);
        SidebarRow& row = *sidebar.row(SidebarTab::activity);
        ASSERT_TRUE(row.isSelected());
        // Shows that the count does detect the accent; without this the zero below would prove
        // nothing.
        EXPECT_GT(accentPixels(row), 50) << "the open tab shows in the accent, scheme " << int(scheme);
        // Only the enabled state changes between the two counts, so the drop to zero must come
        // from it.
        sidebar.setTabEnabled(SidebarTab::activity, false);
        EXPECT_EQ(accentPixels(row), 0) << int(scheme);
    }
}

} // namespace
