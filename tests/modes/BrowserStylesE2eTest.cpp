// Website styles in real browsers on the test desktop: pages served by the test's own server, the browser
// started through the launcher the program keeps for it, the page's address read over AT-SPI. A style
// names "localhost"; the same page under 127.0.0.1 is another site.
#include "session/DictationFixture.h"

#include "cloud/LanguageModelSettings.h"
#include "modes/ContextManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/linux/BrowserLaunchers.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <string_view>

namespace {

// Dictates into a page in a real Firefox and Chromium and checks that a style bound to one site
// rewrites the words there and leaves them alone on another. One local server plays every remote
// part: it serves the two pages, receives their reports of focus and text, and answers as the
// speech and chat provider. Its handler records what arrives in the fixture's fields, and the test
// waits on those. The order matters: the server's handler and the style are set up first, then the
// browser starts, and dictation begins once waitForPage has confirmed both focus and address.
struct Browser {
    const char* desktopId;
    QStringList (*options)(const QString& profile);
};

// Firefox reads user.js from the profile when it starts, so the file has to be written before the
// process is launched; startBrowser calls this while building the arguments.
QStringList firefoxOptions(const QString& profile) {
    // Quiet and kept on this machine: no first-run tabs, reports or updates, and every address but the
    // local ones sent to a proxy that is not there.
    QFile prefs(profile + "/user.js");
    if (prefs.open(QIODevice::WriteOnly)) {
        for (const char* pref : {R"("browser.shell.checkDefaultBrowser", false)",
                                 R"("browser.aboutwelcome.enabled", false)",
                                 R"("browser.startup.homepage_override.mstone", "ignore")",
                                 R"("datareporting.policy.dataSubmissionEnabled", false)",
                                 R"("datareporting.policy.firstRunURL", "")",
                                 R"("datareporting.healthreport.uploadEnabled", false)",
                                 R"("toolkit.telemetry.enabled", false)",
                                 R"("app.update.enabled", false)",
                                 R"("app.normandy.enabled", false)",
                                 R"("extensions.update.enabled", false)",
                                 R"("browser.safebrowsing.malware.enabled", false)",
                                 R"("browser.safebrowsing.phishing.enabled", false)",
                                 R"("browser.safebrowsing.downloads.enabled", false)",
                                 R"("network.captive-portal-service.enabled", false)",
                                 R"("network.connectivity-service.enabled", false)",
                                 R"("network.dns.disablePrefetch", true)",
                                 R"("browser.newtabpage.enabled", false)",
                                 R"("services.settings.server", "http://127.0.0.1:9/")",
                                 R"("network.proxy.type", 1)",
                                 R"("network.proxy.http", "127.0.0.1")",
                                 R"("network.proxy.http_port", 9)",
                                 R"("network.proxy.ssl", "127.0.0.1")",
                                 R"("network.proxy.ssl_port", 9)",
                                 R"("network.proxy.no_proxies_on", "localhost, 127.0.0.1")",
                                 R"("browser.sessionstore.resume_from_crash", false)"})
            prefs.write("user_pref(" + QByteArray(pref) + ");\n");
    }
    // --no-remote keeps this process from passing the address on to a Firefox that is already
    // running.
    return {"--no-remote", "--profile", profile};
}

// Everything is set on the command line, so no file is written here. A separate data folder makes
// this its own browser instance, and the basic password store keeps it from turning to the
// desktop's keyring.
QStringList chromiumOptions(const QString& profile) {
    // Loopback addresses bypass the proxy by default; everything else goes to one that is not there.
    return {"--no-sandbox",
            "--user-data-dir=" + profile,
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-default-apps",
            "--password-store=basic",
            "--disable-gpu",
            "--proxy-server=127.0.0.1:9"};
}

// The id is also the launcher's file name without .desktop, which startBrowser opens.
const Browser firefox{"firefox-esr", firefoxOptions};
const Browser chromium{"chromium", chromiumOptions};

// A page that is all one text area and tells the server when it has the focus and what it holds.
FakeHttpReply page(const QByteArray& title) {
    // Autofocus may take effect before the script has added its listener, so the script also
    // checks the active element once. The focus report carries the page's full address, which
    // tells the test which host is showing. The reply to a text report is the next address to
    // open; an empty reply leaves the page where it is.
    return FakeHttpReply{
        200,
        {{"Content-Type", "text/html; charset=utf-8"}},
        "<!doctype html><html><head><title>" + title +
            "</title></head><body style=\"margin:0\"><textarea id=\"t\" autofocus "
            "style=\"width:100vw;height:100vh;border:0\"></textarea><script>"
            "const t=document.getElementById('t');"
            "const tell=(p,b)=>fetch(p,{method:'POST',body:b}).then(r=>r.text());"
            "t.addEventListener('focus',()=>tell('/focused',location.href));"
            "if(document.activeElement===t)tell('/focused',location.href);"
            "t.addEventListener('input',()=>tell('/typed',t.value).then(n=>{if(n)location.href=n;}));"
            "</script></body></html>"};
}

class BrowserStyles : public Dictation, public ::testing::WithParamInterface<Browser> {
protected:
    // The browser goes first, while the fixture underneath is still up. It gets ten seconds to
    // close by itself before it is killed, and the last wait lets the killed process be collected.
    void TearDown() override {
        if (browser.state() != QProcess::NotRunning) {
            browser.terminate();
            if (!browser.waitForFinished(10000))
                browser.kill();
            browser.waitForFinished(5000);
        }
        Dictation::TearDown();
    }

    void serve() {
        // The custom provider's base address is this same server, so the program's speech and chat
        // requests reach the handler below along with the page's own.
        UserDefaults::shared().setValue("customProvider.baseURL", server.url("/v1").toString());
        other = QStringLiteral("http://127.0.0.1:%1/other").arg(server.port());
        server.setHandler([this](const FakeHttpRequest& request) {
            const QByteArray path = request.path();
            if (path == "/page")
                return page("Compose");
            if (path == "/other")
                return page("Compose again");
            if (path == "/focused") {
                // Overwritten by every report, so it holds the page that got the focus last.
                focusedOn = QString::fromUtf8(request.body);
                return FakeHttpReply::text(200, "");
            }
            if (path == "/typed") {
                // The page sends the whole content at each input event, so this passes through
                // partial texts while words are being entered. "Dear" gets an empty reply and the
                // page stays; the full "Dear reader." gets the other address.
                typed = QString::fromUtf8(request.body).trimmed();
                // Once the styled text is in, the page goes on to the other site.
                return FakeHttpReply::text(200, typed == "Dear reader." ? other.toUtf8() : QByteArray());
            }
            // Matched by its ending because the base address puts /v1 in front.
            if (path.endsWith("/chat/completions")) {
                // The test compares this count before and after the second dictation to show that
                // no chat request was made.
                ++chats;
                lastChat = chatUserText(request);
                return FakeHttpReply::json(200, R"({"choices":[{"message":{"content":"Dear reader."}}]})");
            }
            // Whatever matched nothing above is answered as a transcription, so this has to stay
            // last.
            return FakeHttpReply::json(200, R"({"text":"Hello from the cloud"})");
        });
    }

    // The browser as the desktop's menu starts it: the command of the entry in the user's folder, with
    // the test's own profile.
    ::testing::AssertionResult startBrowser(const QString& address) {
        const QString entry = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + "/" +
                              GetParam().desktopId + ".desktop";
        QFile file(entry);
        if (!file.open(QIODevice::ReadOnly))
            return ::testing::AssertionFailure() << "the program keeps no launcher " << entry.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        // An entry without the marker is not one the program wrote, and starting it would not test
        // the program's launcher.
        if (!text.contains(QString::fromLatin1(BrowserLaunchers::markerKey) + "=true"))
            return ::testing::AssertionFailure() << "the launcher is not the program's";
        QStringList command;
        // Stops at the first Exec line, as a desktop entry may have more of them in later action
        // groups. The 5 skips the length of "Exec=".
        for (const QString& line : text.split('\n')) {
            if (line.startsWith("Exec=")) {
                command = QProcess::splitCommand(line.mid(5));
                break;
            }
        }
        // Words such as %u are places for the desktop to fill in. They are dropped, and the
        // address is added at the end instead: "chromium %U" leaves just "chromium".
        command.removeIf([](const QString& word) { return word.startsWith('%'); });
        if (command.isEmpty())
            return ::testing::AssertionFailure() << "the launcher has no command";
        const QString program = command.takeFirst();
        browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser.setStandardOutputFile(QProcess::nullDevice());
        // The launcher's own arguments stay in front of the test's options, so whatever the
        // program added to the command takes effect here too.
        browser.start(program, command + GetParam().options(profile.path()) + QStringList{address});
        if (!browser.waitForStarted(10000))
            return ::testing::AssertionFailure() << "the browser did not start";
        return ::testing::AssertionSuccess();
    }

    // The page's text area has the focus, and the program reads the page's address from the browser.
    ::testing::AssertionResult waitForPage(const QString& host) {
        // With no window manager the browser's window gets the input focus from here, once it is shown.
        QElapsedTimer waited;
        waited.start();
        // The window may not exist yet, or the focus may come before the page is ready, so the
        // search and the focusing are repeated until the page reports itself or 90 seconds pass.
        while (!focusedOn.contains(host) && waited.elapsed() < 90000) {
            const ProgramResult windows = runProgram(
                "xdotool", {"search", "--onlyvisible", "--pid", QString::number(browser.processId())});
            // The first window found is taken; with no output this is an empty string and the pass
            // goes without focusing.
            const QString window = QString::fromUtf8(windows.output).split('\n').value(0).trimmed();
            if (!window.isEmpty())
                runProgram("xdotool", {"windowfocus", "--sync", window});
            // Gives the page up to two seconds to report before the next search.
            runUntil([&] { return focusedOn.contains(host); }, 2000);
        }
        if (!focusedOn.contains(host)) {
            QStringList seen;
            // The requests received show whether the browser never asked for the page or loaded it
            // without focus.
            for (const FakeHttpRequest& request : server.requests())
                seen << QString::fromUtf8(request.method + " " + request.target);
            return ::testing::AssertionFailure()
                   << "no page on " << host.toStdString()
                   << " got the focus; requests: " << seen.join(", ").toStdString();
        }
        ModeContext context;
        // Focus in the page does not mean that its address can be read yet, so the context is read
        // again until the host appears. The last reading is kept outside the lambda for the
        // failure text.
        if (!runUntil(
                [&] {
                    context = services_->modeContext().updateContext();
                    return context.website.contains(host);
                },
                30000))
            return ::testing::AssertionFailure() << "the website read in " << context.app.toStdString()
                                                 << " is " << context.website.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Declared before the process, so the folder is removed after the process object is gone.
    QTemporaryDir profile;
    QProcess browser;
    QString other;
    QString focusedOn;
    QString typed;
    QString lastChat;
    int chats = 0;
    // Owned here because the mode selection is given a plain pointer to it.
    std::unique_ptr<ModesViewModel> modes;
};

} // namespace

TEST_P(BrowserStyles, AStyleForTheSiteRewritesWhatIsDictatedIntoItsPageAndOnlyThere) {
    // A fatal failure inside a helper leaves just that helper, so it has to be checked for here to
    // end the test.
    ASSERT_NO_FATAL_FAILURE(useCloudProvider());
    serve();
    UserDefaults::shared().setValue(LanguageModelSettings::preferredProviderKey, "custom");
    UserDefaults::shared().setValue(ModeProcessingService::stylesEnabledKey, true);
    // The mode lists no applications, so the website alone can select it.
    services_->modes().saveMode(
        Mode{.name = "Site", .prompt = "Make it a letter", .apps = {}, .websites = {"localhost"}}, 0);
    modes = std::make_unique<ModesViewModel>(services_->modes(), services_->modeContext());
    services_->modeSelection().setModeCatalog(modes.get());
    makeCoordinator();

    // The site the style names.
    ASSERT_TRUE(startBrowser(QStringLiteral("http://localhost:%1/page").arg(server.port())));
    ASSERT_TRUE(waitForPage("localhost"));
    dictate();
    // Waits for the exact text, as partial contents are reported on the way.
    ASSERT_TRUE(runUntil([&] { return typed == "Dear reader."; }, 30000)) << typed.toStdString();
    // The chat request must end with the transcribed words, a blank line and then the style's
    // instruction.
    EXPECT_TRUE(lastChat.endsWith("Hello from the cloud\n\nInstruction: " +
                                  ModeProcessingService::instruction("Make it a letter")))
        << lastChat.toStdString();
    // The first delivery has to be over before a second dictation starts.
    EXPECT_TRUE(waitForDeliveryEnd());

    // The page went on to another site: the same words stay as they were said.
    ASSERT_TRUE(waitForPage("127.0.0.1"));
    const int chatsBefore = chats;
    dictate();
    // Until the new page reports, typed still holds "Dear reader.", so this cannot pass on the old
    // value. The new page starts with an empty text area, so nothing from the first dictation is
    // mixed in.
    ASSERT_TRUE(runUntil([&] { return typed == "Hello from the cloud"; }, 30000)) << typed.toStdString();
    // Matching text alone would not show that the chat model was left out; the unchanged count
    // does.
    EXPECT_EQ(chats, chatsBefore);
    EXPECT_TRUE(waitForDeliveryEnd());
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserStyles, ::testing::Values(firefox, chromium),
                         [](const ::testing::TestParamInfo<Browser>& info) {
                             // GoogleTest allows no hyphen in a test name, so "firefox-esr" cannot
                             // be used as it is. The string_view compares the characters, not the
                             // pointers.
                             return info.param.desktopId == std::string_view("chromium") ? "Chromium"
                                                                                         : "Firefox";
                         });
