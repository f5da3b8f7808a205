// TForm11, "Suspended For Racing": the race window, shown modally while a race runs.
// As it opens it starts the game and the poll of the game's memory (RacePoller); a click
// anywhere on it ends race mode.
#pragma once

#include "lounge/RaceWindow.h"
#include "lounge/race/PollTimer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QTimer;

namespace lounge {

class LoungeWindows;
class PostRace;
class ProcessGameMemory;
class RaceMonitorView;
class RacePoller;
struct MainState;

class TForm11 : public QDialog, public RaceWindow, private PollTimer {
    Q_OBJECT
public:
    explicit TForm11(LoungeWindows& windows);
    ~TForm11() override;

    // The main window's state and side the poll works with; set once before the first race.
    void attach(MainState& state, RaceMonitorView& view);

    // RaceWindow.
    void runModal() override { exec(); }
    void joiner(const std::string& text) override;
    void stopPolling() override;

    // Set by the main window: FormActivate's game launch, and what FormClose resets.
    std::function<void()> onActivate;
    std::function<void()> onClose;

    void FormClose();
    void Timer1Timer();
    RacePoller* poller() { return m_poller.get(); }

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QFrame* Panel1 = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    LoungeWindows& m_windows;

private:
    // PollTimer over Timer1.
    void start(int intervalMs) override;
    void stop() override;
    void setInterval(int intervalMs) override;

    MainState* m_state = nullptr;
    std::unique_ptr<ProcessGameMemory> m_memory;
    std::unique_ptr<PostRace> m_postRace;
    std::unique_ptr<RacePoller> m_poller;
};

}  // namespace lounge
