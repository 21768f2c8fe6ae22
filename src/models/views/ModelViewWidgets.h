#pragma once

#include "ui/PaintedContent.h"

#include <QAbstractButton>
#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <memory>

class Clock;
class EasedValue;
class QWidget;

// The colour at a fraction of its opacity, as the Models page names its tints.
QColor withOpacity(QColor color, double opacity);
// A label's text colour.
void setTextColor(QWidget* widget, const QColor& color);

// The painted pieces of the Models page and its cards. Every button carries its title as its text, so
// assistive technologies name it by what it shows.

// A full-width rounded button: filled, or outlined on a faint fill.
class ModelActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModelActionButton(QWidget* parent = nullptr);

    struct Look {
        QColor text;
        QColor fill;
        QColor outline; // invalid: none
        bool operator==(const Look&) const = default;
    };
    void setLook(const Look& look);
    const Look& look() const { return look_; }

    QSize sizeHint() const override { return {200, 38}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// A rounded track with a filled leading part; fraction is drawn within 0…1 (not a number draws none).
class ProgressTrack : public QWidget {
    Q_OBJECT
public:
    ProgressTrack(int height, QWidget* parent = nullptr);
    ~ProgressTrack() override;

    // From now on a new fraction moves the fill's edge there over durationMs instead of at once.
    void animateWith(Clock& clock, int durationMs);
    void setFraction(double fraction);
    // The fill's edge goes there at once, even when animated.
    void jumpTo(double fraction);
    double fraction() const { return fraction_; }
    int fillWidth() const; // what is painted now
    void setColors(const QColor& track, const QColor& fillStart, const QColor& fillEnd);

    QSize sizeHint() const override { return {210, height_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int height_;
    double fraction_ = 0.0;
    std::unique_ptr<EasedValue> shown_; // the fill's moving edge, when animated
    QColor track_, fillStart_, fillEnd_;
};

// A text on a rounded tint of its own colour.
class BadgeView : public QWidget, public PaintedContent {
    Q_OBJECT
public:
    explicit BadgeView(QWidget* parent = nullptr);
    void setBadge(const QString& text, const QColor& color);
    QString text() const { return text_; }
    QColor color() const { return color_; }

    QSize sizeHint() const override;
    QList<QRect> paintedTextRects() const override { return {rect()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor tint() const;
    QColor textColor() const;

    QString text_;
    QColor color_;
};

// One orange star per point of a rating.
class RatingStars : public QWidget {
    Q_OBJECT
public:
    explicit RatingStars(QWidget* parent = nullptr);
    void setRating(int rating);
    int rating() const { return rating_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int rating_ = 0;
};

class QMenu;

// A pop-up menu picker: a button showing the chosen entry's title that opens the list of entries. As a
// menu button its entries are reachable by assistive technologies while the menu is closed.
class MenuPicker : public QToolButton {
    Q_OBJECT
public:
    explicit MenuPicker(QWidget* parent = nullptr);

    void addOption(const QString& title, const QString& value);
    QMenu* menu() const { return menu_; }
    // None shown when value is not an entry.
    void setCurrentValue(const QString& value);
    QString currentValue() const { return current_; }
    // Chooses the entry of value as a click on it in the menu does.
    bool choose(const QString& value);

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* menu_;
    QString current_;
};
