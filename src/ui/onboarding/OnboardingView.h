#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/onboarding/OnboardingFlow.h"

namespace quorvi::ui {

class CrossFadeStack;

// The first-run onboarding as one full-window widget: browser choice, history load, size
// choice and embedding generation, always forward, each page fading in. Once embeddings for
// the chosen entries are stored it sends `completed` (once) with the chosen browser, the
// prepared entries and their number; the root view takes it from there.
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingView(QList<BrowserInfo> availableBrowsers, OnboardingServices services = {},
                            QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingFlow& flow() { return *m_flow; }
    QWidget* currentPage() const;
    // A page change is fading in.
    bool isFading() const;

Q_SIGNALS:
    void completed(std::optional<quorvi::SupportedBrowser> browser, const QList<quorvi::AdvancedBrowsingEntry>& entries,
                   qint64 count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(OnboardingFlow::Page page);
    QWidget* makePage(OnboardingFlow::Page page);

    OnboardingFlow* m_flow = nullptr;
    CrossFadeStack* m_stack = nullptr; // holds the page
};

} // namespace quorvi::ui
