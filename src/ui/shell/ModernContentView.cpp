#include "ui/shell/ModernContentView.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/shell/SectionRegistry.h"
#include "ui/shell/SectionSidebar.h"
#include "ui/shell/SidebarColumn.h"
#include "ui/shell/TopNavigationBar.h"

namespace quorvi::ui {

ModernContentView::ModernContentView(std::optional<SupportedBrowser> preferredBrowser,
                                     QList<AdvancedBrowsingEntry> preloadedData, qint64 totalEntryCount,
                                     SupabaseAuthManager& auth, MainWindowServices services, QWidget* parent)
    : QWidget(parent)
    , m_model(
          new MainWindowModel(preferredBrowser, std::move(preloadedData), totalEntryCount, std::move(services), this))
{
    setObjectName(QStringLiteral("modernContentView"));
    fillBackground(this, Theme::white());

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Theme::Metrics::none);
    stack->setSpacing(0);
    m_topBar = new TopNavigationBar(m_model->frameState(), auth, this);
    stack->addWidget(m_topBar);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(Theme::Metrics::none);
    row->setSpacing(0);
    m_sidebarColumn = new SidebarColumn(
        [model = m_model](QWidget* parent) {
            return new SectionSidebar(model->frameState(), model->historyLoading(), sidebarBlockBuilder(*model),
                                      parent);
        },
        this);
    row->addWidget(m_sidebarColumn);
    m_mainArea = new QWidget(this);
    m_mainArea->setObjectName(QStringLiteral("mainContentArea"));
    m_mainArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_mainLayout = new QVBoxLayout(m_mainArea);
    m_mainLayout->setContentsMargins(Theme::Metrics::none);
    m_mainLayout->setSpacing(0);
    row->addWidget(m_mainArea, 1);
    stack->addLayout(row, 1);

    m_sidebarColumn->setSidebarShown(m_model->frameState().sidebarVisible(), false);
    showSection();

    connect(&m_model->frameState(), &FrameState::changed, this, [this](FrameState::Field field) {
        if (field == FrameState::Field::selectedSection)
            showSection();
        else if (field == FrameState::Field::sidebarVisible)
            m_sidebarColumn->setSidebarShown(m_model->frameState().sidebarVisible());
    });
}

ModernContentView::~ModernContentView()
{
    m_model->onDisappear();
    // The views go before the model they show.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void ModernContentView::setVisible(bool visible)
{
    const bool appearing = visible && !isVisible() && (isWindow() || parentWidget()->isVisible());
    if (appearing)
        m_model->onAppear();
    QWidget::setVisible(visible);
}

void ModernContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_model->onAppear();
}

void ModernContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->onDisappear();
}

void ModernContentView::showSection()
{
    if (m_section) {
        m_mainLayout->removeWidget(m_section);
        m_section->hide();
        m_section->deleteLater();
    }
    m_section = sectionEntry(m_model->frameState().selectedSection()).mainView(*m_model, m_mainArea);
    m_mainLayout->addWidget(m_section);
    if (m_mainArea->isVisible())
        m_section->show();
}

} // namespace quorvi::ui
