#pragma once

namespace quorvi {

class MainWindowModel;

// The weekly report's operations on the main window.
class ReportService {
public:
    explicit ReportService(MainWindowModel& model);
    ~ReportService();

private:
    MainWindowModel& m_model;
};

} // namespace quorvi
