#pragma once

#include <QString>

// Why a request to the maker's account server failed. It has no sentence of its own: description() is the
// generic text of an error value, naming the case by its number.
struct APIError {
    enum class Kind {
        requestFailed,
        decodingFailed,
        serverError,
        invalidURL,
        invalidResponse,
        unauthorized,
        unknownError
    };

    Kind kind = Kind::unknownError;
    QString underlying; // requestFailed, decodingFailed: the underlying error's text
    int statusCode = 0; // serverError

    QString description() const;

    bool operator==(const APIError&) const = default;
};
