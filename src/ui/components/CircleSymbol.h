#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace quorvi::ui {

// A filled circle with a symbol on its centre.
class CircleSymbol : public QWidget {
    Q_OBJECT
public:
    CircleSymbol(int diameter, const QColor& fill, const QString& symbol, int symbolSize, const QColor& tint,
                 QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

} // namespace quorvi::ui
