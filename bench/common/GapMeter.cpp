#include "common/GapMeter.h"

#include <algorithm>

namespace quorvi::bench {

GapMeter::GapMeter(QWidget* painted)
    : m_painted(painted)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { fired(); });
}

void GapMeter::start()
{
    m_last = 0;
    m_longest = 0;
    m_firings = 0;
    m_clock.start();
    m_timer.start();
}

void GapMeter::stop()
{
    m_timer.stop();
    closeGap();
}

double GapMeter::takeLongestMs()
{
    closeGap();
    const double longest = longestMs();
    m_longest = 0;
    return longest;
}

void GapMeter::fired()
{
    closeGap();
    if (++m_firings % 3 == 0 && m_painted)
        m_painted->update();
}

void GapMeter::closeGap()
{
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
}

} // namespace quorvi::bench
