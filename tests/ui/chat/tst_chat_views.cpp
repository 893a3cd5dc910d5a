#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>

#include "core/chat/ChatAnswering.h"
#include "core/chat/ChatText.h"
#include "core/chat/RecentChats.h"
#include "core/state/ChatAssistant.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/WaitBounds.h"
#include "ui/chat/ChatConversationView.h"
#include "ui/chat/ChatInputArea.h"
#include "ui/chat/ChatMessageView.h"
#include "ui/chat/ChatScreen.h"
#include "ui/chat/ChatSidebarBlock.h"
#include "ui/chat/ChatTextView.h"
#include "ui/chat/ChatWelcomeView.h"
#include "ui/chat/SimpleChatSuggestion.h"
#include "ui/components/DesktopActions.h"
#include "ui/components/ElidedLabel.h"
#include "ui/components/FilledButton.h"
#include "ui/components/SymbolIcons.h"
#include "ui/components/Theme.h"
#include "ui/components/WidgetStyle.h"

using namespace quorvi;
using namespace quorvi::testing;

namespace {
class RecordingDesktop : public ui::DesktopActions {
public:
    void openUrl(const QUrl& url) override { opened << url.toString(); }
    void copyText(const QString&) override { }
    QStringList opened;
};

AdvancedBrowsingEntry entry(const QString& domain, Timestamp t)
{
    AdvancedBrowsingEntry e;
    e.title = domain;
    e.url = QStringLiteral("https://") + domain + QStringLiteral("/");
    e.domain = domain;
    e.visitTime = t;
    return e;
}
} // namespace

// The chat's views offscreen: what they show for the state, and what their controls do.
class TestChatViews : public QObject, protected MainWindowTestBed {
    Q_OBJECT

    const Timestamp kNow = Timestamp::fromUnixSeconds(1752500000);
    FakeOllamaServer server;

    std::unique_ptr<MainWindowModel> chatModel()
    {
        MainWindowServices s = services();
        s.ollamaBaseUrl = server.baseUrl();
        return std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, s);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.listen()); }
    void init() { setUp(kNow); }
    void cleanup() { tearDown(); }

    void welcomeFollowsTheEmbeddingsFlag()
    {
        auto model = chatModel();
        ui::ChatWelcomeView view(model->chatState(), model->aiState(), model->historyState());
        model->historyState().setHistoryEntries(
            {entry("github.com", kNow), entry("a.org", kNow), entry("b.org", kNow), entry("c.org", kNow)});
        QVERIFY(view.isSetupNotice());
        QVERIFY(view.suggestions().isEmpty());
        QVERIFY(view.recentDomains().isEmpty());

        model->aiState().setHasEmbeddings(true);
        QVERIFY(!view.isSetupNotice());
        QCOMPARE(view.recentDomains(), QStringList({"github.com", "a.org", "b.org"}));
        model->historyState().setHistoryEntries({entry("", kNow)});
        QCOMPARE(view.recentDomains(), QStringList({""}));
        model->historyState().setHistoryEntries({});
        QVERIFY(view.recentDomains().isEmpty());

        QStringList texts;
        for (auto* s : view.suggestions())
            texts << s->text();
        QCOMPARE(texts,
                 QStringList({"What did I browse today?", "Show my top sites", "Recent searches", "Browse patterns"}));
        model->chatState().setChatInput(QStringLiteral("something else"));
        view.show();
        QTest::mouseClick(view.suggestions()[2], Qt::LeftButton);
        QCOMPARE(model->chatState().chatInput(), "What have I been searching for recently?");
        view.suggestions()[2]->click();
        QCOMPARE(model->chatState().chatInput(), "What have I been searching for recently?");
        QVERIFY(model->chatState().chatMessages().isEmpty());
    }

    // Texts from history or from the user reach tool tips, which Qt shows as rich text when
    // they look like markup: each must come out as the characters it holds.
    void outsideTextInToolTipsShowsLiterally()
    {
        const auto shownAs = [](const QString& tip) {
            QTextDocument doc;
            doc.setHtml(tip);
            return doc.toPlainText();
        };
        const QString hostile = QStringLiteral("<b>x</b>&lt;i&gt;  \"y\"");

        auto model = chatModel();
        model->aiState().setHasEmbeddings(true);
        ui::ChatWelcomeView view(model->chatState(), model->aiState(), model->historyState());
        model->historyState().setHistoryEntries({entry(hostile, kNow), entry("github.com", kNow)});
        QCOMPARE(view.recentDomains(), QStringList({hostile, "github.com"}));
        QStringList tips;
        for (auto* label : view.findChildren<QLabel*>()) {
            if (!label->toolTip().isEmpty()) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                tips << shownAs(label->toolTip());
            }
        }
        QCOMPARE(tips, QStringList({hostile, "github.com"}));

        ui::ChatSidebarBlock block(model->chatState(), model->aiState(), model->chat(), model->frameState());
        model->chatState().setRecentChats({RecentChatItem{QUuid::createUuid(), hostile, hostile, kNow}});
        QCOMPARE(block.rows().size(), 1);
        QCOMPARE(shownAs(block.rows()[0]->toolTip()), hostile);
        for (auto* label : block.rows()[0]->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void suggestionRunsItsActionOnlyWhileEnabled()
    {
        int runs = 0;
        ui::SimpleChatSuggestion enabled(QStringLiteral("Ask"), true, [&] { ++runs; });
        ui::SimpleChatSuggestion disabled(QStringLiteral("Ask"), false, [&] { ++runs; });
        enabled.show();
        disabled.show();
        QVERIFY(enabled.hasArrow());
        QVERIFY(!disabled.hasArrow());
        QVERIFY(!disabled.isEnabled());
        QTest::mouseClick(&enabled, Qt::LeftButton);
        QCOMPARE(runs, 1);
        disabled.click();
        QTest::mouseClick(&disabled, Qt::LeftButton);
        QCOMPARE(runs, 1);
    }

    // The row is a button: it takes keyboard focus while enabled, Space, Return and Enter
    // run its action like a click, other keys do not, and it emits clicked.
    void suggestionAnswersTheKeyboard()
    {
        int runs = 0;
        ui::SimpleChatSuggestion row(QStringLiteral("Ask"), true, [&] { ++runs; });
        ui::SimpleChatSuggestion disabled(QStringLiteral("Ask"), false, [&] { ++runs; });
        QCOMPARE(row.text(), QStringLiteral("Ask"));
        QCOMPARE(row.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(disabled.focusPolicy(), Qt::NoFocus);
        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&row, Qt::Key(key));
        QCOMPARE(runs, 3);
        QCOMPARE(clicked.count(), 3);
        QTest::keyClick(&row, Qt::Key_A);
        QTest::keyClick(&disabled, Qt::Key_Return);
        QCOMPARE(runs, 3);
    }

    void sidebarSetupNoticeLeadsToSettings()
    {
        auto model = chatModel();
        model->chat().loadRecentChats();
        ui::ChatSidebarBlock block(model->chatState(), model->aiState(), model->chat(), model->frameState());
        QVERIFY(block.isSetupNotice());
        QVERIFY(!block.newChatButton());
        QVERIFY(block.rows().isEmpty());
        block.settingsButton()->click();
        QCOMPARE(model->frameState().selectedSection(), AppSection::settings);

        // The list replaces the notice as soon as embeddings exist.
        model->aiState().setHasEmbeddings(true);
        QVERIFY(!block.isSetupNotice());
        QCOMPARE(block.rows().size(), 3);
    }

    void sidebarListsOpensAndClearsRecentChats()
    {
        auto model = chatModel();
        model->aiState().setHasEmbeddings(true);
        ui::ChatSidebarBlock block(model->chatState(), model->aiState(), model->chat(), model->frameState());
        block.show();
        QVERIFY(block.showsEmptyState());
        QVERIFY(!block.clearAllButton());

        model->chat().loadRecentChats();
        QCOMPARE(block.rows().size(), 3);
        QVERIFY(block.clearAllButton());

        // A row opens its chat: one notice in the conversation.
        block.rows()[1]->click();
        QCOMPARE(model->chatState().chatMessages().size(), 1);
        QCOMPARE(model->chatState().chatMessages()[0].content, "Previous chat loaded: Browser comparison");

        // New Chat files that conversation at the top and empties it.
        block.newChatButton()->click();
        QVERIFY(model->chatState().chatMessages().isEmpty());
        QCOMPARE(block.rows().size(), 4);

        // Clear All empties the list only.
        model->chat().loadChat(model->chatState().recentChats()[0]);
        const int before = int(model->chatState().chatMessages().size());
        block.clearAllButton()->click();
        QVERIFY(model->chatState().recentChats().isEmpty());
        QVERIFY(block.showsEmptyState());
        QVERIFY(!block.clearAllButton());
        QCOMPARE(int(model->chatState().chatMessages().size()), before);
    }

    // "New Chat" above the conversation is a black pill: its corners are cut away as far in
    // as a radius of half its height, while its sides are filled.
    void headerNewChatIsAPill()
    {
        auto model = chatModel();
        ui::ChatConversationView view(model->chatState(), model->chat());
        view.resize(800, 400);
        view.show();
        QPushButton* button = view.newChatButton();
        const QImage face = view.grab(QRect(button->mapTo(&view, QPoint()), button->size())).toImage();
        const int w = face.width();
        const int h = face.height();
        QVERIFY(h >= 24);
        auto gray = [&face](int x, int y) { return qGray(face.pixel(x, y)); };
        for (const QPoint corner : {QPoint(3, 3), QPoint(w - 4, 3), QPoint(3, h - 4), QPoint(w - 4, h - 4)})
            QVERIFY2(gray(corner.x(), corner.y()) > 192,
                     qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        for (const QPoint inside : {QPoint(7, 7), QPoint(w - 8, h - 8), QPoint(1, h / 2), QPoint(w - 2, h / 2)})
            QVERIFY2(gray(inside.x(), inside.y()) < 64,
                     qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    }

    // The sidebar's wide buttons keep 8 between the symbol's frame and the text, the header's
    // "New Chat" 6: the blank between their drawn inks, less the symbol's own blank edge and
    // the letter's bearing.
    void buttonsKeepTheirSpaceBetweenSymbolAndText_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("symbolSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("space");
        QTest::newRow("sidebar New Chat") << "sidebarNewChat"
                                          << "plus.circle.fill" << 16 << int(QFont::Medium) << 8;
        QTest::newRow("Go to Settings") << "settings"
                                        << "gear" << 14 << int(QFont::Medium) << 8;
        QTest::newRow("header New Chat") << "headerNewChat"
                                         << "plus" << 12 << int(QFont::Normal) << 6;
    }
    void buttonsKeepTheirSpaceBetweenSymbolAndText()
    {
        QFETCH(QString, button);
        QFETCH(QString, symbol);
        QFETCH(int, symbolSize);
        QFETCH(int, weight);
        QFETCH(int, space);
        auto model = chatModel();
        model->aiState().setHasEmbeddings(button != QLatin1String("settings"));
        ui::ChatSidebarBlock block(model->chatState(), model->aiState(), model->chat(), model->frameState());
        ui::ChatConversationView header(model->chatState(), model->chat());
        QWidget* shown = &block;
        QPushButton* pushButton = nullptr;
        if (button == QLatin1String("headerNewChat")) {
            shown = &header;
            pushButton = header.newChatButton();
        } else {
            pushButton = button == QLatin1String("settings") ? block.settingsButton() : block.newChatButton();
        }
        shown->resize(800, 400);
        shown->show();
        auto* filled = static_cast<ui::FilledButton*>(pushButton);
        QVERIFY(filled);

        // A trace of ink: a channel at least this far from the face.
        constexpr int kInk = 96;
        const QImage image = filled->grab().toImage();
        const QColor face = filled->background();
        auto inked = [&](int x) {
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
                const QColor c = image.pixelColor(x, y);
                if (qMax(qAbs(c.red() - face.red()), qMax(qAbs(c.green() - face.green()), qAbs(c.blue() - face.blue())))
                    > kInk)
                    return true;
            }
            return false;
        };
        // The pill's rounded ends show the window behind them: start where its face fills the
        // rows looked at.
        int x = pushButton == header.newChatButton() ? 4 : 0;
        while (x < image.width() && !inked(x))
            ++x;
        while (x < image.width() && inked(x))
            ++x;
        const int symbolInkEnd = x - 1;
        while (x < image.width() && !inked(x))
            ++x;
        const int textInkStart = x;
        QVERIFY(symbolInkEnd > 0 && textInkStart < image.width());

        QImage alone(symbolSize, symbolSize, QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        {
            QPainter painter(&alone);
            ui::drawSymbol(&painter, QRectF(0, 0, symbolSize, symbolSize), symbol, symbolSize, Qt::white);
        }
        int symbolBlank = symbolSize;
        for (int sx = 0; sx < symbolSize; ++sx)
            for (int sy = 0; sy < symbolSize; ++sy)
                if (qAlpha(alone.pixel(sx, sy)) > kInk)
                    symbolBlank = symbolSize - 1 - sx;
        const qreal bearing
            = QFontMetricsF(ui::Theme::uiFont(14, QFont::Weight(weight))).leftBearing(filled->contentText().at(0));
        const qreal gap = textInkStart - symbolInkEnd - 1 - symbolBlank - bearing;
        QVERIFY2(qAbs(gap - space) <= 1.5, qPrintable(QString::number(gap)));
    }

    // Past three lines the question field scrolls, with the slim bar of the rest of the
    // window: no arrow buttons, as narrow as the conversation's.
    void questionFieldScrollsWithTheSlimBar_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("three lines") << 3 << false;
        QTest::newRow("six lines") << 6 << true;
    }
    void questionFieldScrollsWithTheSlimBar()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        auto model = chatModel();
        model->aiState().setHasEmbeddings(true);
        ui::ChatInputArea area(model->chatState(), model->aiState(), model->chat());
        area.resize(800, 200);
        area.show();
        model->chatState().setChatInput(QStringList(lines, QStringLiteral("a line")).join(QLatin1Char('\n')));
        QScrollBar* bar = area.field()->verticalScrollBar();
        if (!scrolls) {
            QVERIFY(!bar->isVisible());
            return;
        }
        QTRY_VERIFY(bar->isVisible());
        QScrollArea reference;
        ui::applySlimScrollBar(&reference);
        QCOMPARE(bar->sizeHint().width(), reference.verticalScrollBar()->sizeHint().width());
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.subControls = QStyle::SC_All;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine})
            QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).height() <= 0);
    }

    void setupRequiredScreenHasNoInput()
    {
        auto model = chatModel();
        model->chatState().setChatInput(QStringLiteral("kept"));
        ui::ChatScreen screen(model->chatState(), model->aiState(), model->historyState(), model->chat());
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(screen.showsWelcome());
        QVERIFY(screen.welcomeView()->isSetupNotice());
        QVERIFY(!screen.inputArea()->isVisible());
        model->aiState().setHasEmbeddings(true);
        QVERIFY(screen.inputArea()->isVisible());
        QCOMPARE(screen.inputArea()->field()->toPlainText(), "kept");
    }

    void askingShowsTheConversationAndItsAnswer()
    {
        auto model = chatModel();
        model->aiState().setHasEmbeddings(true);
        server.setGenerateReply(QStringLiteral("You mostly read **docs**."));
        ui::ChatScreen screen(model->chatState(), model->aiState(), model->historyState(), model->chat());
        screen.resize(1000, 700);
        screen.show();
        ui::ChatInputArea* input = screen.inputArea();
        QVERIFY(!input->sendButton()->isEnabled());
        QTest::keyClicks(input->field(), QStringLiteral("   "));
        QVERIFY(input->sendButton()->isEnabled());
        input->field()->clear();
        QTest::keyClicks(input->field(), QStringLiteral("What did I read?"));
        QCOMPARE(model->chatState().chatInput(), "What did I read?");

        input->sendButton()->click();
        QVERIFY(!screen.showsWelcome());
        ui::ChatConversationView* conversation = screen.conversationView();
        QCOMPARE(conversation->countLabel()->text(), "1 messages");
        QVERIFY(conversation->waitingRow()->isVisible());
        QCOMPARE(input->field()->toPlainText(), "");
        QVERIFY(!input->sendButton()->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(conversation->countLabel()->text(), "2 messages", kWorkTimeoutMs);
        QVERIFY(!conversation->waitingRow()->isVisible());
        const auto views = conversation->messageViews();
        QCOMPARE(views.size(), 2);
        QVERIFY(views[0]->message().isUser);
        QVERIFY(views[1]->bubbleText()->text().contains("You mostly read docs."));
        // No hits: no context to show.
        QVERIFY(!views[1]->contextButton());

        conversation->clearButton()->click();
        QVERIFY(screen.showsWelcome());
        QVERIFY(model->chatState().recentChats().size() == 1);
    }

    void answerShowsItsContextOnRequest()
    {
        ChatMessage answer{QUuid::createUuid(), QStringLiteral("Answer"), false, kNow,
                           QStringList({QStringLiteral("github.com:\n- line one\n  URL: https://github.com")})};
        ui::ChatMessageView view(answer);
        view.show();
        QVERIFY(view.contextButton());
        QCOMPARE(view.contextButton()->text(), "Show Context");
        QVERIFY(view.shownContext().isEmpty());
        view.contextButton()->click();
        QCOMPARE(view.contextButton()->text(), "Hide Context");
        QCOMPARE(view.shownContext(), *answer.relevantContext);
        view.contextButton()->click();
        QCOMPARE(view.contextButton()->text(), "Show Context");
        QVERIFY(view.shownContext().isEmpty());

        answer.relevantContext = QStringList();
        QVERIFY(!ui::ChatMessageView(answer).contextButton());
        // A question never shows context.
        ChatMessage question{QUuid::createUuid(), QStringLiteral("# not a heading\nq"), true, kNow, QStringList({"x"})};
        ui::ChatMessageView questionView(question);
        QVERIFY(!questionView.contextButton());
        QCOMPARE(questionView.bubbleText()->text(), "# not a heading\nq");
        QCOMPARE(questionView.bubbleText()->textFormat(), Qt::PlainText);
    }

    void answerMarkupIsSafe()
    {
        ChatMessage answer{QUuid::createUuid(),
                           QStringLiteral("## Heading\nSee [docs](https://doc.qt.io) and [x](javascript:alert(1)) "
                                          "<img src=x onerror=alert(1)>"),
                           false, kNow, std::nullopt};
        ui::ChatMessageView view(answer);
        const QString html = view.bubbleText()->text();
        QVERIFY(!html.contains("Heading"));
        QVERIFY(html.contains("<a href=\"https://doc.qt.io\">docs</a>"));
        QVERIFY(!html.contains("javascript"));
        QVERIFY(!html.contains("<img"));
        QVERIFY(html.contains("&lt;img"));

        RecordingDesktop desktop;
        ui::DesktopActions::setInstance(&desktop);
        ui::ChatMessageView::openLink(QStringLiteral("https://doc.qt.io"));
        ui::ChatMessageView::openLink(QStringLiteral("file:///etc/passwd"));
        ui::ChatMessageView::openLink(QStringLiteral("javascript:alert(1)"));
        ui::DesktopActions::setInstance(nullptr);
        QCOMPARE(desktop.opened, QStringList({"https://doc.qt.io"}));
    }

    // An answer of many megabytes is prepared on the pool while the window keeps turning,
    // and shown in a box of bounded height whose layout covers only the lines in sight.
    void longAnswerKeepsTheWindowResponsive()
    {
        const QString line = QStringLiteral("See `code` and [docs](https://doc.qt.io), line after line.\n");
        const QString content = line.repeated(32 * 1024 * 1024 / line.size());
        auto model = chatModel();
        model->aiState().setHasEmbeddings(true);
        ui::ChatScreen screen(model->chatState(), model->aiState(), model->historyState(), model->chat());
        screen.resize(1000, 700);
        screen.show();
        model->chatState().setChatMessages({ChatMessage{QUuid::createUuid(), QStringLiteral("Q"), true, kNow, {}},
                                            ChatMessage{QUuid::createUuid(), content, false, kNow, std::nullopt}});

        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(0);
        const auto views = screen.conversationView()->messageViews();
        QCOMPARE(views.size(), 2);
        ui::ChatMessageView* answer = views[1];
        QVERIFY(!answer->bubbleText());
        QPlainTextEdit* box = answer->longAnswerView();
        QVERIFY(box);
        QVERIFY(!answer->isAnswerShown());
        QTRY_VERIFY_WITH_TIMEOUT(answer->isAnswerShown(), kWorkTimeoutMs);
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));

        QVERIFY(qobject_cast<QPlainTextDocumentLayout*>(box->document()->documentLayout()));
        QVERIFY(box->isReadOnly());
        QCOMPARE(box->document()->toPlainText(), ChatText::longAnswerText(content));
        ui::ChatMessageView shortAnswer(ChatMessage{QUuid::createUuid(), line, false, kNow, std::nullopt});
        QCOMPARE(box->document()->defaultFont(), shortAnswer.bubbleText()->font());
        // The conversation's list stays about a screen high, however long the text.
        QTRY_VERIFY_WITH_TIMEOUT(screen.conversationView()->findChild<QScrollArea*>()->widget()->height() < 2000,
                                 kWorkTimeoutMs);
    }

    void answersChooseTheirViewByLength_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("isLong");
        QTest::newRow("just short") << ChatText::kLongAnswerLength - 1 << false;
        QTest::newRow("long") << ChatText::kLongAnswerLength << true;
    }
    void answersChooseTheirViewByLength()
    {
        QFETCH(qsizetype, length);
        QFETCH(bool, isLong);
        const QString content = QStringLiteral("a ").repeated(length / 2) + QString(length % 2, u'a');
        ui::ChatMessageView view(ChatMessage{QUuid::createUuid(), content, false, kNow, std::nullopt});
        view.show();
        QCOMPARE(!view.bubbleText(), isLong);
        QCOMPARE(bool(view.longAnswerView()), isLong);
        QTRY_VERIFY_WITH_TIMEOUT(view.isAnswerShown(), kWorkTimeoutMs);
        if (!isLong)
            return;
        QPlainTextEdit* box = view.longAnswerView();
        QCOMPARE(box->document()->toPlainText(), ChatText::longAnswerText(content));
        // The box scrolls with the slim bar, and its lines stay left of it.
        QScrollBar* bar = box->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(bar->styleSheet(), ui::Theme::slimScrollBarStyleSheet());
        const QRect barRect(bar->mapTo(box, QPoint(0, 0)), bar->size());
        const QRect viewportRect(box->viewport()->mapTo(box, QPoint(0, 0)), box->viewport()->size());
        QVERIFY(!viewportRect.intersects(barRect));
        // The box lays its lines out once it is drawn, which may come after the bar shows.
        const QTextLayout* first = box->document()->firstBlock().layout();
        QTRY_VERIFY_WITH_TIMEOUT(first->lineCount() > 1, kWorkTimeoutMs);
        for (int i = 0; i < first->lineCount(); ++i)
            QVERIFY(first->lineAt(i).naturalTextWidth() <= viewportRect.width());
    }

    // A token wider than its bubble, such as a long address, is shown whole in every text
    // of a message: its lines hold every character in order, none is wider than the text's
    // width, and the view is as high as its lines.
    void longTokensWrapInsideTheirBubble_data()
    {
        QTest::addColumn<bool>("isUser");
        QTest::addColumn<bool>("inContext");
        QTest::addColumn<int>("bubbleWidth");
        QTest::newRow("answer") << false << false << 500;
        QTest::newRow("question") << true << false << 400;
        QTest::newRow("context excerpt") << false << true << 500;
    }
    void longTokensWrapInsideTheirBubble()
    {
        QFETCH(bool, isUser);
        QFETCH(bool, inContext);
        QFETCH(int, bubbleWidth);
        QString url = QStringLiteral("https://example.org/");
        while (url.size() < 300)
            url += QStringLiteral("segment%1_").arg(url.size());
        url.truncate(300);
        const QString content = inContext ? QStringLiteral("Answer") : url;
        const QString excerpt = QStringLiteral("example.org:\n  URL: ") + url;
        ui::ChatMessageView view(ChatMessage{QUuid::createUuid(), content, isUser, kNow,
                                             inContext ? std::optional(QStringList({excerpt})) : std::nullopt});
        view.resize(1000, 400);
        view.show();
        ui::ChatTextView* text = view.bubbleText();
        QString expected = url;
        if (inContext) {
            view.contextButton()->click();
            text = view.findChild<ui::ChatTextView*>(QStringLiteral("contextExcerpt"));
            expected = excerpt;
        }
        QVERIFY(text);
        QTRY_VERIFY(text->isVisible());
        QVERIFY(text->parentWidget()->width() <= bubbleWidth);
        QTextDocument* doc = text->document();
        QCOMPARE(doc->toPlainText(), expected);

        QString shown;
        int lines = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            int next = 0;
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                QCOMPARE(line.textStart(), next);
                next = line.textStart() + line.textLength();
                QVERIFY2(line.naturalTextWidth() <= text->width(),
                         qPrintable(QStringLiteral("%1 > %2").arg(line.naturalTextWidth()).arg(text->width())));
                shown += block.text().mid(line.textStart(), line.textLength());
                ++lines;
            }
            QCOMPARE(next, block.length() - 1);
            if (block.next().isValid())
                shown += u'\n';
        }
        QCOMPARE(shown, expected);
        QVERIFY(lines > 2);
        QVERIFY(text->height() >= qCeil(doc->size().height()));
        QCOMPARE(text->verticalScrollBar()->maximum(), 0);
    }

    // A message's text never scrolls itself: it leaves the wheel unaccepted, and Qt hands
    // such a wheel on to the conversation's scroll area.
    void messageTextsLeaveTheWheelToTheConversation()
    {
        for (const bool isUser : {false, true}) {
            ui::ChatMessageView view(
                ChatMessage{QUuid::createUuid(), QStringLiteral("A few words"), isUser, kNow, std::nullopt});
            view.show();
            QWidget* target = view.bubbleText()->viewport();
            const QPoint at = target->rect().center();
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &wheel);
            QVERIFY(!wheel.isAccepted());
        }
    }

    // With the list's scroll bar shown, a row's title and preview are cut, with an ellipsis,
    // to the width left beside the symbol and the whole age.
    void sidebarRowsCutTheirTextsToTheWidthLeft()
    {
        auto model = chatModel();
        model->aiState().setHasEmbeddings(true);
        ui::ChatSidebarBlock block(model->chatState(), model->aiState(), model->chat(), model->frameState());
        block.resize(280, 300);
        block.show();
        QList<RecentChatItem> chats = RecentChats::samples(kNow);
        for (int i = 0; i < 9; ++i)
            chats << RecentChatItem{QUuid::createUuid(),
                                    QStringLiteral("A title far too long for the sidebar %1").arg(i),
                                    QStringLiteral("Previewing"), kNow.addSeconds(-86400.0 * 40)};
        model->chatState().setRecentChats(chats);
        QScrollArea* scroll = block.findChild<QScrollArea*>();
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        const int viewportWidth = scroll->viewport()->width();
        QVERIFY(viewportWidth < scroll->width());

        int cut = 0;
        for (QPushButton* row : block.rows()) {
            QTRY_VERIFY(row->isVisible());
            QVERIFY(row->width() <= viewportWidth);
            const auto texts = row->findChildren<ui::ElidedLabel*>();
            QCOMPARE(texts.size(), 2);
            const QLabel* age = nullptr;
            for (const QLabel* label : row->findChildren<QLabel*>())
                if (!qobject_cast<const ui::ElidedLabel*>(label) && label->text().endsWith(QStringLiteral("ago")))
                    age = label;
            QVERIFY(age);
            QVERIFY(age->width() >= age->sizeHint().width());
            QVERIFY(age->geometry().right() < row->width());
            for (const ui::ElidedLabel* text : texts) {
                QVERIFY(text->geometry().right() < age->geometry().left());
                QVERIFY(text->fontMetrics().horizontalAdvance(text->text()) <= text->contentsRect().width());
                if (text->text() != text->fullText()) {
                    QVERIFY(text->text().endsWith(QChar(0x2026)));
                    QVERIFY(text->fullText().startsWith(text->text().chopped(1)));
                    ++cut;
                }
            }
        }
        QVERIFY(cut >= 9);
    }
};

QTEST_MAIN(TestChatViews)
#include "tst_chat_views.moc"
