#pragma once

#include <QMetaType>
#include <QString>

// The state of the dictation. Two states are equal when they are the same case with equal payloads.
class AppState {
public:
    enum class Kind { idle, recording, processing, queued, success, error };

    AppState() = default;
    static AppState idle() { return AppState(Kind::idle); }
    static AppState recording() { return AppState(Kind::recording); }
    static AppState processing() { return AppState(Kind::processing); }
    static AppState queued(int position);
    static AppState success(const QString& text);
    static AppState error(const QString& message);

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    int position() const { return position_; }    // queued
    const QString& text() const { return text_; } // success: the delivered text; error: the message

    QString debugName() const; // for logs and test output, for example error("No audio file was created")

    bool operator==(const AppState&) const = default;

private:
    explicit AppState(Kind kind) : kind_(kind) {}

    Kind kind_ = Kind::idle;
    int position_ = 0;
    QString text_;
};

Q_DECLARE_METATYPE(AppState)
