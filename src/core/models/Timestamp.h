#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace quorvi {

// An instant with microsecond precision. Browser history keeps visit times in
// microseconds; QDateTime keeps milliseconds only, so visit times live here and are
// turned into QDateTime just for display.
class Timestamp {
public:
    constexpr Timestamp() = default;

    static constexpr Timestamp fromUnixMicros(qint64 micros) { return Timestamp(micros); }
    static Timestamp fromUnixSeconds(double seconds);
    static Timestamp fromDateTime(const QDateTime& dateTime);
    // Chromium's visit times: microseconds since 1601-01-01 00:00:00 UTC.
    static Timestamp fromWebKitMicros(qint64 micros);
    // Seconds since 2001-01-01 00:00:00 UTC, the reference date of the stored embeddings.
    static Timestamp fromReferenceSeconds(double seconds);

    constexpr qint64 unixMicros() const { return m_micros; }
    double referenceSeconds() const;
    QDateTime toDateTime() const;
    QDateTime toLocalDateTime() const { return toDateTime().toLocalTime(); }

    // Seconds from other to this instant (negative when other is later).
    double secondsSince(const Timestamp& other) const { return (double(m_micros) - double(other.m_micros)) / 1e6; }
    Timestamp addSeconds(double seconds) const;

    constexpr auto operator<=>(const Timestamp&) const = default;

    static constexpr qint64 kWebKitToUnixMicros = 11644473600LL * 1000000LL;
    static constexpr qint64 kReferenceToUnixSeconds = 978307200LL;

    // Whole seconds since 1970, rounded towards the past.
    qint64 floorUnixSeconds() const;

private:
    constexpr explicit Timestamp(qint64 micros)
        : m_micros(micros)
    {
    }
    qint64 m_micros = 0;
};

size_t qHash(const Timestamp& t, size_t seed = 0);

} // namespace quorvi
