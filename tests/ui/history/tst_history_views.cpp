#include <QtTest>

class TestHistoryViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placeholder() {}
};

QTEST_MAIN(TestHistoryViews)
#include "tst_history_views.moc"
