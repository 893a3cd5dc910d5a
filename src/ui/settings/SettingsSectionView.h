#pragma once

#include <QScrollArea>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;

#include "core/ai/AiState.h"

namespace quorvi {
class AiState;
class ChatAssistant;
class EmbeddingEngine;
class FrameState;
class HistoryLoading;
} // namespace quorvi

namespace quorvi::ui {

class BrowserCard;
class DataManagementRow;
class ToggleSwitch;

// The Settings section's main area: detected browsers, background sync, data actions.
class SettingsSectionView : public QScrollArea {
    Q_OBJECT
public:
    SettingsSectionView(const FrameState& frame, const AiState& ai, HistoryLoading& loading, EmbeddingEngine& engine,
                        ChatAssistant& chat, QWidget* parent = nullptr);

    QList<BrowserCard*> browserCards() const;
    ToggleSwitch* syncSwitch() const { return m_syncSwitch; }
    QComboBox* intervalMenu() const { return m_interval; }
    QWidget* syncDetails() const { return m_syncDetails; }
    // The message under the switch row when a change of the switch or interval could not be
    // written (hidden otherwise).
    QLabel* writeFailureMessage() const { return m_writeFailure; }
    QWidget* lastCheckRow() const { return m_lastCheckRow; }
    QWidget* newEntriesRow() const { return m_newEntriesRow; }
    QLabel* newEntriesValue() const { return m_newEntriesValue; }
    QList<DataManagementRow*> dataRows() const;
    QWidget* refreshBrowsersButton() const { return m_refresh; }
    QGridLayout* browserGrid() const { return m_grid; }

private:
    QWidget* buildBrowserCard();
    QWidget* buildSyncCard();
    QWidget* buildDataCard();
    void onAiStateChanged(AiState::Field field);
    void showBrowsers();
    void showSync();
    void holdPageHeight();
    void releaseHeldHeight();

    const FrameState& m_frame;
    const AiState& m_ai;
    HistoryLoading& m_loading;
    EmbeddingEngine& m_engine;
    ChatAssistant& m_chat;
    QWidget* m_refresh = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_gridHost = nullptr;
    ToggleSwitch* m_syncSwitch = nullptr;
    QWidget* m_writeFailureBox = nullptr;
    QLabel* m_writeFailure = nullptr;
    QComboBox* m_interval = nullptr;
    QWidget* m_syncDetails = nullptr;
    QWidget* m_lastCheckRow = nullptr;
    QLabel* m_lastCheckValue = nullptr;
    QWidget* m_newEntriesRow = nullptr;
    QLabel* m_newEntriesValue = nullptr;
};

} // namespace quorvi::ui
