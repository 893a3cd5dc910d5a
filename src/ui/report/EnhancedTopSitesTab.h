#pragma once

#include <QList>
#include <QWidget>

#include "core/models/WeeklyReport.h"

namespace quorvi::ui::report {

// The report's most visited domains as ranked rows, each with a bar as long as its count
// relative to the first domain's.
class EnhancedTopSitesTab : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kTrackWidth = 80;

    explicit EnhancedTopSitesTab(const WeeklyReport& report, QWidget* parent = nullptr);

    // visitCount x 80 / the first domain's count, per row.
    static qreal barWidth(qint64 visitCount, qint64 largestCount);
    int rowCount() const { return m_rows; }
    QStringList rowTexts() const;

private:
    int m_rows = 0;
};

// A short horizontal bar: a gray track and a gradient fill of a given width.
class RelativeBar : public QWidget {
    Q_OBJECT
public:
    RelativeBar(qreal trackWidth, qreal fillWidth, const QColor& track, const QColor& fillFrom, const QColor& fillTo,
                QWidget* parent = nullptr);
    qreal fillWidth() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_fill;
    QColor m_track;
    QColor m_from;
    QColor m_to;
};

} // namespace quorvi::ui::report
