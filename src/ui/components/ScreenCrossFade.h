#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace quorvi::ui {

// The picture of a change of screens: the leaving screen as it last looked fades out
// while the incoming screen, drawn whole once as the fade starts, fades in on top of it.
// Lies over both screens for the length of the fade, so each screen changes opacity as
// one piece, whatever its own children paint or animate meanwhile; a frame only blends
// the two pictures, so it costs the same however busy the incoming screen is. Clicks pass
// through to the incoming screen underneath, which shows as it is once the fade ends.
class ScreenCrossFade : public QWidget {
    Q_OBJECT
public:
    explicit ScreenCrossFade(QWidget* parent);

    // Starts a fade from the picture of the leaving screen to the incoming screen.
    void begin(const QPixmap& leaving, QWidget* incoming);
    // 0: only the leaving screen; 1: only the incoming one. The first step past 0 takes
    // the picture of the incoming screen.
    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    // Drops both pictures and hides the overlay.
    void end();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_leaving;
    QPixmap m_incomingPicture;
    QPointer<QWidget> m_incoming;
    qreal m_progress = 0.0;
};

} // namespace quorvi::ui
