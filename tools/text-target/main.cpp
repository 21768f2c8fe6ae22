// A text field in a process of its own for end-to-end tests to type and paste into.
//
//   text-target OUTPUT_FILE [INITIAL_TEXT]
//
// Keeps OUTPUT_FILE equal to the field's text (replaced whole on every change, so a reader never sees
// half a write) and prints "ready <window id>" once the window is shown and the field has the keyboard
// focus. INITIAL_TEXT starts out selected, and is offered as the PRIMARY selection, as if the user had
// just selected it.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

bool writeText(const QString& path, const QString& text) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: text-target OUTPUT_FILE [INITIAL_TEXT]\n");
        return 2;
    }
    const QString outputPath = QString::fromLocal8Bit(argv[1]);
    const QString initialText = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    QWidget window;
    window.setWindowTitle("text-target");
    auto* edit = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    window.resize(400, 80);

    edit->setText(initialText);
    if (!writeText(outputPath, initialText)) {
        std::fprintf(stderr, "text-target: cannot write %s\n", argv[1]);
        return 1;
    }
    QObject::connect(edit, &QLineEdit::textChanged, [&](const QString& text) {
        if (!writeText(outputPath, text))
            std::fprintf(stderr, "text-target: cannot write %s\n", argv[1]);
    });

    window.show();
    window.activateWindow();
    edit->setFocus();
    if (!initialText.isEmpty()) {
        edit->selectAll();
        if (QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(initialText, QClipboard::Selection);
    }

    // Focus arrives asynchronously from the X server; "ready" promises that typed keys land in the field.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.isActiveWindow() || !edit->hasFocus())
            return;
        poll.stop();
        std::printf("ready %llu\n", static_cast<unsigned long long>(window.winId()));
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}
