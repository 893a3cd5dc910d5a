#pragma once

class QWidget;

namespace quorvi {
struct WeeklyReport;
}

namespace quorvi::ui {

// "Export Report": formats the report now, asks where to save it without blocking, and
// writes the text atomically when a location is chosen. A failed write is shown with its
// reason.
void exportReport(const WeeklyReport& report, QWidget* parent);

// Asks where to save the report laid out as a PDF document and writes it there; a failure
// is shown in a message.
void exportReportPdf(const WeeklyReport& report, QWidget* parent);

} // namespace quorvi::ui
