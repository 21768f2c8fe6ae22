#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

// One request as the cloud clients build it; headers go out in the order given.
struct HttpRequest {
    QByteArray method = "POST";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 60000; // the request is given up after this long without any bytes moving
    // and after this long in all, however slowly it moves; a stalled-but-trickling peer cannot hold it
    int overallTimeoutMs = 2400000;

    bool operator==(const HttpRequest&) const = default;
};

// A reply that carried an HTTP status, whatever the status was.
struct HttpResponse {
    int status = 0;
    QByteArray body;

    bool operator==(const HttpResponse&) const = default;
};
