#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "core/models/WeeklyReport.h"

class QLabel;

namespace quorvi::ui::report {

class ChartColumn;

// The report's weekdays as a column chart: a title line with its badge, one column per
// weekday with visits, and a line naming the peak day. The columns stand at their
// minimum height for half a second after the chart comes on screen, then grow.
class AIEnhancedDailyChart : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kTrackHeight = 120;
    static constexpr qreal kMinimumHeight = 20;

    explicit AIEnhancedDailyChart(const WeeklyReport& report, QWidget* parent = nullptr);

    // max(20, visitCount / maxVisitCount x 120 x progress).
    static qreal columnHeight(qint64 visitCount, qint64 maxVisitCount, qreal progress);
    static QString insightText(const QString& peakDay, qint64 peakVisitCount);

    qreal animationProgress() const { return m_progress; }
    QList<qreal> columnHeights() const;
    QStringList columnLabels() const;
    QString insight() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setProgress(qreal progress);

    WeeklyReport m_report;
    qint64 m_maxVisitCount = 1;
    qreal m_progress = 0;
    bool m_started = false;
    QList<ChartColumn*> m_columns;
    QStringList m_labels;
    QLabel* m_insight = nullptr;
    QTimer m_delay;
    QVariantAnimation m_grow;
};

// One column of the chart: a gray track 35 by 120 with a green column of a given height.
class ChartColumn : public QWidget {
    Q_OBJECT
public:
    explicit ChartColumn(QWidget* parent = nullptr);
    void setColumnHeight(qreal height);
    qreal columnHeight() const { return m_height; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_height = 0;
};

} // namespace quorvi::ui::report
