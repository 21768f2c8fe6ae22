#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvellan");
    QApplication::setOrganizationName("Corvellan");
    QApplication::setQuitOnLastWindowClosed(false);
    return app.exec();
}
