#include "ui/onboarding/OnboardingBrowserCard.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/onboarding/BrowserLogo.h"

namespace quorvi::ui {

namespace {
// The logo's tile: black when chosen, an outline otherwise, a little larger under the pointer.
class LogoTile : public QWidget {
public:
    explicit LogoTile(OnboardingBrowserCard* card)
        : QWidget(card)
        , m_card(card)
    {
        setFixedSize(92, 92);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = m_card->isHovered() ? 88 * 1.02 : 88;
        const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
        if (m_card->isSelected()) {
            p.setBrush(Theme::black());
            p.setPen(QPen(Theme::black(), 2));
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Theme::black(Theme::Opacity::border), 1));
        }
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    OnboardingBrowserCard* m_card;
};
} // namespace

OnboardingBrowserCard::OnboardingBrowserCard(const BrowserInfo& browser, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_browser(browser.type)
    , m_selected(isSelected)
{
    setCursor(Qt::PointingHandCursor);
    setText(displayName(m_browser));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 32, 24, 32);
    layout->setSpacing(24);

    m_tile = new LogoTile(this);
    auto* tileLayout = new QVBoxLayout(m_tile);
    tileLayout->setContentsMargins(Theme::Metrics::none);
    m_logo = new BrowserLogo(m_browser, 48, m_tile);
    tileLayout->addWidget(m_logo, 0, Qt::AlignCenter);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    QLabel* name = makeLabel(displayName(m_browser), 18, QFont::Medium, Theme::black(), this);
    name->setAlignment(Qt::AlignCenter);
    lines->addWidget(name);
    QLabel* available
        = makeLabel(tr("Available").toUpper(), 13, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), this);
    QFont f = available->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    available->setFont(f);
    available->setAlignment(Qt::AlignCenter);
    lines->addWidget(available);
    layout->addLayout(lines);

    m_badge = new QWidget(this);
    m_badge->setObjectName(QStringLiteral("selectedBadge"));
    m_badge->setAttribute(Qt::WA_StyledBackground);
    m_badge->setStyleSheet(QStringLiteral("#selectedBadge { background: %1; border-radius: 2px; }")
                               .arg(Theme::css(Theme::black(Theme::Opacity::selectedFill))));
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(Theme::Metrics::badgePadding);
    badgeRow->setSpacing(6);
    badgeRow->addWidget(new SymbolLabel(QStringLiteral("checkmark"), 11, Theme::black(), m_badge));
    QLabel* selected = makeLabel(tr("SELECTED"), 11, QFont::Medium, Theme::black(), m_badge);
    QFont sf = selected->font();
    sf.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    selected->setFont(sf);
    badgeRow->addWidget(selected);
    layout->addWidget(m_badge, 0, Qt::AlignHCenter);
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(shadow);
    refresh();
}

bool OnboardingBrowserCard::hasBadge() const
{
    return !m_badge->isHidden();
}

void OnboardingBrowserCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refresh();
}

void OnboardingBrowserCard::refresh()
{
    m_badge->setVisible(m_selected);
    auto* shadow = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
    shadow->setColor(Theme::black(m_selected ? Theme::Opacity::liftedShadow : Theme::Opacity::restingShadow));
    shadow->setBlurRadius(m_selected ? 24 : 12);
    shadow->setOffset(0, m_selected ? 6 : 3);
    // On the black tile the logo is a little dimmer.
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_logo->graphicsEffect());
    if (m_selected && !fade) {
        fade = new QGraphicsOpacityEffect(m_logo);
        fade->setOpacity(0.9);
        m_logo->setGraphicsEffect(fade);
    } else if (!m_selected && fade) {
        m_logo->setGraphicsEffect(nullptr);
    }
    m_tile->update();
    update();
}

void OnboardingBrowserCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white());
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

void OnboardingBrowserCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovered = true;
    m_tile->update();
}

void OnboardingBrowserCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    m_tile->update();
}

} // namespace quorvi::ui
