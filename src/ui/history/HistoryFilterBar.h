#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace quorvi {
class HistoryBrowsing;
class HistoryState;
} // namespace quorvi

namespace quorvi::ui {
class FilledButton;
}

namespace quorvi::ui::history {

// The filter band: the search field with its clear button, the "Updated" note and the
// switch between the timeline, grid and list layouts.
class HistoryFilterBar : public QWidget {
    Q_OBJECT
public:
    HistoryFilterBar(HistoryState& state, const HistoryBrowsing& browsing, QWidget* parent = nullptr);

    // Brings the field, the clear button, the note and the switch in line with the state.
    void refresh();

    QLineEdit* searchField() const { return m_search; }
    FilledButton* clearButton() const { return m_clear; }
    QLabel* updatedLabel() const { return m_updated; }
    FilledButton* layoutButton(int mode) const { return m_modeButtons[mode]; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    HistoryState& m_state;
    const HistoryBrowsing& m_browsing;
    QLineEdit* m_search;
    FilledButton* m_clear;
    QLabel* m_updated;
    FilledButton* m_modeButtons[3] = {};
    QTimer m_ageTimer; // keeps the relative "Updated" age current while shown
};

} // namespace quorvi::ui::history
