#pragma once

#include <QString>
#include <optional>

namespace quorvi {

// The scheme and host of a URL as written, letter case kept (QUrl lower-cases both).
struct RawUrlParts {
    std::optional<QString> scheme;
    std::optional<QString> host;
};
RawUrlParts rawUrlParts(const QString& text);

// A sign-in callback: scheme exactly "quorvi" and host exactly "auth".
bool isAuthCallbackUrl(const QString& text);

// Whether the text names our own scheme exactly, whatever its host.
bool hasOwnScheme(const QString& text);

} // namespace quorvi
