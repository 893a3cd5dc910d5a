#include "ui/auth/SignInView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/auth/SignInViewState.h"
#include "core/auth/SupabaseAuthManager.h"
#include "ui/components/FilledButton.h"
#include "ui/components/Spinner.h"
#include "ui/components/SymbolLabel.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

namespace quorvi::ui {

namespace {
// A box with a tinted, rounded background.
QWidget* tintedBox(const QString& name, const QColor& tint, int radius, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: %3px; }").arg(name, Theme::css(tint)).arg(radius));
    return box;
}

QLabel* centred(QLabel* label)
{
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The width of the error block and of the manual section, and the gap between blocks that
// stand side by side.
constexpr int kBlockWidth = 520;
constexpr int kBlockGap = 32;

// A wrapped label at a known width, as tall as its text needs there: the layout then
// reserves the height instead of squeezing the blocks below it.
QLabel* fitted(QLabel* label, int width)
{
    label->setFixedWidth(width);
    // A label's height for a width is never less than its minimum: lift the one set before.
    label->setMinimumHeight(0);
    label->setFixedHeight(label->heightForWidth(width));
    return label;
}

QPushButton* linkButton(const QString& text, int pixelSize, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Theme::uiFont(pixelSize));
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 0 0 0; }"
                       "QPushButton:hover { text-decoration: underline; }")
            .arg(Theme::css(Theme::systemBlue())));
    return button;
}
} // namespace

SignInView::SignInView(SupabaseAuthManager& auth, std::function<void()> onSignInComplete, QWidget* parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_state(new SignInViewState(auth, this))
    , m_onSignInComplete(std::move(onSignInComplete))
{
    setObjectName(QStringLiteral("signInView"));
    fillBackground(this, Theme::white());

    // The column scrolls when a window is too short for all of its blocks.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Theme::Metrics::none);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    applySlimScrollBar(scroll);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    fillBackground(content, Theme::white());
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(60, 24, 60, 0);
    column->setSpacing(0);
    column->addStretch(1);

    // Header.
    column->addWidget(new SymbolLabel(QStringLiteral("chart.bar.doc.horizontal"), 60,
                                      Theme::black(Theme::Opacity::primaryText), content),
                      0, Qt::AlignHCenter);
    column->addSpacing(40);
    auto* title = makeLabel(tr("Welcome to QUORVI"), 36, QFont::Light, Theme::black(), content);
    QFont serif = title->font();
    serif.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Georgia"), QStringLiteral("serif")});
    serif.setStyleHint(QFont::Serif);
    title->setFont(serif);
    column->addWidget(centred(title));
    column->addSpacing(16);
    auto* rule = new QWidget(content);
    rule->setFixedSize(60, 1);
    fillBackground(rule, Theme::black(Theme::Opacity::rule));
    column->addWidget(rule, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* subtitle = centred(makeLabel(tr("Sign in with Google to unlock personalized browsing insights"), 18,
                                       QFont::Normal, Theme::black(Theme::Opacity::bodyText), content));
    subtitle->setContentsMargins(Theme::Metrics::textInset);
    column->addWidget(subtitle);
    column->addSpacing(60);

    // The configuration notice.
    m_configNotice = new QWidget(content);
    auto* notice = new QVBoxLayout(m_configNotice);
    notice->setContentsMargins(Theme::Metrics::listPadding);
    notice->setSpacing(16);
    notice->addWidget(centred(makeLabel(tr("⚠️ Supabase Configuration Required"), 16, QFont::Medium,
                                        Theme::systemOrange(), m_configNotice)));
    notice->addWidget(centred(makeLabel(tr("Please update SupabaseConfig with your URL and anon key"), 14,
                                        QFont::Normal, Theme::black(Theme::Opacity::secondaryText), m_configNotice)));
    column->addWidget(m_configNotice);

    // The sign-in area.
    m_signInArea = new QWidget(content);
    auto* area = new QVBoxLayout(m_signInArea);
    area->setContentsMargins(Theme::Metrics::none);
    area->setSpacing(24);

    m_signIn = new QPushButton(m_signInArea);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setCursor(Qt::PointingHandCursor);
    m_signIn->setFixedHeight(56);
    m_signIn->setMaximumWidth(320);
    m_signIn->setMinimumWidth(320);
    QColor loadingBlue = Theme::withAlpha(Theme::systemBlue(), Theme::Opacity::busyFace);
    m_signIn->setStyleSheet(QStringLiteral("#signInButton { background: %1; border: none; border-radius: 12px; }"
                                           "#signInButton:hover { background: %2; }"
                                           "#signInButton:disabled { background: %3; }")
                                .arg(Theme::css(Theme::systemBlue()), Theme::css(Theme::systemBlue().darker(110)),
                                     Theme::css(loadingBlue)));
    auto* row = new QHBoxLayout(m_signIn);
    row->setContentsMargins(Theme::Metrics::rowInset);
    row->setSpacing(12);
    row->addStretch(1);
    m_globe = new SymbolLabel(QStringLiteral("globe"), 20, Theme::white(), m_signIn);
    row->addWidget(m_globe);
    m_spinner = new Spinner(Spinner::Style::SmallSpokes, 16, Theme::white(), m_signIn);
    row->addWidget(m_spinner);
    m_signInLabel = makeLabel(tr("Sign in with Google"), 16, QFont::Medium, Theme::white(), m_signIn);
    m_signInLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(Theme::css(Theme::white()))); // also while the button is disabled
    row->addWidget(m_signInLabel);
    row->addStretch(1);
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_auth.signInWithGoogle(); });
    area->addWidget(m_signIn, 0, Qt::AlignHCenter);

    // The progress notes, the error block and the manual section stand side by side, so
    // that the tallest state still fits the window; alone, each is centred. (The early
    // paste box and the manual section never show together.) When the manual section shows
    // beside the error block, the error message spans both, so that the manual section
    // stands below the message that points to it.
    m_outcomesBox = new QWidget(m_signInArea);
    auto* outcomes = new QVBoxLayout(m_outcomesBox);
    outcomes->setContentsMargins(Theme::Metrics::none);
    outcomes->setSpacing(0);
    m_spanningMessage = new QVBoxLayout;
    m_spanningMessage->setSpacing(0);
    outcomes->addLayout(m_spanningMessage);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(kBlockGap);
    outcomes->addLayout(columns);

    // Progress notes with the early paste box.
    m_progress = new QWidget(m_outcomesBox);
    m_progress->setFixedWidth(440); // the early paste box's width
    auto* progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(Theme::Metrics::none);
    progress->setSpacing(8);
    progress->addWidget(centred(makeLabel(tr("Opening browser..."), 14, QFont::Normal,
                                          Theme::black(Theme::Opacity::secondaryText), m_progress)));
    progress->addWidget(centred(makeLabel(tr("Complete the sign-in process in your browser"), 12, QFont::Normal,
                                          Theme::black(Theme::Opacity::tertiaryText), m_progress)));
    m_earlyPaste = tintedBox(QStringLiteral("earlyPaste"),
                             Theme::withAlpha(Theme::systemOrange(), Theme::Opacity::noticeFill), 8, m_progress);
    auto* early = new QVBoxLayout(m_earlyPaste);
    early->setContentsMargins(Theme::Metrics::barPadding);
    early->setSpacing(12);
    early->addWidget(centred(
        makeLabel(tr("Taking too long?"), 13, QFont::Medium, Theme::black(Theme::Opacity::primaryText), m_earlyPaste)));
    auto* earlyHint
        = centred(makeLabel(tr("After completing sign-in, copy the callback URL from your browser and paste it below:"),
                            12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), m_earlyPaste));
    earlyHint->setFixedWidth(400); // a wrapped label takes its height from a known width
    earlyHint->setFixedHeight(earlyHint->heightForWidth(400));
    early->addWidget(earlyHint, 0, Qt::AlignHCenter);
    early->addWidget(makePasteRow(m_earlyField, m_earlyComplete, m_earlyPaste));
    progress->addSpacing(12);
    m_earlyPaste->setFixedWidth(440);
    early->setSizeConstraint(QLayout::SetMinimumSize);
    progress->addWidget(m_earlyPaste, 0, Qt::AlignHCenter);
    columns->addWidget(m_progress, 0, Qt::AlignTop);

    // The error block: its message, then the buttons and the tips.
    m_errorMessage = new QWidget(m_outcomesBox);
    auto* message = new QVBoxLayout(m_errorMessage);
    message->setContentsMargins(Theme::Metrics::smallTopGap);
    auto* errorBox = tintedBox(QStringLiteral("errorBox"),
                               Theme::withAlpha(Theme::systemRed(), Theme::Opacity::noticeFill), 8, m_errorMessage);
    auto* errorBoxLayout = new QVBoxLayout(errorBox);
    errorBoxLayout->setContentsMargins(40, 12, 40, 12);
    m_errorText = centred(makeLabel(QString(), 14, QFont::Normal, Theme::systemRed(), errorBox));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorText->setFixedWidth(kBlockWidth - 80);
    errorBoxLayout->addWidget(m_errorText);
    message->addWidget(errorBox);
    m_errorBlock = new QWidget(m_outcomesBox);
    m_errorBlock->setFixedWidth(kBlockWidth);
    auto* error = new QVBoxLayout(m_errorBlock);
    error->setContentsMargins(Theme::Metrics::sectionTopGap);
    error->setSpacing(16);
    m_tryAgain = new FilledButton(tr("Try Again"),
                                  {.face = Theme::systemBlue(),
                                   .radius = 16,
                                   .padding = QMargins(24, 8, 24, 8),
                                   .hoverDarkness = 110,
                                   .disabledOpacity = 0.4,
                                   .fitFontHeight = true},
                                  m_errorBlock);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { m_auth.retryGoogleSignIn(); });
    error->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    m_useManual = linkButton(tr("Use Manual Input"), 12, m_errorBlock);
    connect(m_useManual, &QPushButton::clicked, this, [this] { m_state->openManualInput(); });
    error->addWidget(m_useManual, 0, Qt::AlignHCenter);
    auto* tips = tintedBox(QStringLiteral("tips"), Theme::withAlpha(Theme::systemBlue(), Theme::Opacity::hintFill), 6,
                           m_errorBlock);
    auto* tipsLayout = new QVBoxLayout(tips);
    tipsLayout->setContentsMargins(20, 8, 20, 8);
    tipsLayout->setSpacing(8);
    tipsLayout->addWidget(
        makeLabel(tr("💡 Troubleshooting Tips:"), 12, QFont::Medium, Theme::black(Theme::Opacity::primaryText), tips));
    auto* tipLines = new QVBoxLayout;
    tipLines->setSpacing(4);
    for (const QString& tip : {tr("• Check your internet connection"), tr("• Make sure your default browser is set"),
                               tr("• Try disabling ad blockers"), tr("• Complete the sign-in process in the browser"),
                               tr("• Use the manual input option if callback fails")})
        tipLines->addWidget(makeLabel(tip, 11, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), tips));
    tipsLayout->addLayout(tipLines);
    error->addWidget(tips, 0, Qt::AlignHCenter);
    error->addStretch(1);
    m_errorColumn = new QVBoxLayout;
    m_errorColumn->setSpacing(0);
    m_errorColumn->addWidget(m_errorMessage);
    m_errorColumn->addWidget(m_errorBlock);
    m_errorColumn->addStretch(1);
    columns->addLayout(m_errorColumn);

    // The manual section.
    m_manual = tintedBox(QStringLiteral("manualSection"), Theme::gray(Theme::Opacity::tintFill), 12, m_signInArea);
    m_manual->setFixedWidth(kBlockWidth);
    auto* manual = new QVBoxLayout(m_manual);
    manual->setContentsMargins(Theme::Metrics::footerPadding);
    manual->setSpacing(16);
    manual->addWidget(centred(makeLabel(tr("Manual Authentication"), 16, QFont::Medium,
                                        Theme::black(Theme::Opacity::primaryText), m_manual)));
    auto* steps = new QVBoxLayout;
    steps->setSpacing(8);
    for (const QString& step : {tr("1. Complete the sign-in process in your browser"),
                                tr("2. Copy the URL from the browser after authentication"),
                                tr("3. Paste it below and click 'Complete Sign In'")})
        steps->addWidget(
            fitted(centred(makeLabel(step, 12, QFont::Normal, Theme::black(Theme::Opacity::secondaryText), m_manual)),
                   kBlockWidth - 40));
    manual->addLayout(steps);
    manual->addWidget(makePasteRow(m_manualField, m_manualComplete, m_manual));
    m_backToAutomatic = linkButton(tr("Back to Automatic"), 12, m_manual);
    connect(m_backToAutomatic, &QPushButton::clicked, this, [this] { m_auth.retryGoogleSignIn(); });
    manual->addWidget(m_backToAutomatic, 0, Qt::AlignHCenter);
    m_manualWrap = new QWidget(m_outcomesBox);
    auto* manualWrap = new QVBoxLayout(m_manualWrap);
    manualWrap->setContentsMargins(Theme::Metrics::sectionTopGap);
    manualWrap->addWidget(m_manual);
    manualWrap->addStretch(1);
    columns->addWidget(m_manualWrap, 0, Qt::AlignTop);
    area->addWidget(m_outcomesBox, 0, Qt::AlignHCenter);

    column->addWidget(m_signInArea, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Footer.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(60, 0, 60, 40);
    footer->setSpacing(8);
    footer->addWidget(centred(makeLabel(tr("By signing in, you agree to our Privacy Policy"), 12, QFont::Normal,
                                        Theme::black(Theme::Opacity::tertiaryText), content)));
    footer->addWidget(centred(makeLabel(tr("Your data is processed locally and never shared"), 11, QFont::Normal,
                                        Theme::black(Theme::Opacity::faintText), content)));
    column->addLayout(footer);

    for (QLineEdit* field : {m_earlyField, m_manualField})
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_state->setCallbackURL(text); });
    connect(&m_auth, &SupabaseAuthManager::isLoadingChanged, this, &SignInView::refresh);
    connect(&m_auth, &SupabaseAuthManager::errorMessageChanged, this, &SignInView::refresh);
    connect(m_state, &SignInViewState::changed, this, &SignInView::refresh);
    connect(&m_auth, &SupabaseAuthManager::isSignedInChanged, this, [this](bool signedIn) {
        if (signedIn && m_onSignInComplete)
            m_onSignInComplete();
    });
    refresh();
}

QWidget* SignInView::makePasteRow(QLineEdit*& field, QPushButton*& complete, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(Theme::Metrics::none);
    layout->setSpacing(8);
    field = new QLineEdit(row);
    field->setPlaceholderText(tr("Paste callback URL here"));
    field->setFont(Theme::uiFont(12));
    field->setMinimumWidth(380);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 5px;"
                                        " padding: 4px 6px; color: %3; }")
                             .arg(Theme::css(Theme::white()), Theme::css(Theme::black(Theme::Opacity::border)),
                                  Theme::css(Theme::black(Theme::Opacity::strongText))));
    layout->addWidget(field);
    complete = new FilledButton(tr("Complete Sign In"),
                                {.face = Theme::systemGreen(),
                                 .radius = 8,
                                 .padding = QMargins(20, 8, 20, 8),
                                 .hoverDarkness = 110,
                                 .disabledOpacity = 0.4,
                                 .fitFontHeight = true},
                                row);
    connect(complete, &QPushButton::clicked, this, [this] { m_state->completeManualSignIn(); });
    layout->addWidget(complete, 0, Qt::AlignHCenter);
    row->setMinimumHeight(layout->sizeHint().height());
    return row;
}

void SignInView::refresh()
{
    const bool configured = m_auth.isConfigured();
    m_configNotice->setVisible(!configured);
    m_signInArea->setVisible(configured);

    const bool loading = m_auth.isLoading();
    const bool manual = m_state->showManualInput();
    const auto& error = m_auth.errorMessage();

    m_signIn->setEnabled(!loading);
    m_globe->setVisible(true);
    m_spinner->setVisible(loading);
    m_signInLabel->setText(loading ? tr("Signing in...") : tr("Sign in with Google"));

    m_progress->setVisible(loading);
    m_earlyPaste->setVisible(loading && manual);
    const bool showManual = manual && !loading;
    // With the manual section beside it, the message spans both columns: what it says
    // lies below it. Otherwise it heads its own column.
    const bool messageSpans = error.has_value() && showManual;
    if (messageSpans != (m_spanningMessage->indexOf(m_errorMessage) >= 0)) {
        // Both places are layouts of the same widget: the message moves without a new parent.
        if (messageSpans) {
            m_errorColumn->removeWidget(m_errorMessage);
            m_spanningMessage->addWidget(m_errorMessage);
        } else {
            m_spanningMessage->removeWidget(m_errorMessage);
            m_errorColumn->insertWidget(0, m_errorMessage);
        }
    }
    m_errorMessage->setVisible(error.has_value());
    m_errorBlock->setVisible(error.has_value());
    if (error) {
        m_errorText->setText(*error);
        fitted(m_errorText, (messageSpans ? 2 * kBlockWidth + kBlockGap : kBlockWidth) - 80);
    }
    m_useManual->setVisible(!manual);
    m_manualWrap->setVisible(showManual);
    // With no block to show, the row takes no room and no spacing below the button.
    m_outcomesBox->setVisible(loading || error.has_value() || showManual);

    const QString& text = m_state->callbackURL();
    for (QLineEdit* field : {m_earlyField, m_manualField})
        if (field->text() != text)
            field->setText(text);
    m_earlyComplete->setEnabled(!text.isEmpty());
    m_manualComplete->setEnabled(!text.isEmpty());
}

} // namespace quorvi::ui
