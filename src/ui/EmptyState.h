#pragma once

#include <QWidget>

class QLabel;

// What a list shows in its place when it has nothing to show: a faded accent symbol, a line saying why,
// and a hint under it, centred in the space given.
class EmptyState : public QWidget {
public:
    EmptyState(const QString& symbolName, int symbolSize, const QString& title, const QString& hint,
               QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& hint);
    QString title() const;
    QString hint() const;

private:
    QLabel* title_;
    QLabel* hint_;
};
