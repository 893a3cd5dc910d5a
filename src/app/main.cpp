#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvi"));
    QApplication::setOrganizationName(QStringLiteral("Quorvi"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quorvi"));
    window.setMinimumSize(1200, 800);
    window.show();
    return app.exec();
}
