#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace quorvi::ui {

// The one way views ask the user for a save location or show a message. Both run without
// blocking. Tests answer the next save request beforehand and read the messages shown, so
// no dialog ever waits for a person.
namespace Dialogs {

struct SaveRequest {
    QString title;
    QString proposedName;
    QString nameFilter;    // e.g. "JSON (*.json)"
    QString defaultSuffix; // added when the chosen name has no suffix
    // What is saved ("settings", "report-text", ...). The panel starts in the folder the
    // last file of this kind went to in this run, the Documents folder the first time.
    QString kind;
    // Where the panel starts; filled in from kind when left empty.
    QString folder;
};

// Where a save panel for this kind of file starts: the folder of the last file of the
// kind saved in this run (memory only), else platform::Folders::documents().
QString lastFolderFor(const QString& kind);

// Shows a save panel; done receives the chosen path, or nothing when cancelled.
void askSaveLocation(QWidget* parent, const SaveRequest& request, std::function<void(std::optional<QString>)> done);

// Shows a warning message box with the given title and text.
void showWarning(QWidget* parent, const QString& title, const QString& text);

// Test hooks: the answer the next save request gets (nothing = cancel); the requests
// and warnings seen since the last reset. A reset also forgets the last folders.
void setNextSaveAnswer(std::optional<QString> path);
struct Shown {
    QString title;
    QString text;
};
QList<SaveRequest> saveRequests();
QList<Shown> warnings();
void resetTestAnswers();

} // namespace Dialogs

} // namespace quorvi::ui
