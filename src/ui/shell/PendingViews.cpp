#include "ui/shell/PendingViews.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

namespace {
// A round tinted badge holding a symbol.
class SymbolBadge : public QWidget {
public:
    SymbolBadge(const QString& symbol, QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(72, 72);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolLabel(symbol, 32, Theme::black(0.55), this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::black(0.04));
        p.drawEllipse(rect());
    }
};
} // namespace

PendingNotice::PendingNotice(const QString& symbol, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
{
    fillBackground(this, Theme::white());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    outer->addWidget(new SymbolBadge(symbol, this), 0, Qt::AlignHCenter);
    outer->addSpacing(20);
    m_title = makeLabel(title, 22, QFont::DemiBold, Theme::black(0.85), this);
    m_title->setAlignment(Qt::AlignCenter);
    outer->addWidget(m_title);
    outer->addSpacing(8);
    m_message = makeLabel(message, 14, QFont::Normal, Theme::black(0.55), this);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFixedWidth(460);
    m_message->setFixedHeight(m_message->heightForWidth(460));
    outer->addWidget(m_message, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QString PendingNotice::title() const
{
    return m_title->text();
}

QString PendingNotice::message() const
{
    return m_message->text();
}

QWidget* makeSignInPendingScreen(QWidget* parent)
{
    return new PendingNotice(QStringLiteral("lock"), QObject::tr("Sign-in is not available yet"),
                             QObject::tr("This version of Quorvi cannot sign you in yet. Signing in with your "
                                         "Google account comes in a later version."),
                             parent);
}

QWidget* makeOnboardingPendingScreen(QWidget* parent)
{
    return new PendingNotice(QStringLiteral("sparkles"), QObject::tr("Setup is not available yet"),
                             QObject::tr("The first-run setup, where you choose a browser and prepare your "
                                         "history for the chat, comes in a later version."),
                             parent);
}

} // namespace quorvi::ui
