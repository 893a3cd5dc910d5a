#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMargins>
#include <QPushButton>
#include <QString>
#include <optional>

class QBoxLayout;

namespace quorvi::ui {

// A button the program draws itself: a face with rounded corners whose colour follows the
// pointer, the press and the enabled state, and on it either its own label (a text with a
// symbol of the icon set before or after it) or child widgets laid out on the face. How a
// button looks is a Look; the named looks are in ButtonLooks.h, each made from the look it
// inherits with only what differs changed.
//
//   auto* refresh = new FilledButton(QStringLiteral("Refresh"), ButtonLooks::quietPill(), this);
class FilledButton : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QColor text = Qt::white;       // the label's colour
        QColor face = Qt::transparent; // the face: a rounded rectangle over the whole button
        int radius = 8;                // the face's corners, at most half the shorter side
        QMargins padding = {};         // around the label or the child widgets
        qreal pixelSize = 14;          // the label's font
        QFont::Weight weight = QFont::Medium;
        QString symbol = {}; // a symbol of the icon set beside the text, or none
        qreal symbolSize = 0;
        int hoverDarkness = 0;                         // the hovered face: face.darker(hoverDarkness); 0: no change
        std::optional<qreal> pressedOpacity = {};      // the pressed face: the face's opacity times this, at most 1
        std::optional<qreal> disabledOpacity = {};     // the disabled face: the face at this opacity
        bool fitFontHeight = false;                    // at least the font's line, the padding and 2 high
        std::optional<QColor> hoverFace = {};          // the hovered face, in place of hoverDarkness
        std::optional<QColor> hoverText = {};          // the hovered label
        std::optional<qreal> disabledTextOpacity = {}; // the disabled label: the text at this opacity
        std::optional<QColor> symbolColor = {};        // the symbol, when not in the label's colour
        int symbolFrame = 0;                           // the square the symbol is centred in; 0: the symbol's size
        bool symbolAfterText = false;                  // the symbol after the text instead of before it
        int spacing = 6;                               // between the symbol and the text, or between child widgets
        bool leading = false;                          // the label at the leading edge instead of centred
        bool elide = false;              // the text shortened to the width; the button may be narrower than its label
        QColor shadow = Qt::transparent; // a soft shadow below the button, unless transparent
        Qt::CursorShape cursor = Qt::PointingHandCursor;
        Qt::FocusPolicy focus = Qt::StrongFocus;
    };

    // One part of a row of child widgets: a text or a symbol.
    struct Part {
        QString text;        // a text, or empty for a symbol
        QString symbol = {}; // a symbol name, or empty for a text
        qreal pixelSize = 16;
        QFont::Weight weight = QFont::Medium;
    };

    // A button with its own label.
    FilledButton(const QString& text, const Look& look, QWidget* parent = nullptr);
    // A button showing a row of texts and symbols, each with its own size, in the look's
    // text colour; its size is the row's.
    FilledButton(const QList<Part>& parts, const Look& look, QWidget* parent = nullptr);

    // Changes the look; the label and the child widgets stay as they are.
    void setLook(const Look& look);

    // Lays child widgets out on the face instead of the label, inside the look's padding and
    // with its spacing; the children let the clicks through to the button.
    QBoxLayout* setContentLayout(Qt::Orientation orientation);

    // The face and the text colour drawn now, for the pointer, the press and the enabled state.
    QColor background() const;
    QColor foreground() const;
    bool isHovered() const { return m_hovered; }
    // The row's texts joined by spaces, or the label's text (for tests and accessibility).
    QString contentText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    int symbolSide() const;

    Look m_look;
    QFont m_font;
    bool m_hovered = false;
    bool m_hasContentLayout = false;
    QStringList m_partTexts;
};

} // namespace quorvi::ui
