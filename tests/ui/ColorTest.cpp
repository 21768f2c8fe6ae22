/*
 * Checks how colour text is parsed, which colour each tabled name gives in the dark and the light
 * scheme, and which material and fill a background style has. The first two run from tables: one
 * test body is repeated for each row, and the row prints or names itself, so a failure says which
 * text or colour broke. The other tests call Theme and ThemedBackground directly. Only the test
 * that looks up a widget's scheme needs TestServices, because without a scheme on the window the
 * stored theme decides.
 */
#include "ui/Color.h"
#include "support/TestServices.h"
#include "ui/Theme.h"
#include "ui/ThemedBackground.h"

#include <gtest/gtest.h>

namespace {

struct HexCase {
    const char* text;
    QColor expected;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the same namespace
// as HexCase; without it a failing row would be printed as raw bytes.
void PrintTo(const HexCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class HexColor : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexColor, ReadsLikeTheSettingsAndPalettesExpect) {
    const QColor color = Color::fromHex(QString::fromUtf8(GetParam().text));
    // The packed value includes alpha, so 80FF0000 must give alpha 0x80 = 128, and eight
    // unreadable digits (alpha 0) differ from six (alpha 255).
    EXPECT_EQ(color.rgba(), GetParam().expected.rgba()) << color.name(QColor::HexArgb).toStdString();
}

// The number of characters picks the format: three, six or eight digits, the eight starting with
// alpha; another count, as in 12345, gives opaque black. In FF#FFF six characters select the
// six-digit form, but only FF is read, so the value 0x0000FF is blue. The accented F counts as one
// character, which makes three; reading stops at the accent, and 0x00F widens to blue 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexColor,
    ::testing::Values(HexCase{"FFF", QColor(255, 255, 255)}, HexCase{"#FFF", QColor(255, 255, 255)},
                      HexCase{"19191B", QColor(0x19, 0x19, 0x1B)},
                      HexCase{"80FF0000", QColor(255, 0, 0, 128)}, HexCase{"FF0000", QColor(255, 0, 0)},
                      HexCase{"12345", QColor(0, 0, 0)}, HexCase{"", QColor(0, 0, 0)},
                      HexCase{"  #66CDAA  ", QColor(0x66, 0xCD, 0xAA)},
                      // The scanner stops at the inner number sign.
                      HexCase{"FF#FFF", QColor(0, 0, 0xFF)}, HexCase{"GGGGGG", QColor(0, 0, 0)},
                      HexCase{"GGGGGGGG", QColor(0, 0, 0, 0)},
                      // Characters are counted as the user sees them.
                      HexCase{"F\u0301F0", QColor(0, 0, 0xFF)}));

struct NamedCase {
    NamedColor color;
    QColor dark;
    QColor light;
};

void PrintTo(const NamedCase& c, std::ostream* os) {
    *os << Theme::name(c.color).toStdString();
}

QColor rgb(int r, int g, int b, double alpha = 1.0) {
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

class NamedColors : public ::testing::TestWithParam<NamedCase> {};

TEST_P(NamedColors, ResolveByTheSchemeTheyAreDrawnIn) {
    // Red, green and blue must match exactly, alpha only within 0.005, since QColor rounds a
    // fraction when it stores it. The margin still tells 0.58 from 0.6.
    const auto near = [](const QColor& a, const QColor& b) {
        return a.red() == b.red() && a.green() == b.green() && a.blue() == b.blue() &&
               std::abs(a.alphaF() - b.alphaF()) < 0.005;
    };
    EXPECT_TRUE(near(Theme::color(GetParam().color, ColorScheme::dark), GetParam().dark));
    EXPECT_TRUE(near(Theme::color(GetParam().color, ColorScheme::light), GetParam().light));
}

// The last argument names each case after its colour, so Theme::name must give a different,
// identifier-like name for each row; gtest refuses duplicates and other characters.
INSTANTIATE_TEST_SUITE_P(
    Names, NamedColors,
    ::testing::Values(
        NamedCase{NamedColor::AppTextPrimary, rgb(255, 255, 255, 0.8), rgb(0, 0, 0, 0.6)},
        // Black at 0.5 reads 4.0:1 on the light cards: the secondary text is the nearest that reads.
        NamedCase{NamedColor::AppTextSecondary, rgb(255, 255, 255, 0.6), rgb(0, 0, 0, 0.58)},
        NamedCase{NamedColor::AppAccentColor, rgb(0x05, 0x5E, 0xD2), rgb(0x64, 0x55, 0x99)},
        NamedCase{NamedColor::AppAccentText, rgb(0x5C, 0x9D, 0xF0), rgb(0x64, 0x55, 0x99)},
        NamedCase{NamedColor::AppWarningText, rgb(0xFF, 0x95, 0x00), rgb(0xA3, 0x52, 0x00)},
        NamedCase{NamedColor::AppSuccessText, rgb(0x34, 0xC7, 0x59), rgb(0x1A, 0x6B, 0x2E)},
        NamedCase{NamedColor::AppDangerText, rgb(0xFF, 0x3B, 0x30), rgb(0xD7, 0x00, 0x15)},
        NamedCase{NamedColor::AppCardBackground, rgb(0x13, 0x13, 0x14, 0.99), rgb(255, 255, 255, 0.99)},
        NamedCase{NamedColor::AppCardBorder, rgb(255, 255, 255, 0.6), rgb(0xDB, 0xDB, 0xDB, 0.8)},
        NamedCase{NamedColor::AppTabBackground, rgb(0x2D, 0x2E, 0x33, 0.1), rgb(0, 0, 0, 0.03)},
        NamedCase{NamedColor::AppGroupBackground, rgb(0x1E, 0x1E, 0x20, 0.4), rgb(0xF5, 0xF5, 0xF5, 0.4)},
        NamedCase{NamedColor::AppThemeBorder, rgb(255, 255, 255, 0.1), rgb(0, 0, 0, 0.15)},
        NamedCase{NamedColor::AppFormBackground, rgb(0x12, 0x12, 0x13, 0.25), rgb(255, 255, 255)}),
    [](const auto& info) { return Theme::name(info.param.color).toStdString(); });

TEST(Theme, RowHighlightsAndFontWeights) {
    EXPECT_EQ(Theme::rowHighlightColor(true, ColorScheme::dark), QColor(0x2D, 0x2E, 0x33));
    EXPECT_EQ(Theme::rowHighlightColor(true, ColorScheme::light), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(Theme::rowHighlightColor(false, ColorScheme::dark), QColor(0x1E, 0x1E, 0x20));
    EXPECT_EQ(Theme::rowHighlightColor(false, ColorScheme::light), QColor(0xEF, 0xEF, 0xEF));
    EXPECT_EQ(Theme::qtFontWeight(FontWeight::semibold), QFont::DemiBold);
    EXPECT_EQ(Theme::qtFontWeight(FontWeight::black), QFont::Black);
    // A bare number is accepted too, and 0.1 has to come out as the regular weight.
    EXPECT_EQ(Theme::qtFontWeight(0.1), QFont::Normal);
}

TEST(Theme, TheWindowForcesItsSchemeOnEverythingInsideElseTheStoredThemeApplies) {
    TestServices services{AppServices::Layer::platform};
    QWidget window;
    // Two levels below the window, so the lookup must climb past the direct parent to find the
    // scheme.
    QWidget* inner = new QWidget(new QWidget(&window));
    EXPECT_EQ(Theme::schemeOf(inner), ColorScheme::dark); // "selectedTheme" absent: dark
    Theme::setScheme(&window, ColorScheme::light);
    EXPECT_EQ(Theme::schemeOf(inner), ColorScheme::light);
    // This overload takes a widget instead of a scheme and must resolve it the same way: the light
    // accent, not the dark 055ED2.
    EXPECT_EQ(Theme::color(NamedColor::AppAccentColor, inner), QColor(0x64, 0x55, 0x99));
}

TEST(ThemedBackground, SurfacesHaveTheirMaterialAndColourByScheme) {
    using Material = ContentVisualEffectView::Material;
    // An empty material means that only the colour is painted.
    EXPECT_EQ(ThemedBackground::layers(BackgroundStyle::solidSurface, ColorScheme::light),
              (BackgroundLayers{std::nullopt, QColor(255, 255, 255)}));
    EXPECT_EQ(ThemedBackground::layers(BackgroundStyle::sidebar, ColorScheme::dark).material, std::nullopt);
    EXPECT_EQ(ThemedBackground::layers(BackgroundStyle::sidebar, ColorScheme::light),
              (BackgroundLayers{Material::sidebar, QColor(0xFA, 0xFA, 0xFA)}));
    const BackgroundLayers translucent =
        ThemedBackground::layers(BackgroundStyle::translucentCard, ColorScheme::light);
    EXPECT_EQ(translucent.material, Material::menu);
    EXPECT_NEAR(translucent.color.alphaF(), 0.3, 0.005);
    EXPECT_EQ(ThemedBackground::layers(BackgroundStyle::card, ColorScheme::dark),
              (BackgroundLayers{Material::hudWindow, QColor(0x19, 0x19, 0x1B)}));
}

} // namespace
