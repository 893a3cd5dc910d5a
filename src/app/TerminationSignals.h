#pragma once

#include <QObject>

class QSocketNotifier;

namespace quorvi::app {

// Turns SIGTERM and SIGINT into an ordinary quit of the event loop, so a program asked to
// stop removes its temporary copies and writes what it still holds, as when its last
// window closes. A signal handler may do almost nothing: it only writes a byte to a pipe
// that the event loop watches.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace quorvi::app
