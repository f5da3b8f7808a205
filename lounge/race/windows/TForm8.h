// TForm8, "AX History": the user's own race results from the results log, filtered
// and sorted, with the car settings, gears and parts of the race clicked (skinned
// dialog). Each activation reads the log and the parts catalogue again.
#pragma once

#include "lounge/race/ResultRecord.h"
#include "lounge/race/windows/HistoryModel.h"
#include "lounge/windows/TForm15.h"

#include <array>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QSlider;
class QTreeView;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class TForm8 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm8(LoungeWindows& windows);

    void FormActivate();
    void ListView1Click();
    void DsFancyButton1Click();  // Refresh
    void DsFancyButton2Click();  // Reset
    void DsFancyButton3Click();  // Close

    // The loaded records (historyCount of them) and the list's rows.
    const std::vector<ResultRecord>& resultHistory() const { return m_history; }
    std::size_t historyCount() const { return m_history.size(); }
    HistoryModel& model() { return *m_model; }

    QComboBox* ComboBox1 = nullptr;  // Track
    QComboBox* ComboBox2 = nullptr;  // Car
    QComboBox* ComboBox3 = nullptr;  // Sort
    QComboBox* ComboBox4 = nullptr;  // Direction
    QComboBox* ComboBox5 = nullptr;  // Mirror
    QComboBox* ComboBox6 = nullptr;  // Damage
    QComboBox* ComboBox7 = nullptr;  // Collision
    QTreeView* ListView1 = nullptr;
    QLabel* CarSettings = nullptr;   // "Label1": "Car Settings"
    std::array<QSlider*, 5> TrackBars{};  // ride height, stiffness, travel, toe-in, brake balance
    std::array<QLineEdit*, 12> Edits{};   // Edit1..Edit12
    QListWidget* ListBox1 = nullptr;      // Parts Inventory
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;
    platform::TDsFancyButton* DsFancyButton3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refillFilters();

    HistoryModel* m_model = nullptr;
    std::vector<ResultRecord> m_history;
    std::optional<std::vector<PartRecord>> m_parts;
};

}  // namespace lounge
