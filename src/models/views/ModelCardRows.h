#pragma once

#include "models/views/ModelCardPresentation.h"

#include <QFont>
#include <QWidget>

class ProgressTrack;
class QAbstractButton;
class QLabel;

// A label in the system font at that size and weight, as the model cards set their texts.
QLabel* cardLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent);

// One metric of a model card: its symbol and label, then a bar and its value, a status that takes the user
// to the provider's settings, or a plain value.
class MetricRow : public QWidget {
public:
    MetricRow(const ModelCardPresentation::ModelMetric& metric, QWidget* parent);

    // The status value's button; none for the other kinds of metric.
    QAbstractButton* statusButton() const { return status_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ModelCardPresentation::ModelMetric metric_;
    ProgressTrack* bar_ = nullptr;
    QAbstractButton* status_ = nullptr;
};

// The rounded panel around a model card's language controls.
class LanguagePanelFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
