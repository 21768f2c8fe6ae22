#pragma once

#include "platform/UserDefaults.h"
#include "storage/KeychainManager.h"
#include "storage/ProviderType.h"
#include "support/FakeHttpServer.h"
#include "support/InMemorySecretStore.h"

#include <QMap>

#include <gtest/gtest.h>

// A key vault in memory and a fake provider server on the loopback host.
class CloudTestFixture : public ::testing::Test {
protected:
    void setKey(ProviderType provider, const QString& key) {
        ASSERT_TRUE(keychain.setAPIKey(provider.toRawValue(), key).has_value());
    }
    QString fakeBaseURL() const { return server.url("/v1").toString(); }

    // The named parts of a multipart body, split at the boundary its Content-Type names.
    static QMap<QString, QByteArray> multipartFields(const FakeHttpRequest& request) {
        const QByteArray type = request.header("Content-Type");
        const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9);
        QMap<QString, QByteArray> fields;
        qsizetype pos = request.body.indexOf(boundary);
        while (pos >= 0) {
            const qsizetype start = pos + boundary.size() + 2;
            const qsizetype next = request.body.indexOf(boundary, start);
            if (next < 0)
                break;
            const QByteArray part = request.body.mid(start, next - start - 2); // without the CR LF before it
            const qsizetype nameAt = part.indexOf("name=\"") + 6;
            const QByteArray name = part.mid(nameAt, part.indexOf('"', nameAt) - nameAt);
            fields.insert(QString::fromUtf8(name), part.mid(part.indexOf("\r\n\r\n") + 4));
            pos = next;
        }
        return fields;
    }

    InMemorySecretStore store;
    KeychainManager keychain{store, UserDefaults::shared()};
    FakeHttpServer server;
};
