#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/Timestamp.h"
#include "core/platform/UserDefaultsKeys.h"

class QSettings;

namespace quorvi::platform {

// The user defaults: small typed values under the fixed keys of UserDefaultsKeys.h, kept
// with QSettings. Every value is stored with its kind, so the kind survives a restart;
// reads of a typed value answer nothing when the key is absent or holds another kind of
// value (a stored text "100" is no integer, "true" no Boolean). A double read also takes
// a stored integer. Used on the GUI thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    // The application's own settings store.
    UserDefaults();
    // A store kept in the given INI file (tests, and anything that must not touch the
    // user's real settings).
    explicit UserDefaults(const QString& iniFilePath);
    ~UserDefaults() override;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The standard store used by the program; tests install their own (not owned),
    // nullptr restores the default one.
    static UserDefaults& standard();
    static void setStandard(UserDefaults* defaults);

    bool contains(const QString& key) const;
    void remove(const QString& key);
    // The value as the settings file holds it (kinds appear as their tagged texts).
    QVariant value(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<Timestamp> dateValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setDate(const QString& key, Timestamp value);
    void setString(const QString& key, const QString& value);

    // Data values: byte strings that may be large (the embedding store). Each lives in a
    // file of its own next to the settings file, so reading or writing any other value
    // never touches it; a write replaces the file atomically. contains() and remove()
    // cover them too.
    std::optional<QByteArray> dataValue(const QString& key) const;
    // False when the file could not be written; the previous value then stays.
    bool setDataValue(const QString& key, const QByteArray& value);
    // The file that holds the key's data value (it may not exist).
    QString dataFilePath(const QString& key) const;

    // Writes pending changes to permanent storage; false when the settings file could not be
    // written, whole: it then holds what it held before, and the changes stay pending for the
    // next write, whoever makes it; changes that failed are also written at quit. Each call
    // tells of its own write, whatever earlier ones did. The changes set and not synced are
    // written on a later turn of the event loop, through sync() as well.
    bool sync();
    // The system's reason why the last sync() failed ("No space left on device"); empty after
    // one that worked, or when the system gave none.
    QString syncFailureReason() const { return m_syncFailureReason; }
    // Where the settings file lives.
    QString fileName() const;
    // The folders the settings and the data values are written in (each write leaves a
    // temporary file there if it is killed).
    QStringList writeFolders() const;

Q_SIGNALS:
    // A write of the settings file has ended, whichever part of the program asked for it:
    // `written` as sync() answers.
    void writeEnded(bool written);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();

    std::function<std::unique_ptr<QSettings>()> m_open; // a new object on the same store
    std::unique_ptr<QSettings> m_settings;
    QString m_syncFailureReason;
    bool m_changesKept = false;      // the last write failed: its changes wait for the next
    bool m_writingOnRequest = false; // sync() runs for the settings object's own request
};

} // namespace quorvi::platform
