#include "ui/components/ScreenCrossFade.h"

#include <QPainter>

#include "ui/components/Theme.h"

namespace quorvi::ui {

ScreenCrossFade::ScreenCrossFade(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("screenCrossFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
}

void ScreenCrossFade::begin(const QPixmap& leaving, QWidget* incoming)
{
    m_leaving = leaving;
    m_incoming = incoming;
    m_incomingPicture = QPixmap();
    m_progress = 0.0;
    setGeometry(parentWidget() ? parentWidget()->rect() : rect());
    raise();
    show();
    update();
}

void ScreenCrossFade::setProgress(qreal progress)
{
    m_progress = qBound<qreal>(0.0, progress, 1.0);
    // One picture per change, taken at the first step that shows it: the incoming screen has
    // been shown and laid out by then, and every later frame only blends the two pictures.
    if (m_incoming && m_progress > 0.0 && m_incomingPicture.isNull())
        m_incomingPicture = m_incoming->grab();
    update();
}

void ScreenCrossFade::end()
{
    hide();
    m_leaving = QPixmap();
    m_incomingPicture = QPixmap();
    m_incoming = nullptr;
}

void ScreenCrossFade::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::white());
    if (!m_leaving.isNull()) {
        painter.setOpacity(1.0 - m_progress);
        painter.drawPixmap(QPoint(0, 0), m_leaving);
    }
    if (!m_incomingPicture.isNull()) {
        painter.setOpacity(m_progress);
        painter.drawPixmap(QPoint(0, 0), m_incomingPicture);
    }
}

} // namespace quorvi::ui
