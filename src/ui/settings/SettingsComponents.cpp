#include "ui/settings/SettingsComponents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/components/BrowserSymbol.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"

namespace quorvi::ui {

SettingsSection::SettingsSection(const QString& title, const QString& icon, const QColor& iconColor, QWidget* content,
                                 QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Theme::Metrics::cardPadding);
    stack->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new SymbolLabel(icon, 20, iconColor, this));
    header->addWidget(makeLabel(title, 18, QFont::DemiBold, Theme::black(), this));
    header->addStretch(1);
    stack->addLayout(header);
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(32, 0, 0, 0);
    content->setParent(this);
    indent->addWidget(content);
    stack->addLayout(indent);
}

void SettingsSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(shape, Theme::gray(Theme::Opacity::subtleFill));
}

QString BrowserCard::symbolName(SupportedBrowser browser)
{
    return browserSymbolName(browser);
}

QColor BrowserCard::symbolColor(SupportedBrowser browser)
{
    return browserSymbolColor(browser);
}

BrowserCard::BrowserCard(const BrowserInfo& browserInfo, QWidget* parent)
    : QWidget(parent)
    , m_info(browserInfo)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Theme::Metrics::compactCardPadding);
    stack->setSpacing(8);
    stack->addWidget(new SymbolLabel(symbolName(browserInfo.type), 24, symbolColor(browserInfo.type), this), 0,
                     Qt::AlignHCenter);
    auto* name = makeLabel(displayName(browserInfo.type), 12, QFont::Medium, Theme::black(), this);
    name->setAlignment(Qt::AlignCenter);
    stack->addWidget(name);
    auto* installed = makeLabel(tr("Installed"), 10, QFont::Normal, Theme::systemGreen(), this);
    installed->setAlignment(Qt::AlignCenter);
    stack->addWidget(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BrowserCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor stroke = Theme::withAlpha(Theme::systemGreen(), 0.3);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Theme::white());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

DataManagementRow::DataManagementRow(const QString& title, const QString& description, const QString& icon,
                                     const QColor& iconColor, std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    auto* symbolFrame = new QWidget(this);
    symbolFrame->setFixedWidth(20);
    auto* frameLayout = new QHBoxLayout(symbolFrame);
    frameLayout->setContentsMargins(Theme::Metrics::none);
    frameLayout->addWidget(new SymbolLabel(icon, 16, iconColor, symbolFrame), 0, Qt::AlignCenter);
    row->addWidget(symbolFrame);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(makeLabel(title, 14, QFont::Medium, Theme::black(), this));
    texts->addWidget(makeLabel(description, 12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), this));
    row->addLayout(texts);
    row->addStretch(1);

    m_execute = new QPushButton(tr("Execute"), this);
    m_execute->setCursor(Qt::PointingHandCursor);
    m_execute->setFont(Theme::uiFont(12, QFont::Medium));
    m_execute->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                            "border-radius: 6px; padding: 6px 12px; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(Theme::css(iconColor), Theme::css(iconColor.darker(112))));
    connect(m_execute, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(m_execute);
}

} // namespace quorvi::ui
