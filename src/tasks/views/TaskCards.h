#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

// The cards the tasks screen shows as dialogs: window-modal over the screen, of a fixed size, on the
// translucent card background with rounded corners, a header of a symbol, a title and a close button.
class TaskCard : public QDialog {
    Q_OBJECT
public:
    TaskCard(const QString& symbol, const QString& title, QSize size, QWidget* parent);

    QVBoxLayout* body() const { return body_; }
    QHBoxLayout* buttons() const { return buttons_; }
    void setCloseEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* body_;
    QHBoxLayout* buttons_;
    QWidget* close_;
};

namespace TaskCards {
// Asks before a deletion: "Cancel" (Escape) first, the confirming danger button (the default, focused at
// first) last; Return presses the focused one. True when confirmed.
bool confirm(QWidget* parent, const QString& title, const QString& message, const QString& confirmLabel);
// content under a layer that takes every click and runs onClick: for areas that need a verified key.
QWidget* clickThrough(QWidget* content, std::function<void()> onClick, QWidget* parent);
} // namespace TaskCards
