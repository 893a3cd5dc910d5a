// quorvi-fake-ollama: the tests' stand-in model server on the real port, so the program can
// be tried end to end on a machine without an Ollama server. Answers embeddings with hashed
// word counts (or, with --model-like, with vectors written as a real embedding model's server
// writes them) and every question with one fixed reply.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include "fakes/FakeOllamaServer.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvi-fake-ollama"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in Ollama server on 127.0.0.1 for trying Quorvi."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default 11434)."),
                                  QStringLiteral("port"), QStringLiteral("11434"));
    QCommandLineOption replyOption(QStringLiteral("reply"), QStringLiteral("The answer to every generation request."),
                                   QStringLiteral("text"));
    QCommandLineOption modelLikeOption(
        QStringLiteral("model-like"),
        QStringLiteral("Answer embeddings with 768 single-precision values around 0, each written in full as a real "
                       "model server writes it, instead of hashed word counts."));
    parser.addOption(portOption);
    parser.addOption(replyOption);
    parser.addOption(modelLikeOption);
    parser.process(app);

    quorvi::testing::FakeOllamaServer server;
    if (parser.isSet(replyOption))
        server.setGenerateReply(parser.value(replyOption));
    server.setModelLikeVectors(parser.isSet(modelLikeOption));
    QTextStream out(stdout);
    const quint16 port = quint16(parser.value(portOption).toUInt());
    if (!server.listen(port)) {
        QTextStream(stderr) << "Cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    out << "Stand-in model server listening on " << server.baseUrl().toString() << Qt::endl;
    QObject::connect(
        &server, &quorvi::testing::FakeOllamaServer::requestReceived, &app,
        [&out](const QByteArray& method, const QByteArray& path) { out << method << ' ' << path << Qt::endl; });
    return app.exec();
}
