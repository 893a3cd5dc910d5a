#pragma once

#include <QWidget>

class QLabel;
class QStackedLayout;
class QAbstractButton;

namespace quorvi {
class EmbeddingRun;
}

namespace quorvi::ui {

// The embedding page: a fixed header over one of five views chosen from the run's state:
// ready, progress (a ring with its percentage, the batch and the entry counts),
// verification, complete or error (with "Try Again"). It starts the run's appearance step
// when first shown.
class EmbeddingGenerationView : public QWidget {
    Q_OBJECT
public:
    enum class State {
        ready,
        progress,
        verification,
        complete,
        error
    };

    EmbeddingGenerationView(EmbeddingRun& run, QWidget* parent = nullptr);

    State state() const { return m_state; }
    // The visible texts of the current view, top to bottom.
    QStringList visibleTexts() const;
    QString percentText() const;
    QAbstractButton* tryAgainButton() const { return m_tryAgain; }
    QAbstractButton* startButton() const { return m_start; }

    static State chooseState(const EmbeddingRun& run);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    EmbeddingRun& m_run;
    bool m_appeared = false;
    State m_state = State::ready;
    QStackedLayout* m_views = nullptr;
    QList<QWidget*> m_pages;
    QLabel* m_readyFound = nullptr;
    QWidget* m_ring = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_batch = nullptr;
    QLabel* m_counts = nullptr;
    QLabel* m_verification = nullptr;
    QLabel* m_completeCount = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_error = nullptr;
    QAbstractButton* m_tryAgain = nullptr;
    QAbstractButton* m_start = nullptr;
};

} // namespace quorvi::ui
