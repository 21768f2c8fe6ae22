#pragma once

#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderType.h"
#include "support/FakeHttpServer.h"
#include "support/InMemorySecretStore.h"
#include "support/TestServices.h"

#include <QMap>

#include <gtest/gtest.h>

// A key vault in memory and a fake provider server on the loopback host.
class CloudTestFixture : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::features};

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

    // The custom provider's address rule, which the speech and the chat clients share: a keyless call goes
    // to the loopback server without the marker; a keyless call to a remote host, a metadata host and an
    // unknown scheme are refused before any traffic. call runs one request and returns its result.
    template <typename Call> void expectCustomAddressRule(Call call) {
        const QString marker = KeychainManager::keylessMarker;
        setKey(ProviderType::custom, marker);
        const qsizetype before = server.requests().size();
        ASSERT_TRUE(call().has_value());
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().header("Authorization"), QByteArray());
        EXPECT_FALSE(server.requests().last().raw.contains(marker.toUtf8()));

        struct Case {
            QString key;
            QString baseURL;
            QString description;
        };
        const QList<Case> refused = {
            {marker, "http://models.example.com/v1",
             "API Error (-1): Custom provider 'models.example.com' is remote and has no API key. For "
             "security, "
             "only loopback (localhost / 127.0.0.1) and private-network IPs are allowed without a key."},
            {"sk-real", "http://169.254.169.254/latest",
             "API Error (-1): The base URL points at a cloud metadata endpoint (169.254.169.254). This is "
             "blocked "
             "to prevent credential theft."},
            {"sk-real", "file:///etc/v1",
             "API Error (-1): The base URL uses an unsupported scheme 'file'. Only http:// and https:// are "
             "allowed."},
        };
        for (const Case& c : refused) {
            setKey(ProviderType::custom, c.key);
            UserDefaults::shared().setValue(ProviderType::customBaseURLKey, c.baseURL);
            const auto result = call();
            ASSERT_FALSE(result.has_value()) << c.baseURL.toStdString();
            EXPECT_EQ(result.error().description(), c.description);
        }
        EXPECT_EQ(server.requests().size(), before + 1);
    }

    InMemorySecretStore store;
    KeychainManager keychain{store, UserDefaults::shared()};
    FakeHttpServer server;
};
