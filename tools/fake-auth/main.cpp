// quorvi-fake-auth: the tests' stand-in sign-in backend, so the sign-in can be tried on this
// computer without a hosted project. Its approval page signs in one made-up user.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "fakes/FakeAuthBackend.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvi-fake-auth"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in sign-in backend on 127.0.0.1 for trying Quorvi."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 54321)."),
                                  QStringLiteral("port"), QStringLiteral("54321"));
    QCommandLineOption keyOption(QStringLiteral("anon-key"), QStringLiteral("The public key callers must send."),
                                 QStringLiteral("key"), QStringLiteral("local-test-key"));
    parser.addOption(portOption);
    parser.addOption(keyOption);
    parser.process(app);

    quorvi::testing::FakeAuthBackend backend;
    backend.anonKey = parser.value(keyOption);
    QTextStream out(stdout);
    const quint16 port = quint16(parser.value(portOption).toUInt());
    if (!backend.listen(port)) {
        QTextStream(stderr) << "Cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    out << "Stand-in sign-in backend listening on " << backend.projectUrl() << Qt::endl;
    QObject::connect(&backend, &quorvi::testing::FakeAuthBackend::requestReceived, &app,
                     [&out](const QByteArray& method, const QByteArray& target) {
                         // The path only: queries carry codes and challenges.
                         out << method << ' ' << target.split('?').value(0) << Qt::endl;
                     });
    return app.exec();
}
