#pragma once

#include <QList>
#include <QSvgRenderer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/models/Browser.h"
#include "core/models/Timestamp.h"

namespace quorvi {
class BrowserDetector;
}

namespace quorvi::ui {

// The first screen of every window: logo, title and a loading indicator, while browser
// detection runs in the background. The installed browsers are handed over once, at
// least 1.5 s + detection + 1.0 s after the screen appeared.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(const BrowserDetector& detector, std::function<void(QList<BrowserInfo>)> onDetectionComplete,
                 QWidget* parent = nullptr);

    // Seconds since the screen appeared on the clock (0 before).
    double elapsedSeconds() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startAnimationSequence();
    void performBrowserDetection();

    const BrowserDetector& m_detector;
    std::function<void(QList<BrowserInfo>)> m_onDetectionComplete;
    QSvgRenderer m_logo;
    std::optional<Timestamp> m_appearedAt;
    QTimer m_frameTimer;
};

} // namespace quorvi::ui
