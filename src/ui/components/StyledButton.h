#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>

namespace quorvi::ui {

// A flat button drawn by the application itself: an optional rounded background, a text
// and/or a symbol of the icon set, fixed paddings. No bezel and no hover effect. The
// label font defaults to Theme::uiFont(14, QFont::Medium).
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class SymbolPlacement {
        leading,
        trailing
    };

    explicit StyledButton(QWidget* parent = nullptr);

    void setLook(const QColor& background, const QColor& foreground);
    void setCornerRadius(qreal radius);
    void setPadding(int horizontal, int vertical);
    void setLabelFont(const QFont& font);
    void setSymbol(const QString& name, qreal size, SymbolPlacement placement = SymbolPlacement::leading);
    void setSymbolFrame(int side); // a square frame around the symbol (0: the symbol's size)
    void setSpacing(int spacing);
    void setBorder(const QColor& color);

    QString symbolName() const { return m_symbol; }
    QColor background() const { return m_background; }
    QColor foreground() const { return m_foreground; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = Qt::transparent;
    QColor m_foreground = Qt::black;
    QColor m_border = Qt::transparent;
    qreal m_radius = 0;
    int m_padX = 0;
    int m_padY = 0;
    int m_spacing = 6;
    QFont m_font;
    QString m_symbol;
    qreal m_symbolSize = 0;
    int m_symbolFrame = 0;
    SymbolPlacement m_placement = SymbolPlacement::leading;
};

} // namespace quorvi::ui
