#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvi {

// Whether something exists at the path (a folder counts too; links are followed).
bool pathExists(const QString& path);

// The names of the folder's entries, in the order the file system gives them (no
// sorting; "." and ".." left out, hidden entries included). Nothing, with the reason in
// error, when the folder cannot be listed.
std::optional<QStringList> listDirectory(const QString& path, QString* error = nullptr);

} // namespace quorvi
