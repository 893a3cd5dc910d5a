#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "core/platform/UserDefaults.h"

namespace quorvi::testing {

// A sandbox for one test: home, applications root and temporary folder inside a fresh
// temporary folder, user defaults in a file of their own, and the printed lines
// captured. Everything is put back when it goes away.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString applicationsRoot() const;
    QString temporary() const;
    platform::UserDefaults& defaults() { return *m_defaults; }

    // Lines printed since the start or the last take.
    QStringList printed() const { return m_printed; }
    QStringList takePrinted();

    // Helpers for fixture trees: create a folder or a file (parents included) below root().
    QString makeDir(const QString& relative) const;
    QString makeFile(const QString& relative, const QByteArray& contents = {}) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::UserDefaults> m_defaults;
    QStringList m_printed;
};

} // namespace quorvi::testing
