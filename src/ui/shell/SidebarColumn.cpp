#include "ui/shell/SidebarColumn.h"

#include <QPainter>
#include <QVariantAnimation>

#include "ui/components/Theme.h"
#include "ui/shell/SectionSidebar.h"

namespace quorvi::ui {

SidebarColumn::SidebarColumn(SidebarBuilder buildSidebar, QWidget* parent)
    : QWidget(parent)
    , m_buildSidebar(std::move(buildSidebar))
{
    setObjectName(QStringLiteral("sidebarColumn"));
    setFixedWidth(kWidth);
    m_sidebar = m_buildSidebar(this);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        setFixedWidth(v.toInt());
        placeSidebar();
    });
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (!m_shown && m_sidebar) {
            // The sidebar leaves the window; it is built anew when it comes back.
            m_sidebar->hide();
            m_sidebar->deleteLater();
            m_sidebar = nullptr;
            hide();
        }
    });
}

SectionSidebar* SidebarColumn::sidebar() const
{
    return m_sidebar;
}

bool SidebarColumn::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void SidebarColumn::setSidebarShown(bool shown, bool animated)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_slide->stop();
    if (shown) {
        if (!m_sidebar) {
            m_sidebar = m_buildSidebar(this);
            placeSidebar();
            m_sidebar->show();
        }
        show();
    }
    const int from = isVisible() ? width() : 0;
    const int to = shown ? kWidth : 0;
    if (!animated) {
        setFixedWidth(to);
        placeSidebar();
        Q_EMIT m_slide->finished();
        return;
    }
    setFixedWidth(from);
    placeSidebar();
    m_slide->setStartValue(from);
    m_slide->setEndValue(to);
    m_slide->start();
}

void SidebarColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSidebar();
}

void SidebarColumn::placeSidebar()
{
    if (m_sidebar)
        m_sidebar->setGeometry(width() - kWidth, 0, kWidth, height());
}

void SidebarColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::white());
    p.fillRect(rect(), Theme::gray(Theme::Opacity::backdropFill));
    p.fillRect(QRect(width() - 1, 0, 1, height()), Theme::gray(Theme::Opacity::softBorder));
}

} // namespace quorvi::ui
