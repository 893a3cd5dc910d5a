#include "ui/chat/ChatTextView.h"

#include <QTextDocument>
#include <QWheelEvent>
#include <QtMath>

#include <memory>

namespace quorvi::ui {

ChatTextView::ChatTextView(const QString& text, Qt::TextFormat format, const QFont& font, const QColor& color,
                           int maxWidth, QWidget* parent)
    : QTextBrowser(parent)
    , m_text(text)
    , m_format(format)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    // Selectable like a label: by the mouse, with the focus taken by a click only.
    setTextInteractionFlags(format == Qt::RichText ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                                   : Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { emit linkActivated(url.toString()); });

    QTextDocument* doc = document();
    doc->setDocumentMargin(0);
    if (format == Qt::RichText)
        setHtml(text);
    else
        setPlainText(text);

    // As wide as the longest line laid out without wrapping, at most maxWidth; then the
    // lines are wrapped to that width, breaking a token anywhere when it is wider.
    const std::unique_ptr<QTextDocument> unwrapped(doc->clone());
    unwrapped->setTextWidth(-1);
    const int width = qBound(1, qCeil(unwrapped->idealWidth()) + 2, maxWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(width);
    setFixedWidth(width);
    doc->setTextWidth(width);
    setFixedHeight(qMax(1, qCeil(doc->size().height())));
}

void ChatTextView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

} // namespace quorvi::ui
