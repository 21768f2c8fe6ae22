#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// The shared look: a dark and a light variant of every colour, the fixed palette, the named colours that
// follow the scheme they are drawn in, and the shared fonts. Screens of every subsystem use these by name.
enum class ColorScheme { dark, light };

// The fixed colours, made once on first use and kept for the life of the process.
struct Palette {
    QColor cardBackgroundDark, cardBackgroundLight;
    QColor pageBackgroundDark, pageBackgroundLight;
    QColor cardBorderDark, cardBorderLight;
    QColor tabBackgroundDark, tabBackgroundLight;
    QColor rowHighlightActiveDark, rowHighlightActiveLight;
    QColor rowHighlightDark, rowHighlightLight;
    QColor groupBackgroundDark, groupBackgroundLight;
    QColor subtleFill;
    QColor themeBorderDark, themeBorderLight;
    QColor textPrimaryDark, textPrimaryLight;
    QColor textSecondaryDark, textSecondaryLight;
    QColor disabledText;
    QColor placeholderText;
    QColor backdropDark, backdropLight;
    QColor accentDark, accentLight;
    QColor dangerRed;
    // A deeper tone of it for fills under white text (the system red gives white 3.5:1) and for text on the
    // light surfaces.
    QColor dangerRedDeep;
    QColor disabledFill;
    QColor indicatorGreen;
    QColor windowBackgroundDark, windowBackgroundLight;

    static const Palette& shared();
};

// The colours that resolve against the scheme they are drawn in.
enum class NamedColor {
    AppCardBackground,
    AppCardBorder,
    AppTabBackground,
    AppGroupBackground,
    AppThemeBorder,
    AppTextPrimary,
    AppTextSecondary,
    AppAccentColor,
    AppFormBackground,
    // The accent where it is the colour of text or a thin mark (see accentText).
    AppAccentText,
    // The warning orange as the colour of text and symbols: the system orange reads on dark surfaces only,
    // so the light scheme takes a darker tone of it.
    AppWarningText,
    // The success green as the colour of text and symbols: the system green reads on dark surfaces only
    // (2.2:1 on the light ones), so the light scheme takes a darker tone of it.
    AppSuccessText,
    // The danger red as the colour of text: the system red reads 3.6:1 on the light surfaces, so the light
    // scheme takes its deeper tone.
    AppDangerText,
};

// Shared text sizes (pixels, read from the desktop's fonts once) and fonts.
struct Fonts {
    int captionFontSize = 0;
    int bodyFontSize = 0;
    QFont captionFont, captionMediumFont;
    QFont bodyFont, bodyBoldFont, bodyMediumFont;
    QFont headlineFont;
    QFont title3Font, title3BoldFont;
    QFont title2Font, title2BoldFont;

    static const Fonts& shared();
};

// Font weights as the screens name them; any other value counts as regular when converted.
namespace FontWeight {
inline constexpr double ultraLight = -0.8, thin = -0.6, light = -0.4, regular = 0.0, medium = 0.23,
                        semibold = 0.3, bold = 0.4, heavy = 0.56, black = 0.62;
} // namespace FontWeight

namespace Theme {

QString name(NamedColor color);
QColor color(NamedColor color, ColorScheme scheme);
// Resolved for the scheme the widget is drawn in.
QColor color(NamedColor color, const QWidget* widget);

// The scheme a widget is drawn in: the one its window content forces, else the user's theme choice.
ColorScheme schemeOf(const QWidget* widget);
void setScheme(QWidget* widget, ColorScheme scheme);

// The user's theme choice, "selectedTheme" (true, the default, is dark). The desktop's own colour scheme
// cannot be read, so this is the program's appearance everywhere.
inline constexpr const char* selectedThemeKey = "selectedTheme";
ColorScheme selectedScheme();

// The standard widgets' colours for a scheme (menus, menu bar, dialogs, plain buttons and fields), so that
// what the style layer does not paint itself still matches the scheme around it.
QPalette widgetPalette(ColorScheme scheme);
// Makes widgetPalette(scheme) the application's palette.
void applyToApplication(ColorScheme scheme);

// The fill of a list row, by whether it is the marked row.
QColor rowHighlightColor(bool highlighted, ColorScheme scheme);

// Primary and secondary text by scheme (the values of "AppTextPrimary" and "AppTextSecondary").
QColor primaryText(ColorScheme scheme);

// The accent as the colour of text and thin marks: on dark surfaces the fill accent is too dark to read, so
// there it is a lighter tone of the same blue.
QColor accentText(ColorScheme scheme);

// The text colour of themed screens, by the scheme they are drawn in: "FFFFFF" at 0.8 on dark, "000000" at
// 0.6 on light.
QColor themeTextColor(ColorScheme scheme);

// The 1-point border of fields, chooser buttons and picker cells: white at 0.08 in both schemes.
QColor subtleBorderColor();

// A weight of the list in FontWeight as Qt's weight; any other value gives QFont::Normal.
QFont::Weight qtFontWeight(double weight);

// The system font at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Theme
