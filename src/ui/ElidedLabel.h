#pragma once

#include <QLabel>

// A label for text a user typed: shown as plain text, never as markup, in at most a number of lines; what
// does not fit ends in "…", and the whole text is the tool tip and the accessible description.
class ElidedLabel : public QLabel {
public:
    ElidedLabel(const QString& text, int maximumLines, QWidget* parent = nullptr);

    QString fullText() const { return fullText_; }
    void setFullText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString fullText_;
    int maximumLines_;
};
