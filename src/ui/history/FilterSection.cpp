#include "ui/history/FilterSection.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ui/components/Theme.h"
#include "ui/history/HistoryPainting.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

// The header row: symbol, title, flexible space, chevron; on a light rounded fill.
class FilterSection::Header : public QAbstractButton {
public:
    Header(const QString& title, const QString& icon, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(title);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool expanded = true;

    QSize sizeHint() const override
    {
        const QFontMetrics fm(Theme::uiFont(12, QFont::Medium));
        return {12 + 14 + 8 + fm.horizontalAdvance(text()) + 8 + 12 + 12, fm.height() + 16};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::gray(Theme::Opacity::panelFill));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        qreal x = 12;
        drawSymbol(&painter, QRectF(x, 0, 14, height()), m_icon, 12, Theme::black(Theme::Opacity::secondaryText));
        x += 14 + 8;
        const qreal chevronLeft = width() - 12 - 12;
        drawElidedText(&painter, QRectF(x, 0, chevronLeft - 8 - x, height()), text(), Theme::uiFont(12, QFont::Medium),
                       Theme::black(Theme::Opacity::primaryText));
        drawSymbol(&painter, QRectF(chevronLeft, 0, 12, height()),
                   expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 10,
                   Theme::black(Theme::Opacity::tertiaryText));
    }

private:
    QString m_icon;
};

FilterSection::FilterSection(const QString& title, const QString& icon, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("filterSection:") + title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::Metrics::none);
    column->setSpacing(8);
    m_header = new Header(title, icon, this);
    m_header->setObjectName(QStringLiteral("filterSectionHeader"));
    column->addWidget(m_header);

    // The content sits in a clipping holder whose height animates; the content fades.
    m_clip = new QWidget(this);
    auto* clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(8, 0, 0, 0);
    clipLayout->setSpacing(0);
    clipLayout->addWidget(content);
    clipLayout->setAlignment(content, Qt::AlignTop);
    column->addWidget(m_clip);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal t = value.toReal();
        if (m_fade)
            m_fade->setOpacity(t);
        m_clip->setMaximumHeight(qRound(t * m_clip->sizeHint().height()));
    });
    connect(m_animation, &QAbstractAnimation::finished, this, [this] {
        m_clip->setVisible(m_expanded);
        m_clip->setMaximumHeight(QWIDGETSIZE_MAX);
        // The fade is installed only while it runs.
        m_clip->setGraphicsEffect(nullptr);
    });
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

QWidget* FilterSection::header() const
{
    return m_header;
}

QString FilterSection::chevronSymbol() const
{
    return m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

void FilterSection::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_header->expanded = expanded;
    m_header->update();
    m_animation->stop();
    m_clip->setVisible(true);
    if (!m_fade) {
        m_fade = new QGraphicsOpacityEffect(m_clip);
        m_clip->setGraphicsEffect(m_fade);
    }
    m_animation->setDirection(expanded ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_animation->start();
}

} // namespace quorvi::ui::history
