#pragma once

#include <QTextBrowser>

namespace quorvi::ui {

// A text of the conversation shown whole: read-only and selectable with the mouse, as wide
// as its longest line up to a width, and exactly as high as its lines. Lines break at word
// boundaries and, for a token wider than the width (a long address), anywhere in it, so no
// part of the text is cut off. It never scrolls; the wheel goes on to the conversation.
//
//   auto* text = new ChatTextView(content, Qt::PlainText, Theme::uiFont(14), Theme::white(), 368, bubble);
class ChatTextView : public QTextBrowser {
    Q_OBJECT
public:
    // format: Qt::PlainText shows the text as typed; Qt::RichText takes it as HTML, whose
    // anchors are reported by linkActivated() and never followed.
    ChatTextView(const QString& text, Qt::TextFormat format, const QFont& font, const QColor& color, int maxWidth,
                 QWidget* parent = nullptr);

    // The text as given.
    QString text() const { return m_text; }
    Qt::TextFormat textFormat() const { return m_format; }

Q_SIGNALS:
    // A link of a rich text was clicked.
    void linkActivated(const QString& link);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QString m_text;
    Qt::TextFormat m_format;
};

} // namespace quorvi::ui
