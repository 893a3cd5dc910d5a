#include "ui/history/StatPill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/components/Theme.h"
#include "ui/history/HistoryStyle.h"

namespace quorvi::ui::history {

StatPill::StatPill(const QString& title, const QString& value, const QString& icon, const QColor& color,
                   QWidget* parent)
    : RoundedPanel(parent)
{
    setFill(Theme::withOpacity(color, 0.05));
    setBorder(Theme::withOpacity(color, 0.2));
    setCornerRadius(20);
    setObjectName(QStringLiteral("statPill:") + title);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);
    row->addWidget(makeSymbolLabel(icon, 14, color, this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(Theme::Metrics::none);
    m_value = makeLabel(value, 16, QFont::Bold, Qt::black, this);
    m_title = makeLabel(title, 12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), this);
    texts->addWidget(m_value);
    texts->addWidget(m_title);
    row->addLayout(texts);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatPill::setValue(const QString& value)
{
    m_value->setText(value);
}

} // namespace quorvi::ui::history
