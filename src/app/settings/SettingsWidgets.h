#pragma once

#include "ui/Theme.h"

#include <QWidget>

class AccentSwitch;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The pieces every settings page is made of.
namespace SettingsWidgets {

// A label in a font and theme colour, named for assistive technologies by its text.
QLabel* label(const QString& text, const QFont& font, NamedColor color, QWidget* parent);
QLabel* symbol(const QString& name, int size, NamedColor color, QWidget* parent);

// Fills page with a vertical scroll area over the card background whose column starts with the page
// header (symbol and title at 22 points, the subtitle under it); returns that column.
QVBoxLayout* scrollPage(QWidget* page, int spacing, QMargins margins, const QString& symbolName,
                        const QString& title, const QString& subtitle);

// A full-width button of white bold text on a fill, as the pages' main actions are drawn.
QPushButton* filledButton(const QString& text, const QColor& fill, int verticalPadding, QWidget* parent);
// The same on a named colour, redrawn in the new scheme's colour when the scheme changes.
QPushButton* filledButton(const QString& text, NamedColor fill, int verticalPadding, QWidget* parent);

} // namespace SettingsWidgets

// A rounded area filled with a theme colour (a section card or a form box).
class SettingsCard : public QWidget {
    Q_OBJECT
public:
    SettingsCard(NamedColor fill, qreal radius, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NamedColor fill_;
    qreal radius_;
    QVBoxLayout* content_;
};

// The settings row: title, description under it and a switch at the trailing edge bound to a value the
// caller owns. The switch carries the title as its name.
class SettingsToggle : public QWidget {
    Q_OBJECT
public:
    SettingsToggle(const QString& title, const QString& description, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on); // shows a value set elsewhere; reports nothing
    void setDescription(const QString& description);
    AccentSwitch* switchButton() const { return switch_; }

Q_SIGNALS:
    void toggled(bool on); // flipped by the user

private:
    QLabel* description_;
    AccentSwitch* switch_;
    bool showing_ = false;
};
