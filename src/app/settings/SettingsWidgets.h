#pragma once

#include "ui/Theme.h"

#include <QWidget>

class AccentSwitch;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The pieces every settings page is made of.
namespace SettingsWidgets {

// A label in a font and theme colour, named for assistive technologies by its text.
QLabel* label(const QString& text, const QFont& font, NamedColor color, QWidget* parent);
QLabel* symbol(const QString& name, int size, NamedColor color, QWidget* parent);

// A vertical scroll page over the card background; content gets the page's column.
QScrollArea* scrollPage(QWidget* parent, QVBoxLayout** content, int spacing, QMargins margins);

// The page header: symbol and title at 22 points, the subtitle under it.
QWidget* pageHeader(const QString& symbolName, const QString& title, const QString& subtitle,
                    QWidget* parent);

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
};
