#include "ui/components/ToggleSwitch.h"

#include <QPainter>

#include "ui/components/Theme.h"

namespace quorvi::ui {

ToggleSwitch::ToggleSwitch(const QColor& tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(40, 24);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? m_tint : Theme::black(Theme::Opacity::switchTrack));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Theme::black(Theme::Opacity::knobShadow));
    p.drawEllipse(QRectF(x, track.top() + 2.6, d, d));
    p.setBrush(Theme::white());
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

} // namespace quorvi::ui
