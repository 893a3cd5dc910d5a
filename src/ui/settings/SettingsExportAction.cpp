#include "ui/settings/SettingsExportAction.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "core/platform/Clock.h"
#include "core/platform/Console.h"
#include "core/state/SettingsExport.h"
#include "ui/components/Dialogs.h"

namespace quorvi::ui {

void exportSettings(const AiState& ai, QWidget* parent)
{
    const QJsonObject snapshot = SettingsExport::snapshot(ai);
    const QDate today = platform::Clock::current().toLocalDateTime().date();
    Dialogs::SaveRequest request{QObject::tr("Export Settings"), SettingsExport::proposedFileName(today),
                                 QObject::tr("JSON (*.json)"),   QStringLiteral("json"),
                                 QStringLiteral("settings"),     {}};
    QPointer<QWidget> owner(parent);
    Dialogs::askSaveLocation(parent, request, [snapshot, owner](std::optional<QString> path) {
        if (!path || path->isEmpty())
            return;
        if (const auto error = SettingsExport::write(*path, snapshot)) {
            platform::printLine(QStringLiteral("Failed to export settings: ") + *error);
            Dialogs::showWarning(owner, QObject::tr("Export Settings"),
                                 QObject::tr("The settings could not be saved: %1").arg(*error));
        }
    });
}

} // namespace quorvi::ui
