#include "app/MainScreens.h"
#include "app/StylesScreen.h"
#include "app/settings/PrivacyStorageSettingsView.h"
#include "app/settings/SettingsPages.h"
#include "app/settings/SettingsWidgets.h"
#include "modes/ContextManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModesViewModel.h"
#include "platform/SharedInstance.h"
#include "settings/SettingsTab.h"
#include "support/TestServices.h"
#include "tools/ToolsView.h"
#include "tools/WordListViews.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The colour a button is filled with, read off its picture beside the text.
QString fillOf(QWidget* button) {
    const QImage picture = button->grab().toImage();
    return picture.pixelColor(6, picture.height() / 2).name();
}

QString accent(ColorScheme scheme) {
    return Theme::color(NamedColor::AppAccentColor, scheme).name();
}

// What the main window does on a switch: the content takes the new scheme, then the application palette.
void switchTo(QWidget& window, ColorScheme scheme) {
    Theme::setScheme(&window, scheme);
    Theme::applyToApplication(scheme);
    QCoreApplication::processEvents();
}

// Accent-filled buttons made in one scheme take the other's accent as soon as the user switches, both ways,
// without the page being made again.
TEST(SchemeSwitch, AccentButtonsRedrawInTheNewSchemesAccent) {
    TestServices services{AppServices::Layer::platform};
    const std::vector<std::pair<const char*, std::function<QWidget*(QWidget*)>>> buttons{
        {"filled button",
         [](QWidget* parent) {
             return SettingsWidgets::filledButton("Reset to Defaults", NamedColor::AppAccentColor, 12,
                                                  parent);
         }},
        {"permission card's Enable",
         [](QWidget* parent) {
             auto* card = new PermissionStatusCard("mic.fill", "Microphone", "Needed", parent);
             card->resize(600, 80);
             return card->enableButton();
         }},
        {"primary styled button",
         [](QWidget* parent) { return new StyledButton("Export", StyledButton::Kind::primary, parent); }},
    };
    for (const auto& [name, make] : buttons) {
        QWidget window;
        switchTo(window, ColorScheme::dark);
        QWidget* button = make(&window);
        button->resize(160, 40);
        window.show();
        EXPECT_EQ(fillOf(button), accent(ColorScheme::dark)) << name;
        switchTo(window, ColorScheme::light);
        EXPECT_EQ(fillOf(button), accent(ColorScheme::light)) << name;
        switchTo(window, ColorScheme::dark);
        EXPECT_EQ(fillOf(button), accent(ColorScheme::dark)) << name;
    }
    Theme::applyToApplication(Theme::selectedScheme());
}

// Texts drawn in the dark scheme's text colours are white on the light pages: after a switch no label of the
// settings and Tools pages keeps them.
TEST(SchemeSwitch, NoTextKeepsTheOldSchemesColourAfterASwitch) {
    TestServices services;
    std::unique_ptr<ModesViewModel> styles; // the program makes it at launch
    styles = std::make_unique<ModesViewModel>(services.modes(), services.modeContext());
    const QList<QColor> darkTexts{Theme::color(NamedColor::AppTextPrimary, ColorScheme::dark),
                                  Theme::color(NamedColor::AppTextSecondary, ColorScheme::dark)};
    SettingsPageFactories pages = SettingsPages::factories(services, {});
    std::vector<std::pair<QString, std::function<QWidget*(QWidget*)>>> screens{
        {"Assistants",
         [&services](QWidget* parent) {
             return new ToolsView(MainScreens::toolsEnvironment(services), parent);
         }},
        {"Dictionary",
         [&services](QWidget* parent) { return new DictionaryView(parent, services.dictionaryList()); }},
        {"Snippets",
         [&services](QWidget* parent) {
             return new VocabularyReplacementsView(parent, services.snippetList());
         }},
        {"Styles", [&](QWidget* parent) { return StylesScreen::make(services, *styles, parent, [] {}); }},
    };
    for (SettingsTab tab : SettingsTabs::sidebarTabs())
        screens.emplace_back(SettingsTabs::title(tab), pages.value(tab));
    for (const auto& [name, make] : screens) {
        QWidget window;
        switchTo(window, ColorScheme::dark);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(make(&window));
        window.resize(900, 700);
        window.show();
        switchTo(window, ColorScheme::light);
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().isEmpty() || !label->isVisibleTo(&window))
                continue;
            const QColor shown = label->palette().color(QPalette::WindowText);
            EXPECT_FALSE(darkTexts.contains(shown))
                << name.toStdString() << ": " << label->text().toStdString();
        }
    }
    Theme::applyToApplication(Theme::selectedScheme());
}

} // namespace
