#pragma once

#include <QByteArray>
#include <QString>

// Builds a multipart/form-data body in memory. Every line ends in CR LF and texts are UTF-8.
class MultipartFormBuilder {
public:
    // "Boundary-" followed by a fresh upper-case UUID.
    static QByteArray makeBoundary();

    explicit MultipartFormBuilder(QByteArray boundary);

    QByteArray contentType() const; // "multipart/form-data; boundary=" + boundary

    void addFile(const QString& name, const QString& fileName, const QByteArray& contentType,
                 const QByteArray& bytes);
    void addField(const QString& name, const QString& value);
    // Appends the closing line and returns the whole body.
    QByteArray finish();

private:
    void addDisposition(const QString& name, const QString& fileName = {});

    QByteArray boundary_;
    QByteArray body_;
};
