#pragma once

namespace quorvi {

// The weekly report. The report generator fills it; until then the main window only
// tests whether one is present.
struct WeeklyReport {
};

} // namespace quorvi
