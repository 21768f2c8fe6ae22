#include "ui/ThemeStyle.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

QColor over(const QColor& top, const QColor& bottom) {
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

QColor faded(QColor color, float factor) {
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

::testing::AssertionResult near(const QColor& painted, const QColor& expected) {
    const int tolerance = 3;
    if (std::abs(painted.red() - expected.red()) <= tolerance &&
        std::abs(painted.green() - expected.green()) <= tolerance &&
        std::abs(painted.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "painted " << painted.name().toStdString() << ", expected " << expected.name().toStdString();
}

void useScheme(ColorScheme scheme) {
    UserDefaults::shared().setValue(QString::fromLatin1(Theme::selectedThemeKey),
                                    scheme == ColorScheme::dark);
    Theme::applyToApplication(scheme);
}

struct ThemedControls : ::testing::Test {
    TestServices services{AppServices::Layer::platform};
    void TearDown() override { useScheme(ColorScheme::dark); }
};

// The standard field, combo box and scroll bar take the theme's forms, in the colours of the scheme shown,
// also after a live switch: the field and the combo as the rounded input box with its border, the scroll
// bar as a thumb only, without arrow buttons or a painted track.
TEST_F(ThemedControls, FieldsCombosAndScrollBarsAreDrawnInTheSchemeAfterASwitch) {
    useScheme(ColorScheme::dark);
    QWidget window;
    window.setAutoFillBackground(true);
    window.resize(300, 260);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 200, 30);
    auto* combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("Item"));
    combo->setGeometry(10, 60, 200, 30);
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    bar->setRange(0, 100);
    bar->setPageStep(100); // the thumb is half the bar
    bar->setGeometry(250, 10, ThemeStyle::scrollBarExtent, 200);
    window.show();

    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        useScheme(scheme); // the second pass switches with the controls on screen
        const QImage image = window.grab().toImage();
        const QColor ground = image.pixelColor(290, 250);
        const QColor fill = Theme::color(NamedColor::AppFormBackground, scheme);
        const QColor border = Theme::color(NamedColor::AppThemeBorder, scheme);
        // The border line lies over the anti-aliased edge of the fill, which covers half of that pixel.
        const QColor edge = over(border, over(faded(fill, 0.5f), ground));

        EXPECT_TRUE(near(image.pixelColor(110, 25), over(fill, ground))) << "field";
        EXPECT_TRUE(near(image.pixelColor(110, 10), edge)) << "field border";
        EXPECT_TRUE(near(image.pixelColor(14, 75), over(fill, ground))) << "combo";
        EXPECT_TRUE(near(image.pixelColor(110, 60), edge)) << "combo border";
        const QColor thumb = over(ThemeStyle::thumbColor(bar, false), ground);
        EXPECT_TRUE(near(image.pixelColor(255, 14), thumb)) << "thumb at the very top: no arrow above it";
        EXPECT_TRUE(near(image.pixelColor(255, 100), thumb)) << "thumb";
        EXPECT_TRUE(near(image.pixelColor(255, 200), ground)) << "track";
    }
}

} // namespace
