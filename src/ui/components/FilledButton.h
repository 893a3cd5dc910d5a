#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <optional>

namespace quorvi::ui {

// A flat button with a coloured face and rounded corners. It comes in two forms:
//  - a text (with a symbol before it) drawn by the button itself, styled by a Look;
//  - a raised row of texts and symbols, each with its own size, over a soft shadow.
//
//   auto* b = new FilledButton(tr("Try Again"), {.face = Theme::systemBlue(), .radius = 16,
//                                                .padding = QMargins(24, 8, 24, 8)}, this);
class FilledButton : public QPushButton {
    Q_OBJECT
public:
    // The look of a text button.
    struct Look {
        QColor text = Qt::white;
        QColor face = {};
        int radius = 8;
        QMargins padding = {};
        qreal pixelSize = 14;
        QFont::Weight weight = QFont::Medium;
        QString symbol = {}; // a symbol before the text, or none
        int symbolSize = 0;
        int hoverDarkness = 0;                     // the hovered face: face.darker(hoverDarkness); 0: no change
        std::optional<qreal> pressedOpacity = {};  // the pressed face: the face's opacity times this
        std::optional<qreal> disabledOpacity = {}; // the disabled face: the face at this opacity
        bool fitFontHeight = false;                // at least the font's line, the padding and 2 high
    };

    // One part of a row: a text or a symbol.
    struct Part {
        QString text;        // a text, or empty for a symbol
        QString symbol = {}; // a symbol name, or empty for a text
        qreal pixelSize = 16;
        QFont::Weight weight = QFont::Medium;
    };

    FilledButton(const QString& text, const Look& look, QWidget* parent = nullptr);
    // The raised row: 2 px corners, a face a little darker on hover, the shadow below it
    // unless transparent; its size is the row's.
    FilledButton(const QList<Part>& parts, const QColor& text, const QColor& face, const QColor& shadow,
                 QMargins padding, int spacing, QWidget* parent = nullptr);

    // The texts of the content, joined by spaces (for tests and accessibility).
    QString contentText() const;

private:
    QStringList m_texts;
};

} // namespace quorvi::ui
