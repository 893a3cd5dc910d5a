#pragma once

#include <QLabel>

namespace quorvi::ui {

// A one-line label of plain text that shows as much of its text as its width holds, cut at
// the end with an ellipsis. The width is what its layout leaves it, so the cut follows the
// space actually there (a scroll bar that appears takes its share); the label never asks
// for more than a line's height and no width of its own.
//
//   auto* title = new ElidedLabel(item.title, row);
//   styleLabel(title, 13, QFont::Medium, Theme::black());
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // The whole text; text() is the part shown.
    QString fullText() const { return m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace quorvi::ui
