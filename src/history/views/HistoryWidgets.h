#pragma once

#include "ui/SymbolButton.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// A small rounded label of a filter's value, bright while the filter narrows the list. It has no action
// of its own: the container reacts to its clicks.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(const QString& title, bool isActive, std::optional<QString> icon, QWidget* parent = nullptr);
    void setTitle(const QString& title, bool isActive);
    bool isActive() const { return isActive_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isActive_;
    std::optional<QString> icon_;
};

// One capsule of a history card: a symbol and a short text.
class MetadataChip : public QWidget {
    Q_OBJECT
public:
    MetadataChip(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

// Shows a message with one OK button without blocking the caller; it closes itself.
void showMessage(QWidget* parent, const QString& title, const QString& message);
// Asks before a destructive action, without blocking the caller: Cancel closes, confirmText closes and
// runs confirmed. The default button is confirmText when confirmIsDefault, else Cancel.
void askToConfirm(QWidget* parent, const QString& title, const QString& message, const QString& confirmText,
                  bool confirmIsDefault, const std::function<void()>& confirmed);
