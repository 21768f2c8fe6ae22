#pragma once

#include <QDialog>

class StyledButton;

// Asks before a provider's key is deleted: a fixed 300 by 220 sheet whose Escape cancels and whose Return
// confirms. It only reports the choice; the page does the deletion.
class ProviderKeyDeleteConfirmationView : public QDialog {
    Q_OBJECT
public:
    ProviderKeyDeleteConfirmationView(const QString& provider, QWidget* parent = nullptr);

    static QString message(const QString& provider);

    StyledButton* cancelButton() const { return cancel_; }
    StyledButton* deleteButton() const { return delete_; }

Q_SIGNALS:
    void confirmed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    StyledButton* cancel_;
    StyledButton* delete_;
};
