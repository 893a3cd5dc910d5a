#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

#include "core/models/Browser.h"

class QLabel;
class QVBoxLayout;

namespace quorvi::ui::onboarding {

// The light serif face of the page titles.
QFont serifTitleFont(qreal pixelSize);
// A centred label that wraps, for the pages' sentences.
QLabel* centredLabel(const QString& text, qreal pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent);
// A rule of a width and colour, 1 high.
QWidget* rule(int width, const QColor& color, QWidget* parent);
// A rounded square tinted black at 4 % with the browser's logo centred on it.
QWidget* logoTile(SupportedBrowser browser, int tile, int logo, QWidget* parent);
// The pages' header: the logo tile (when a browser is given), the serif title, a black rule
// and the subtitle.
QWidget* pageHeader(std::optional<SupportedBrowser> browser, int tile, int logo, const QString& title,
                    const QString& subtitle, QWidget* parent);

// A flat button with a coloured face, rounded corners and a soft shadow; its content is a
// row of texts and symbols (given as "symbol:<name>").
class FilledButton : public QPushButton {
    Q_OBJECT
public:
    struct Part {
        QString text;   // a text, or empty for a symbol
        QString symbol; // a symbol name, or empty for a text
        qreal pixelSize = 16;
        QFont::Weight weight = QFont::Medium;
    };
    FilledButton(const QList<Part>& parts, const QColor& text, const QColor& face, const QColor& shadow,
                 QMargins padding, int spacing, QWidget* parent = nullptr);

    // The texts of the content, joined by spaces (for tests and accessibility).
    QString contentText() const;

private:
    QStringList m_texts;
};

// A turning arc tinted in a colour, for waits of unknown length.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(int side, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    QColor m_color;
    int m_angle = 0;
    int m_timer = 0;
};

// A progress share drawn by a subclass, which moves to each new value over a set time
// instead of jumping there.
class AnimatedProgress : public QWidget {
public:
    AnimatedProgress(int durationMs, QEasingCurve::Type easing, QWidget* parent);
    void setProgress(double progress);
    // The drawn share has reached the last one set.
    bool isSettled() const { return m_animation.state() != QAbstractAnimation::Running; }

protected:
    // The share to draw now, on its way to the last one set.
    double shownProgress() const { return m_shown; }

private:
    QVariantAnimation m_animation;
    double m_shown = 0;
    double m_target = 0;
};

} // namespace quorvi::ui::onboarding
