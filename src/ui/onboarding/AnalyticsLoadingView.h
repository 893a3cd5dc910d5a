#pragma once

#include <QWidget>

class QLabel;

namespace quorvi {
class HistoryLoad;
}

namespace quorvi::ui {

// One figure of the load screen: a number over an upper-case caption.
class StatisticView : public QWidget {
    Q_OBJECT
public:
    StatisticView(const QString& value, const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;
    QString label() const { return m_label; }

private:
    QLabel* m_value = nullptr;
    QString m_label;
};

// The history load screen: the browser's logo and heading, the step caption, a progress bar
// with its percentage, the Total / Processed / Ready figures and, at the end, the completion
// mark. It starts the load when it is first shown.
class AnalyticsLoadingView : public QWidget {
    Q_OBJECT
public:
    AnalyticsLoadingView(HistoryLoad& load, QWidget* parent = nullptr);

    QString captionText() const;
    QString percentText() const;
    bool showsStatistics() const;
    QList<StatisticView*> statistics() const;
    bool showsCompletionMark() const;
    QString completionText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    HistoryLoad& m_load;
    bool m_started = false;
    QLabel* m_caption = nullptr;
    QWidget* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QWidget* m_stats = nullptr;
    StatisticView* m_total = nullptr;
    StatisticView* m_processed = nullptr;
    StatisticView* m_ready = nullptr;
    QWidget* m_mark = nullptr;
    QLabel* m_completion = nullptr;
};

} // namespace quorvi::ui
