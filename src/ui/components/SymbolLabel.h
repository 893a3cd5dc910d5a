#pragma once

#include <QColor>
#include <QLabel>

#include "ui/components/Labels.h"

namespace quorvi::ui {

// A symbol from the icon set, drawn at a size and in a colour; the symbol can change.
class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, int size, const QColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& color);
    QString symbol() const { return m_symbol; }

private:
    QString m_symbol;
    int m_size;
};

} // namespace quorvi::ui
