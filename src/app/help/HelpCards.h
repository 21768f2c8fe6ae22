#pragma once

#include <QAbstractButton>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

// The pill of a card's link button: accent text on a tinted rounded background, the pointing hand on
// hover. Without an address to open it is shown disabled.
class HelpPillButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HelpPillButton(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A help card: symbol, title above description taking the free width, and an optional accessory at the
// trailing end (a pill button or the hotkey badge), on a faint rounded fill with the accent outline.
class HelpCard : public QWidget {
    Q_OBJECT
public:
    HelpCard(const QString& icon, const QString& title, const QString& description,
             QWidget* accessory = nullptr, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }

    // The outline's opacity by scheme: 0.3 dark, 0.2 light; the fill white 0.015 dark, gray 0.06 light.
    static qreal borderOpacity(bool dark) { return dark ? 0.3 : 0.2; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
    QString iconName_;
};

// A card whose pill opens an address through open; an empty or malformed address leaves the pill disabled.
HelpCard* linkCard(const QString& icon, const QString& title, const QString& description,
                   const QString& buttonTitle, const QUrl& address, std::function<void(const QUrl&)> open,
                   QWidget* parent = nullptr);

// The recording hotkey as a keyboard symbol and monospaced accent text on a tinted pill; not a button.
class HotkeyBadge : public QWidget {
    Q_OBJECT
public:
    explicit HotkeyBadge(QWidget* parent = nullptr);
    void setText(const QString& text);
    QLabel* textLabel() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* symbol_;
    QLabel* text_;
};
