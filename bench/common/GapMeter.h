#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace quorvi::bench {

// How long the GUI thread stands still: a precise timer on it fires every 5 ms and has a
// widget painted again every third firing (about 60 frames a second, as an animation would);
// the longest time between two firings is the longest stop. Spans can be cut so that each
// phase of a benchmark gets its own longest gap.
class GapMeter {
public:
    explicit GapMeter(QWidget* painted);
    GapMeter(const GapMeter&) = delete;
    GapMeter& operator=(const GapMeter&) = delete;

    // Starts the first span now.
    void start();
    // Stops; the time since the last firing counts as a gap of the current span.
    void stop();
    // The longest gap of the current span, the time since the last firing included; the
    // next span starts now.
    double takeLongestMs();
    // The longest gap of the current span so far (after stop(): of the last span).
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    void fired();
    void closeGap();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QPointer<QWidget> m_painted;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_firings = 0;
};

} // namespace quorvi::bench
