#pragma once

#include <QWidget>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/HistoryEntry.h"
#include "core/state/MainWindowModel.h"

class QVBoxLayout;

namespace quorvi {
class SupabaseAuthManager;
}

namespace quorvi::ui {

class SidebarColumn;
class TopNavigationBar;

// The main window: the top bar above the sidebar column and the selected section. It owns
// the window's model; the start-up sequence runs when it comes on screen and the clean-up
// when it goes off screen.
class ModernContentView : public QWidget {
    Q_OBJECT
public:
    ModernContentView(std::optional<SupportedBrowser> preferredBrowser, QList<AdvancedBrowsingEntry> preloadedData,
                      qint64 totalEntryCount, SupabaseAuthManager& auth, MainWindowServices services = {},
                      QWidget* parent = nullptr);
    ~ModernContentView() override;

    MainWindowModel& model() { return *m_model; }
    TopNavigationBar* topBar() const { return m_topBar; }
    SidebarColumn* sidebarColumn() const { return m_sidebarColumn; }
    // The selected section's view in the main area.
    QWidget* sectionView() const { return m_section; }
    QWidget* mainArea() const { return m_mainArea; }

    // The start-up sequence runs before the section views see their own show events, so
    // they find the window's state already set up.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showSection();

    MainWindowModel* m_model = nullptr;
    TopNavigationBar* m_topBar = nullptr;
    SidebarColumn* m_sidebarColumn = nullptr;
    QWidget* m_mainArea = nullptr;
    QVBoxLayout* m_mainLayout = nullptr;
    QWidget* m_section = nullptr;
};

} // namespace quorvi::ui
