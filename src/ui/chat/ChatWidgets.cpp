#include "ui/chat/ChatWidgets.h"

#include <QLabel>
#include <QTextDocument>
#include <QtMath>

namespace quorvi::ui {

void hugText(QLabel* label, int maxWidth)
{
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::RichText)
        doc.setHtml(label->text());
    else
        doc.setPlainText(label->text());
    const int ideal = qCeil(doc.idealWidth()) + 2;
    label->setWordWrap(true);
    label->setFixedWidth(qBound(1, ideal, maxWidth));
    label->setMinimumHeight(label->heightForWidth(label->width()));
}

} // namespace quorvi::ui
