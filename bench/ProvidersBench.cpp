// A provider key saved on its settings page until the page says "Valid API Key": the vault write and read
// back in the desktop's keyring, then the check against a local server that answers at once. Run it in the
// desktop session (scripts/desktop-session), where the keyring is.
#include "BenchMain.h"
#include "app/AppServices.h"
#include "cloud/OpenAIService.h"
#include "cloud/ProviderKeyChecker.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderKeyState.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtCore/qtestsupport_core.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Answers every request with a chat reply as soon as its body is in.
class InstantChatServer : public QTcpServer {
public:
    InstantChatServer() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const auto length = QRegularExpression("(?i)content-length:\\s*(\\d+)")
                                            .match(QString::fromLatin1(buffer->left(end)))
                                            .captured(1)
                                            .toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    buffer->clear();
                    const QByteArray body = R"({"choices":[{"message":{"content":"Hi."}}]})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
            }
        });
    }
};

void BM_SaveUntilValid(benchmark::State& state) {
    AppServices services(AppServices::Layer::features);
    InstantChatServer server;
    UserDefaults::shared().setValue("customProvider.baseURL",
                                    QStringLiteral("http://127.0.0.1:%1/v1").arg(server.serverPort()));
    OpenAIService chat(services.keychain(), UserDefaults::shared(), services.http());
    ProviderKeyChecker checker(chat, services.http());
    ProviderKeyState page(ProviderType::custom,
                          ProviderServices{services.keychain(),
                                           UserDefaults::shared(),
                                           NotificationCenter::shared(),
                                           services.workspace(),
                                           [&checker](ProviderType provider, const QString& key) {
                                               return checker.check(provider, key);
                                           },
                                           {}});
    int round = 0;
    for (auto _ : state) {
        page.setApiKey(QStringLiteral("k-bench-%1").arg(++round));
        page.saveKey();
        if (!QTest::qWaitFor(
                [&] { return page.validationStatus() == ProviderKeyState::ValidationStatus::success; },
                10000)) {
            state.SkipWithError("the key was not found valid");
            break;
        }
        state.PauseTiming();
        page.setApiKey(QString()); // the next save starts from a page that shows no status
        QTest::qWait(0);
        state.ResumeTiming();
    }
    services.keychain()
        .run([](KeychainManager& vault) { return vault.deleteAPIKey("custom"); })
        .waitForFinished();
}
BENCHMARK(BM_SaveUntilValid)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksInTemporaryHome(argc, argv);
}
