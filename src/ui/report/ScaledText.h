#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace quorvi::ui::report {

// One line of text drawn centred at a scale about its centre, with room for growing.
class ScaledText : public QWidget {
    Q_OBJECT
public:
    ScaledText(const QString& text, const QFont& font, const QColor& color, qreal maxScale, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    qreal m_maxScale;
    qreal m_scale = 1.0;
};

} // namespace quorvi::ui::report
