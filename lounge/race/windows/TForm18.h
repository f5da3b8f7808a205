// TForm18, "Replay View": the race settings and cars of the last replay (or one the user
// loads), a car's setup, gears, parts and files when its row is clicked, and the setup
// check on demand with a lamp per car. The check and the listings are window-free
// (SetupCheck, ReplayListing); the window only shows what they return.
#pragma once

#include "lounge/race/Replay.h"
#include "lounge/race/ReplayListing.h"
#include "lounge/race/SetupCheck.h"
#include "lounge/windows/TForm15.h"

#include <QColor>
#include <array>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSlider;
class QTreeWidget;

namespace platform {
class TDsFancyButton;
class ThhALed;
}  // namespace platform

namespace lounge {

// "Check" without a replay (no file, or one without cars).
inline constexpr const char* kNoReplayCaption = "No replay loaded";

class TForm18 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm18(LoungeWindows& windows);

    // Handlers.
    void FormActivate();
    void ListView1Click();
    void DsFancyButton1Click();  // "Check"
    void DsFancyButton2Click();  // "Load"
    void DsFancyButton3Click();  // "Close"

    // "Load" once the file is chosen (an empty path: the dialog was cancelled, the last
    // replay is read again).
    void loadReplay(const std::string& path);
    // Fills the window from the replay buffer.
    void displaystore();
    // Lamps 0..7 take the colour and light up; lamp 9 puts out all eight.
    void ledset(Lamp colour, int lamp);

    // The car each list row shows.
    const std::vector<ReplayRow>& rows() const { return m_rows; }

    QTreeWidget* ListView1 = nullptr;
    std::array<QSlider*, 5> TrackBars{};        // TrackBar1..TrackBar5
    std::array<QLineEdit*, 23> Edits{};         // Edit1..Edit23 at index 0..22
    QListWidget* ListBox1 = nullptr;            // "Parts Inventory"
    QPlainTextEdit* Memo1 = nullptr;            // findings
    QLabel* Panel4Caption = nullptr;            // "Unchecked" / "Passed" / "Failed"
    std::array<platform::ThhALed*, kReplayCars> Leds{};  // hhALed1..hhALed8
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;
    platform::TDsFancyButton* DsFancyButton3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edit(int n) const { return Edits[static_cast<std::size_t>(n - 1)]; }
    void showCaption(const QString& text, const QColor& colour);
    void showGears(int car);

    Replay m_replay;
    std::string m_lastPath;
    std::vector<ReplayRow> m_rows;
};

}  // namespace lounge
