#pragma once

#include <QString>
#include <QUrl>

namespace quorvi {

class BrowserDetector;
namespace platform {
class UserDefaults;
}

// What the windows' operations reach outside the program: the browser detector, the user
// defaults and the local Ollama server. Tests replace them; an empty pointer means the
// shared instance, resolved only through resolvedDetector() and resolvedDefaults().
struct AppServices {
    const BrowserDetector* detector = nullptr;
    platform::UserDefaults* defaults = nullptr;
    QUrl ollamaBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:11434"));

    // The detector to use: the test's, else BrowserDetector::shared().
    const BrowserDetector& resolvedDetector() const;
    // The defaults to use: the test's, else UserDefaults::standard().
    platform::UserDefaults& resolvedDefaults() const;
};

} // namespace quorvi
