#include "core/auth/KeychainAuthStorage.h"

#include <qt6keychain/keychain.h>

namespace quorvi {

const QString KeychainAuthStorage::serviceName = QStringLiteral("org.quorvi.Quorvi.auth");

KeychainAuthStorage::KeychainAuthStorage(QString service)
    : m_service(std::move(service))
{
}

void KeychainAuthStorage::store(const QString& key, const QByteArray& data, Done done)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setBinaryData(data);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        if (j->error() == QKeychain::NoError)
            done(std::nullopt);
        else
            done(j->errorString());
    });
    job->start();
}

void KeychainAuthStorage::retrieve(const QString& key, std::function<void(ReadResult)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        if (j->error() == QKeychain::NoError)
            done({read->binaryData(), std::nullopt});
        else if (j->error() == QKeychain::EntryNotFound)
            done({std::nullopt, std::nullopt});
        else
            done({std::nullopt, j->errorString()});
    });
    job->start();
}

void KeychainAuthStorage::remove(const QString& key, Done done)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [done = std::move(done)](QKeychain::Job* j) {
        if (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound)
            done(std::nullopt);
        else
            done(j->errorString());
    });
    job->start();
}

} // namespace quorvi
