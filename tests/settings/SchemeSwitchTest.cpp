#include "app/settings/PrivacyStorageSettingsView.h"
#include "app/settings/SettingsWidgets.h"
#include "support/TestServices.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QImage>
#include <QPushButton>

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

} // namespace
