#include "ui/shell/TopNavigationBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/auth/SupabaseAuthManager.h"
#include "core/state/FrameState.h"
#include "ui/components/Dialogs.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

TopNavigationBar::TopNavigationBar(FrameState& frame, SupabaseAuthManager& auth, QWidget* parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_auth(auth)
{
    fillBackground(this, Theme::white());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Theme::Metrics::barPadding);

    auto* left = new QHBoxLayout;
    left->setSpacing(12);
    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("sidebarToggle"));
    m_toggle->setFlat(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setIcon(symbolIcon(QStringLiteral("sidebar.left"), Theme::black(Theme::Opacity::bodyText), 18));
    m_toggle->setIconSize(QSize(18, 18));
    m_toggle->setFixedSize(26, 26);
    m_toggle->setToolTip(tr("Show or hide the sidebar"));
    m_toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_toggle, &QPushButton::clicked, this, [this] { m_frame.setSidebarVisible(!m_frame.sidebarVisible()); });
    left->addWidget(m_toggle);
    auto* title = makeLabel(QStringLiteral("QUORVI"), 16, QFont::Bold, Theme::black(), this);
    QFont titleFont = title->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    title->setFont(titleFont);
    left->addWidget(title);
    row->addLayout(left);

    row->addStretch(1);

    auto* right = new QHBoxLayout;
    right->setSpacing(16);
    m_userBlock = new QWidget(this);
    auto* lines = new QVBoxLayout(m_userBlock);
    lines->setContentsMargins(Theme::Metrics::none);
    lines->setSpacing(2);
    m_userName = makeLabel(QString(), 12, QFont::Medium, Theme::black(Theme::Opacity::primaryText), m_userBlock);
    m_userName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_userEmail = makeLabel(QString(), 10, QFont::Normal, Theme::black(Theme::Opacity::tertiaryText), m_userBlock);
    m_userEmail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lines->addWidget(m_userName);
    lines->addWidget(m_userEmail);
    right->addWidget(m_userBlock);

    m_signOut = new QPushButton(tr("Sign Out"), this);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    m_signOut->setCursor(Qt::PointingHandCursor);
    m_signOut->setFont(Theme::uiFont(12, QFont::Medium));
    QColor fg = Theme::withAlpha(Theme::systemRed(), 0.8);
    m_signOut->setIcon(symbolIcon(QStringLiteral("rectangle.portrait.and.arrow.right"), fg, 14));
    m_signOut->setIconSize(QSize(14, 14));
    m_signOut->setStyleSheet(tintedButtonStyle(fg, Theme::systemRed()));
    connect(m_signOut, &QPushButton::clicked, this, [this] {
        // A failed sign-out is told in the window whose button started it.
        connect(
            &m_auth, &SupabaseAuthManager::signOutFailed, this,
            [this](const QString& message) { Dialogs::showWarning(window(), tr("Sign Out"), message); },
            Qt::SingleShotConnection);
        m_auth.signOut();
    });
    right->addWidget(m_signOut);
    row->addLayout(right);

    showUser();
    connect(&m_auth, &SupabaseAuthManager::currentUserChanged, this, &TopNavigationBar::showUser);
}

void TopNavigationBar::showUser()
{
    const auto& user = m_auth.currentUser();
    m_userBlock->setVisible(user.has_value());
    if (!user)
        return;
    m_userName->setText(user->name.value_or(QStringLiteral("User")));
    m_userEmail->setText(user->email);
}

void TopNavigationBar::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), Theme::gray(Theme::Opacity::border));
}

} // namespace quorvi::ui
