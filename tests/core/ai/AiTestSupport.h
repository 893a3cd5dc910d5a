#pragma once

// Shared set-up for the engine's tests: a fixed time zone and locale, and a main window
// model wired to fakes.

#include <QLocale>
#include <QTest>
#include <ctime>
#include <memory>

#include "core/state/EmbeddingEngine.h"
#include "core/state/MainWindowModel.h"
#include "fakes/FakeBrowsers.h"
#include "fakes/FakeOllamaServer.h"
#include "fakes/MainWindowTestBed.h"
#include "fakes/TestEnvironment.h"

namespace quorvi::testing {

// Berlin time (CET in winter, CEST in summer) and American English, for every test.
inline void useBerlinTimeAndEnglish()
{
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// An instant given as local Berlin wall-clock time.
inline Timestamp berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    return Timestamp::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime));
}

// A main window model over the sandbox's user defaults, a fake detector and a model server.
struct EngineFixture {
    TestEnvironment env;
    FakeBrowserDetector detector;
    FakeOllamaServer server;
    std::unique_ptr<MainWindowModel> model;

    EngineFixture()
    {
        const bool listening = server.listen();
        Q_ASSERT(listening);
        Q_UNUSED(listening);
    }

    MainWindowModel& makeModel(QUrl baseUrl = {})
    {
        MainWindowServices services = fakeServices(detector, env);
        services.ollamaBaseUrl = baseUrl.isEmpty() ? server.baseUrl() : baseUrl;
        model = std::make_unique<MainWindowModel>(std::nullopt, QList<AdvancedBrowsingEntry>{}, 0, services);
        return *model;
    }
    AiState& aiState() { return model->aiState(); }
    HistoryState& historyState() { return model->historyState(); }
    FrameState& frameState() { return model->frameState(); }
    EmbeddingEngine& engine() { return model->embeddingEngine(); }
};

} // namespace quorvi::testing
