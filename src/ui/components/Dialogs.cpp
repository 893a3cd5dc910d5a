#include "ui/components/Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace quorvi::ui::Dialogs {

namespace {
bool g_answering = false; // a test answers instead of a person
std::optional<QString> g_nextAnswer;
QList<SaveRequest> g_requests;
QList<Shown> g_warnings;

QString withSuffix(const QString& path, const QString& suffix)
{
    if (suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}
} // namespace

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void askSaveLocation(QWidget* parent, const SaveRequest& request, std::function<void(std::optional<QString>)> done)
{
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
}

} // namespace quorvi::ui::Dialogs
