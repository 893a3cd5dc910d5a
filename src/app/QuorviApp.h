#pragma once

#include <QApplication>

namespace quorvi::app {

// The application object: quits when its last window closes and hands the URLs the
// system opens (macOS: file-open events) to the sign-in.
class QuorviApp : public QApplication {
    Q_OBJECT
public:
    QuorviApp(int& argc, char** argv);

    // Hands the sign-in callbacks among the URLs to the authentication manager.
    static void openUrls(const QStringList& urls);

protected:
    bool event(QEvent* event) override;
};

} // namespace quorvi::app
