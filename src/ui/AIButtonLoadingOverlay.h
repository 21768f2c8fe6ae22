#pragma once

#include <QWidget>

class AILoadingSpinner;
class QLabel;

// Shown beside a control while its language-model request runs: the spinner and a short text. While not
// loading it is hidden and takes no space; it fades in and out with the flag.
class AIButtonLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    AIButtonLoadingOverlay(const QString& text, qreal size, QWidget* parent = nullptr);

    bool isLoading() const { return isLoading_; }
    void setLoading(bool loading);

    AILoadingSpinner* spinner() const { return spinner_; }
    QLabel* label() const { return label_; }

private:
    bool isLoading_ = false;
    AILoadingSpinner* spinner_;
    QLabel* label_;
};
