#include "ui/onboarding/OnboardingStyle.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"
#include "ui/onboarding/BrowserLogo.h"

namespace quorvi::ui::onboarding {

namespace {
class TintedSquare : public QWidget {
public:
    TintedSquare(int side, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::black(0.04));
        p.drawRoundedRect(rect(), 8, 8);
    }
};
} // namespace

QFont serifTitleFont(qreal pixelSize)
{
    QFont f = Theme::uiFont(pixelSize, QFont::Light);
    f.setFamilies({QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    f.setStyleHint(QFont::Serif);
    return f;
}

QLabel* centredLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    QLabel* label = makeLabel(text, pixelSize, weight, color, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QWidget* rule(int width, const QColor& color, QWidget* parent)
{
    QWidget* line = makeDivider(color, parent);
    line->setFixedWidth(width);
    return line;
}

QWidget* logoTile(SupportedBrowser browser, int tile, int logo, QWidget* parent)
{
    auto* square = new TintedSquare(tile, parent);
    auto* layout = new QVBoxLayout(square);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new BrowserLogo(browser, logo, square), 0, Qt::AlignCenter);
    return square;
}

QWidget* pageHeader(std::optional<SupportedBrowser> browser, int tile, int logo, const QString& title,
                    const QString& subtitle, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    if (browser) {
        QWidget* square = logoTile(*browser, tile, logo, header);
        square->setObjectName(QStringLiteral("headerLogo"));
        layout->addWidget(square, 0, Qt::AlignHCenter);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(16);
    auto* heading = new QLabel(title, header);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setFont(serifTitleFont(42));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::black())));
    heading->setAlignment(Qt::AlignCenter);
    lines->addWidget(heading);
    lines->addWidget(rule(60, Theme::black(), header), 0, Qt::AlignHCenter);
    QLabel* sub = centredLabel(subtitle, 18, QFont::Normal, Theme::black(0.7), header);
    sub->setObjectName(QStringLiteral("pageSubtitle"));
    lines->addWidget(sub);
    layout->addLayout(lines);
    return header;
}

FilledButton::FilledButton(const QList<Part>& parts, const QColor& text, const QColor& face, const QColor& shadow,
                           QMargins padding, int spacing, QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("filledButton"));
    // The labels' colour goes in the style sheet too: under the button's sheet a palette
    // colour alone is not used.
    setStyleSheet(QStringLiteral("#filledButton { background: %1; border: none; border-radius: 2px; }"
                                 "#filledButton:hover { background: %2; }"
                                 "#filledButton QLabel { color: %3; background: transparent; }")
                      .arg(Theme::css(face), Theme::css(face.darker(112)), Theme::css(text)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(spacing);
    for (const Part& part : parts) {
        if (!part.symbol.isEmpty()) {
            auto* symbol = new SymbolLabel(part.symbol, qRound(part.pixelSize), text, this);
            symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(symbol);
        } else {
            QLabel* label = makeLabel(part.text, part.pixelSize, part.weight, text, this);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(label);
            m_texts << part.text;
        }
    }
    setFixedSize(row->sizeHint());
    if (shadow.alpha() > 0) {
        auto* effect = new QGraphicsDropShadowEffect(this);
        effect->setColor(shadow);
        effect->setBlurRadius(16);
        effect->setOffset(0, 4);
        setGraphicsEffect(effect);
    }
}

QString FilledButton::contentText() const
{
    return m_texts.join(QLatin1Char(' '));
}

Spinner::Spinner(int side, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
    , m_color(color)
{
    setFixedSize(side, side);
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = std::max(2.0, m_side / 9.0);
    const QRectF box(w, w, m_side - 2 * w, m_side - 2 * w);
    QColor faint = m_color;
    faint.setAlphaF(0.2);
    p.setPen(QPen(faint, w));
    p.drawEllipse(box);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, (90 - m_angle) * 16, -100 * 16);
}

void Spinner::timerEvent(QTimerEvent*)
{
    m_angle = (m_angle + 12) % 360;
    update();
}

void Spinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_timer)
        m_timer = startTimer(33);
}

void Spinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

AnimatedProgress::AnimatedProgress(int durationMs, QEasingCurve::Type easing, QWidget* parent)
    : QWidget(parent)
{
    m_animation.setDuration(durationMs);
    m_animation.setEasingCurve(easing);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shown = v.toDouble();
        update();
    });
}

void AnimatedProgress::setProgress(double progress)
{
    if (progress == m_target)
        return;
    m_target = progress;
    m_animation.stop();
    m_animation.setStartValue(m_shown);
    m_animation.setEndValue(progress);
    m_animation.start();
}

} // namespace quorvi::ui::onboarding
