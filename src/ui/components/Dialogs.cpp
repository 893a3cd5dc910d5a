#include "ui/components/Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "core/platform/Folders.h"

namespace quorvi::ui::Dialogs {

namespace {
bool g_answering = false; // a test answers instead of a person
std::optional<QString> g_nextAnswer;
QList<SaveRequest> g_requests;
QList<Shown> g_warnings;
QHash<QString, QString> g_lastFolders; // kind -> folder of the last file saved this run

QString withSuffix(const QString& path, const QString& suffix)
{
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

// Wraps done so that a chosen path becomes the starting folder for its kind next time.
std::function<void(std::optional<QString>)> remembering(const QString& kind,
                                                        std::function<void(std::optional<QString>)> done)
{
    return [kind, done = std::move(done)](std::optional<QString> path) {
        if (path && !path->isEmpty() && !kind.isEmpty())
            g_lastFolders.insert(kind, QFileInfo(*path).absolutePath());
        done(std::move(path));
    };
}
} // namespace

QString lastFolderFor(const QString& kind)
{
    const auto it = g_lastFolders.constFind(kind);
    return it != g_lastFolders.constEnd() ? *it : platform::Folders::documents();
}

void askSaveLocation(QWidget* parent, const SaveRequest& asked, std::function<void(std::optional<QString>)> done)
{
    SaveRequest request = asked;
    if (request.folder.isEmpty())
        request.folder = lastFolderFor(request.kind);
    done = remembering(request.kind, std::move(done));
    if (g_answering) {
        g_requests.append(request);
        std::optional<QString> answer = g_nextAnswer;
        g_nextAnswer.reset();
        if (answer)
            answer = withSuffix(*answer, request.defaultSuffix);
        QTimer::singleShot(0, [done = std::move(done), answer] { done(answer); });
        return;
    }

    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.nameFilter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.folder.isEmpty())
        dialog->setDirectory(request.folder);
    dialog->selectFile(request.proposedName);
    auto finished = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, finished](const QString& path) {
        *finished = true;
        done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, finished] {
        if (!*finished) {
            *finished = true;
            done(std::nullopt);
        }
    });
    dialog->open();
}

void showWarning(QWidget* parent, const QString& title, const QString& text)
{
    if (g_answering) {
        g_warnings.append(Shown{title, text});
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // The message may carry a server's or the file system's words: shown, never interpreted.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void setNextSaveAnswer(std::optional<QString> path)
{
    g_answering = true;
    g_nextAnswer = std::move(path);
}

QList<SaveRequest> saveRequests()
{
    return g_requests;
}

QList<Shown> warnings()
{
    return g_warnings;
}

void resetTestAnswers()
{
    g_answering = true;
    g_nextAnswer.reset();
    g_requests.clear();
    g_warnings.clear();
    g_lastFolders.clear();
}

} // namespace quorvi::ui::Dialogs
