#pragma once

#include <QList>
#include <QWidget>

class QScrollArea;

namespace quorvi {
class OnboardingFlow;
}

namespace quorvi::ui {

class OnboardingBrowserCard;

// The first onboarding page: the detected browsers as a grid of cards (at most four columns)
// and, once one is chosen, Continue; with no browser, a notice and nothing to press.
class BrowserChoicePage : public QWidget {
    Q_OBJECT
public:
    BrowserChoicePage(OnboardingFlow& flow, QWidget* parent = nullptr);

    QList<OnboardingBrowserCard*> cards() const { return m_cards; }
    // Continue, present once a browser is chosen.
    QWidget* continueButton() const { return m_continue; }
    bool showsEmptyState() const { return m_empty != nullptr; }
    int columnCount() const { return m_columns; }

private:
    void refresh();
    void scrollToContinue();

    OnboardingFlow& m_flow;
    QScrollArea* m_scroll = nullptr;
    QList<OnboardingBrowserCard*> m_cards;
    QWidget* m_continue = nullptr;
    QWidget* m_empty = nullptr;
    int m_columns = 0;
};

} // namespace quorvi::ui
