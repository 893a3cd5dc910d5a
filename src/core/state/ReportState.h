#pragma once

#include <QObject>
#include <optional>

#include "core/models/StateFields.h"
#include "core/models/WeeklyReport.h"

namespace quorvi {

// The reports' part of the main window: the last weekly report and whether one is being made.
// Lives on the GUI thread; every change is announced through changed().
class ReportState : public QObject {
    Q_OBJECT
public:
    enum class Field {
        report,
        isLoading,
    };
    Q_ENUM(Field)

    explicit ReportState(QObject* parent = nullptr);

Q_SIGNALS:
    void changed(quorvi::ReportState::Field field);

private:
    QUORVI_STATE_FIELD_ALWAYS(std::optional<WeeklyReport>, report, Report)
    QUORVI_STATE_FIELD(bool, isLoading, IsLoading, false)
};

} // namespace quorvi
