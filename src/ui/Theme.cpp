/*
 * Resolves colours and fonts for the dark and light schemes and moves the running application from
 * one scheme to the other. A widget's colour takes two steps: schemeOf finds the scheme from the
 * widget's parents or the stored choice, then color picks that variant. Palette and Fonts are
 * built on first use and stay fixed, so a switch chooses between variants and rewrites neither.
 * applyToApplication does not store the choice: selectedScheme must already give the new scheme
 * when it runs, or widgets that paint themselves from the theme are redrawn in the old one.
 */
#include "ui/Theme.h"

#include "platform/UserDefaults.h"
#include "ui/Color.h"
#include "ui/ThemeStyle.h"
#include "ui/WindowBorder.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <array>

namespace {

QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(double opacity) {
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

// The dynamic property that setScheme writes and schemeOf reads. Both go through this constant,
// since a differing spelling would make a forced scheme go unnoticed.
constexpr const char* schemeProperty = "corvellanColorScheme";

} // namespace

// Built inside a function-local static, so the first caller pays for it and later ones get the
// same object. The second argument of fromHex is the opacity; many of these colours are
// translucent and their final look depends on the surface beneath.
const Palette& Palette::shared() {
    static const Palette palette = [] {
        Palette p;
        p.cardBackgroundDark = Color::fromHex(u"131314", 0.99);
        p.cardBackgroundLight = Color::fromHex(u"FFFFFF", 0.99);
        p.pageBackgroundDark = Color::fromHex(u"19191B");
        p.pageBackgroundLight = Color::fromHex(u"FEFEFE");
        p.cardBorderDark = Color::fromHex(u"FFFFFF", 0.6);
        p.cardBorderLight = Color::fromHex(u"DBDBDB", 0.8);
        p.tabBackgroundDark = Color::fromHex(u"2D2E33", 0.1);
        p.tabBackgroundLight = Color::fromHex(u"000000", 0.03);
        p.rowHighlightActiveDark = Color::fromHex(u"2D2E33");
        p.rowHighlightActiveLight = Color::fromHex(u"F5F5F5");
        p.rowHighlightDark = Color::fromHex(u"1E1E20");
        p.rowHighlightLight = Color::fromHex(u"EFEFEF");
        p.groupBackgroundDark = Color::fromHex(u"1E1E20", 0.4);
        p.groupBackgroundLight = Color::fromHex(u"F5F5F5", 0.4);
        p.subtleFill = white(0.08);
        p.themeBorderDark = white(0.1);
        p.themeBorderLight = black(0.15);
        p.textPrimaryDark = Color::fromHex(u"FFFFFF", 0.8);
        p.textPrimaryLight = Color::fromHex(u"000000", 0.6);
        p.textSecondaryDark = Color::fromHex(u"FFFFFF", 0.6);
        // Black at 0.5 gives 4.0:1 on the light cards; 0.58 is the nearest that reads (4.5:1 and more).
        p.textSecondaryLight = Color::fromHex(u"000000", 0.58);
        // Desktop palettes have no dark variant to ask for; these are the usual disabled and hint greys.
        p.disabledText = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f);
        p.placeholderText = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
        p.backdropDark = Color::fromHex(u"19191B", 0.6);
        p.backdropLight = Color::fromHex(u"FFFFFF", 0.45);
        p.accentDark = Color::fromHex(u"055ED2");
        p.accentLight = Color::fromHex(u"645599");
        p.dangerRed = Color::fromHex(u"FF3B30");
        p.dangerRedDeep = Color::fromHex(u"D70015");
        p.disabledFill = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.6f);
        p.indicatorGreen = Color::fromHex(u"66CDAA");
        p.windowBackgroundDark = Color::fromHex(u"323232");
        p.windowBackgroundLight = Color::fromHex(u"ECECEC");
        return p;
    }();
    return palette;
}

// Reads the desktop's fonts once, so the application object must exist before the first call, and
// a font change on the desktop during the run is not picked up.
const Fonts& Fonts::shared() {
    static const Fonts fonts = [] {
        Fonts f;
        const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        const QFont smallest = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
        // The floor of 10 also keeps the bounds of the next line in order, since its lower one is
        // 9. With a general font of 13 pixels and a smallest font of 8, body becomes 13 and
        // caption 9; title3 is then 15 and title2 17.
        f.bodyFontSize = qMax(QFontInfo(general).pixelSize(), 10);
        f.captionFontSize = qBound(9, QFontInfo(smallest).pixelSize(), f.bodyFontSize);
        f.captionFont = Theme::systemFont(f.captionFontSize);
        f.captionMediumFont = Theme::systemFont(f.captionFontSize, QFont::Medium);
        f.bodyFont = Theme::systemFont(f.bodyFontSize);
        f.bodyBoldFont = Theme::systemFont(f.bodyFontSize, QFont::Bold);
        f.bodyMediumFont = Theme::systemFont(f.bodyFontSize, QFont::Medium);
        f.headlineFont = Theme::systemFont(f.bodyFontSize, QFont::DemiBold);
        f.title3Font = Theme::systemFont(f.bodyFontSize + 2);
        f.title3BoldFont = Theme::systemFont(f.bodyFontSize + 2, QFont::Bold);
        f.title2Font = Theme::systemFont(f.bodyFontSize + 4);
        f.title2BoldFont = Theme::systemFont(f.bodyFontSize + 4, QFont::Bold);
        return f;
    }();
    return fonts;
}

namespace Theme {

namespace {

// Holds pointers to members of Palette and no colours, so the table can be a compile-time constant
// although the palette itself is filled at run time.
struct NamedEntry {
    NamedColor color;
    const char* name;
    QColor Palette::*dark;
    QColor Palette::*light;
};

// The named colours whose two variants both come straight from Palette. The remaining ones are
// handled by the comparisons at the top of name and color. A new NamedColor needs either a row
// here or a branch in both functions; with neither, name gives an empty string and color an
// invalid QColor.
constexpr std::array<NamedEntry, 8> fixedNamedColors{{
    {NamedColor::AppCardBackground, "AppCardBackground", &Palette::cardBackgroundDark,
     &Palette::cardBackgroundLight},
    {NamedColor::AppCardBorder, "AppCardBorder", &Palette::cardBorderDark, &Palette::cardBorderLight},
    {NamedColor::AppTabBackground, "AppTabBackground", &Palette::tabBackgroundDark,
     &Palette::tabBackgroundLight},
    {NamedColor::AppGroupBackground, "AppGroupBackground", &Palette::groupBackgroundDark,
     &Palette::groupBackgroundLight},
    {NamedColor::AppThemeBorder, "AppThemeBorder", &Palette::themeBorderDark, &Palette::themeBorderLight},
    {NamedColor::AppTextPrimary, "AppTextPrimary", &Palette::textPrimaryDark, &Palette::textPrimaryLight},
    {NamedColor::AppTextSecondary, "AppTextSecondary", &Palette::textSecondaryDark,
     &Palette::textSecondaryLight},
    {NamedColor::AppAccentColor, "AppAccentColor", &Palette::accentDark, &Palette::accentLight},
}};

} // namespace

QString name(NamedColor color) {
    if (color == NamedColor::AppFormBackground)
        return QStringLiteral("AppFormBackground");
    if (color == NamedColor::AppAccentText)
        return QStringLiteral("AppAccentText");
    if (color == NamedColor::AppWarningText)
        return QStringLiteral("AppWarningText");
    if (color == NamedColor::AppSuccessText)
        return QStringLiteral("AppSuccessText");
    if (color == NamedColor::AppDangerText)
        return QStringLiteral("AppDangerText");
    for (const NamedEntry& entry : fixedNamedColors) {
        if (entry.color == color)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

// The special cases come first because they have no row in the table. The result can be
// translucent, and it is invalid for a value that matches neither a branch nor a row.
QColor color(NamedColor color, ColorScheme scheme) {
    if (color == NamedColor::AppFormBackground)
        return scheme == ColorScheme::dark ? Color::fromHex(u"121213", 0.25) : Color::fromHex(u"FFFFFF");
    if (color == NamedColor::AppAccentText)
        return accentText(scheme);
    if (color == NamedColor::AppWarningText)
        return scheme == ColorScheme::dark ? Color::fromHex(u"FF9500") : Color::fromHex(u"A35200");
    if (color == NamedColor::AppSuccessText)
        return scheme == ColorScheme::dark ? Color::fromHex(u"34C759") : Color::fromHex(u"1A6B2E");
    if (color == NamedColor::AppDangerText)
        return scheme == ColorScheme::dark ? Palette::shared().dangerRed : Palette::shared().dangerRedDeep;
    const Palette& palette = Palette::shared();
    for (const NamedEntry& entry : fixedNamedColors) {
        if (entry.color == color)
            return scheme == ColorScheme::dark ? palette.*entry.dark : palette.*entry.light;
    }
    return {};
}

QColor color(NamedColor named, const QWidget* widget) {
    return color(named, schemeOf(widget));
}

// The true passed here is the value for a choice that was never stored, so a first run is dark.
ColorScheme selectedScheme() {
    return UserDefaults::shared().boolValue(QString::fromLatin1(selectedThemeKey), true) ? ColorScheme::dark
                                                                                         : ColorScheme::light;
}

// Climbs from the widget itself to its outermost parent, and the nearest forced scheme wins: a
// light panel inside a dark window gives light to the panel's children. The climb goes on through
// a dialog's parent widget, so a dialog can inherit from the window that owns it. A null widget
// skips the loop and gets the user's choice.
ColorScheme schemeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(schemeProperty);
        if (value.isValid())
            return value.toInt() == int(ColorScheme::light) ? ColorScheme::light : ColorScheme::dark;
    }
    return selectedScheme();
}

// The widget must not be null. A forced scheme outlasts applyToApplication and keeps overriding
// the user's choice for this widget and its children until another one is set.
void setScheme(QWidget* widget, ColorScheme scheme) {
    widget->setProperty(schemeProperty, int(scheme));
    widget->update();
}

QPalette widgetPalette(ColorScheme scheme) {
    const bool dark = scheme == ColorScheme::dark;
    const QColor window = dark ? QColor(0x26, 0x26, 0x28) : QColor(0xF2, 0xF2, 0xF4);
    const QColor base = dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    const QColor button = dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xE5, 0xE5, 0xEA);
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF7) : QColor(0x1C, 0x1C, 0x1E);
    const QColor muted = dark ? QColor(0x8E, 0x8E, 0x93) : QColor(0x8E, 0x8E, 0x93);
    // This constructor derives the shading roles, such as those for bevels, from the button and
    // window colours; the roles that matter here are then set one by one.
    QPalette palette(button, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::BrightText, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Highlight, color(NamedColor::AppAccentColor, scheme));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, color(NamedColor::AppAccentColor, scheme));
    // Setting a role without a group sets it for all groups, disabled included. This loop
    // therefore has to follow those calls, or disabled text would be overwritten with the normal
    // text colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    return palette;
}

void applyToApplication(ColorScheme scheme) {
    // The style is replaced only when the current one is not a ThemeStyle, so later switches keep
    // the installed object. QApplication takes ownership of the new one.
    if (!dynamic_cast<ThemeStyle*>(QApplication::style()))
        QApplication::setStyle(new ThemeStyle);
    // Stands ahead of the early return below, so it is reached even when the palette already
    // matches.
    WindowBorder::install();
    // The same scheme again changes nothing: polishing the sheets anew would drop the colours widgets set
    // on their own palettes for it, and no palette change would tell them to set those again.
    if (QApplication::palette() == widgetPalette(scheme))
        return;
    QApplication::setPalette(widgetPalette(scheme));
    // A widget with a style sheet keeps the palette it was polished with: setting the sheet again polishes
    // it with the new one, or its text stays in the colours of the scheme it was made in.
    for (QWidget* widget : QApplication::allWidgets()) {
        // Widgets without a sheet of their own are left out, since the new application palette
        // reaches them through Qt's own propagation.
        if (!widget->styleSheet().isEmpty())
            widget->setStyleSheet(widget->styleSheet());
    }
    // What paints itself from the theme (cards, custom buttons, every open window, dialog and popover) draws
    // again in the new scheme.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        window->update();
        // findChildren descends through all levels. A dialog owned by another window may be met
        // twice, which costs little because Qt merges pending updates.
        for (QWidget* child : window->findChildren<QWidget*>())
            child->update();
    }
}

// An unmarked row gets a fill of its own as well, so the result is a visible colour in both
// states.
QColor rowHighlightColor(bool highlighted, ColorScheme scheme) {
    const Palette& p = Palette::shared();
    if (highlighted)
        return scheme == ColorScheme::dark ? p.rowHighlightActiveDark : p.rowHighlightActiveLight;
    return scheme == ColorScheme::dark ? p.rowHighlightDark : p.rowHighlightLight;
}

QColor primaryText(ColorScheme scheme) {
    return color(NamedColor::AppTextPrimary, scheme);
}

// color sends AppAccentText here, so this function must not ask color for that name in turn. The
// light scheme uses the fill accent unchanged.
QColor accentText(ColorScheme scheme) {
    static const QColor dark = Color::fromHex(u"5C9DF0");
    return scheme == ColorScheme::dark ? dark : Palette::shared().accentLight;
}

// The same values as the primary text pair in Palette, but held separately: a change to one does
// not carry over to the other.
QColor themeTextColor(ColorScheme scheme) {
    static const QColor dark = Color::fromHex(u"FFFFFF", 0.8);
    static const QColor light = Color::fromHex(u"000000", 0.6);
    return scheme == ColorScheme::dark ? dark : light;
}

QColor subtleBorderColor() {
    return Palette::shared().subtleFill;
}

QFont::Weight qtFontWeight(double weight) {
    static constexpr std::array<std::pair<double, QFont::Weight>, 9> weights{{
        {FontWeight::ultraLight, QFont::ExtraLight},
        {FontWeight::thin, QFont::Thin},
        {FontWeight::light, QFont::Light},
        {FontWeight::regular, QFont::Normal},
        {FontWeight::medium, QFont::Medium},
        {FontWeight::semibold, QFont::DemiBold},
        {FontWeight::bold, QFont::Bold},
        {FontWeight::heavy, QFont::ExtraBold},
        {FontWeight::black, QFont::Black},
    }};
    // The comparison is exact, which works because callers pass the FontWeight constants
    // themselves. There is no rounding to the nearest weight: 0.35 lies between semibold and bold
    // but gives Normal.
    for (const auto& [candidate, qtWeight] : weights) {
        if (candidate == weight)
            return qtWeight;
    }
    return QFont::Normal;
}

// Keeps the family of the desktop's general font. The pixel size replaces the font's point size
// and must be above zero, as Qt refuses other values. Fonts::shared builds its fonts through this
// function, so it must not read Fonts itself.
QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace Theme
