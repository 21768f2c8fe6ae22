/*
 * Builds the states that carry a payload and renders a state as text. Success and error share one
 * text field, so the kind has to be checked before that text is read.
 */
#include "session/AppState.h"

AppState AppState::queued(int position) {
    AppState state(Kind::queued);
    state.position_ = position;
    return state;
}

AppState AppState::success(const QString& text) {
    AppState state(Kind::success);
    state.text_ = text;
    return state;
}

AppState AppState::error(const QString& message) {
    AppState state(Kind::error);
    state.text_ = message;
    return state;
}

QString AppState::debugName() const {
    switch (kind_) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::processing:
        return QStringLiteral("processing");
    case Kind::queued:
        return QStringLiteral("queued(%1)").arg(position_);
    case Kind::success:
        return QStringLiteral("success(\"%1\")").arg(text_);
    case Kind::error:
        return QStringLiteral("error(\"%1\")").arg(text_);
    }
    // Reached only if kind_ holds a value outside the enumerators, since each listed case returns.
    return {};
}
