#include "ui/report/ReportExportAction.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QObject>
#include <QPageSize>
#include <QPdfWriter>
#include <QPointer>
#include <QTextDocument>
#include <QTimeZone>
#include <QWidget>

#include "core/platform/Clock.h"
#include "core/platform/ExportFiles.h"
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
        QObject::tr("Plain Text (*.txt)"),
        QStringLiteral("txt"),
        QStringLiteral("report-text"),
        {}};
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

namespace {

// The report's text on A4 pages in a fixed-pitch font, so its columns and rules line up.
QByteArray reportPdf(const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setTitle(QObject::tr("Weekly Report"));
    writer.setCreator(QStringLiteral("Quorvi"));
    QTextDocument document;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    document.setDefaultFont(font);
    document.setPlainText(text);
    document.print(&writer);
    return bytes;
}

} // namespace

void exportReportPdf(const WeeklyReport& report, QWidget* parent)
{
    const QString text = ReportGenerator().formatReport(report);
    const QString name = ReportExport::proposedFileName(platform::Clock::current(), QTimeZone::systemTimeZone(),
                                                        QLocale(), QStringLiteral("pdf"));
    Dialogs::SaveRequest request{QObject::tr("Export as PDF"),        name,
                                 QObject::tr("PDF Document (*.pdf)"), QStringLiteral("pdf"),
                                 QStringLiteral("report-pdf"),        {}};
    QPointer<QWidget> owner(parent);
    Dialogs::askSaveLocation(parent, request, [text, owner](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        if (const auto error = platform::writeFileAtomically(*path, reportPdf(text))) {
            Dialogs::showWarning(owner, QObject::tr("Export as PDF"),
                                 QObject::tr("The report could not be saved: %1").arg(*error));
        }
    });
}

} // namespace quorvi::ui
