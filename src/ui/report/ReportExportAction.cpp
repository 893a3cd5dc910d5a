#include "ui/report/ReportExportAction.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include "core/platform/Clock.h"
#include "core/report/ReportExport.h"
#include "core/report/ReportGenerator.h"
#include "ui/components/Dialogs.h"

namespace quorvi::ui {

void exportReport(const WeeklyReport& report, QWidget* parent)
{
    const QString text = ReportGenerator().formatReport(report);
    Dialogs::SaveRequest request{
        QObject::tr("Export Report"),
        ReportExport::proposedFileName(platform::Clock::current(), QTimeZone::systemTimeZone(), QLocale()),
        QObject::tr("Plain Text (*.txt)"), QStringLiteral("txt"), Dialogs::documentsFolder()};
    QPointer<QWidget> owner(parent);
    Dialogs::askSaveLocation(parent, request, [text, owner](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        if (const auto error = ReportExport::write(*path, text)) {
            Dialogs::showWarning(owner, QObject::tr("Export Report"),
                                 QObject::tr("The report could not be saved: %1").arg(*error));
        }
    });
}

} // namespace quorvi::ui
