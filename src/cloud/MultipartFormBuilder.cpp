/*
 * Collects form parts in one growing byte array, each opened by a boundary line and its headers.
 * Add all the parts first, then call finish() once, and send the body with the contentType() of
 * the same builder.
 */
#include "cloud/MultipartFormBuilder.h"

#include <QUuid>

namespace {

// A quote or line break in a name would end the header early and let the rest forge parts of its own.
QByteArray quoted(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + bytes + '"';
}

} // namespace

QByteArray MultipartFormBuilder::makeBoundary() {
    return "Boundary-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

MultipartFormBuilder::MultipartFormBuilder(QByteArray boundary) : boundary_(std::move(boundary)) {}

QByteArray MultipartFormBuilder::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

void MultipartFormBuilder::addDisposition(const QString& name, const QString& fileName) {
    body_ += "--" + boundary_ + "\r\n";
    body_ += "Content-Disposition: form-data; name=" + quoted(name);
    // Null means a plain field; an empty but non-null name still writes a filename.
    if (!fileName.isNull())
        body_ += "; filename=" + quoted(fileName);
    body_ += "\r\n";
}

void MultipartFormBuilder::addFile(const QString& name, const QString& fileName,
                                   const QByteArray& contentType, const QByteArray& bytes) {
    addDisposition(name, fileName);
    body_ += "Content-Type: " + contentType + "\r\n\r\n";
    body_ += bytes + "\r\n";
}

void MultipartFormBuilder::addField(const QString& name, const QString& value) {
    addDisposition(name);
    // The first line break makes the blank line that separates headers from value.
    body_ += "\r\n" + value.toUtf8() + "\r\n";
}

QByteArray MultipartFormBuilder::finish() {
    // Changes body_ itself, so a second call would append another closing line.
    body_ += "--" + boundary_ + "--\r\n";
    return body_;
}
