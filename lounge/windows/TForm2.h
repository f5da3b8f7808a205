// TForm2, "Race Details": create a race. Opened modally by "Create"; "Add Race" hands
// the race to the lounge session, which sends it and closes the window.
#pragma once

#include "lounge/LoungeView.h"
#include "lounge/windows/TForm15.h"

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class RaceDetailsBoxes;

class TForm2 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm2(LoungeWindows& windows);

    // Fills the window from the race to create and shows it modally.
    void racescreen(const RaceDetailsSetup& setup);
    // The trackset choices ("~C~").
    void tracklist(const std::vector<std::string>& items);

    void Edit3Change();
    void ComboBox2Change();
    void DsFancyButton1Click();  // Add Race
    void DsFancyButton2Click();  // Cancel


    QLineEdit* Edit1 = nullptr;      // host
    QLineEdit* Edit2 = nullptr;      // race description
    QComboBox* ComboBox1 = nullptr;  // race type
    QComboBox* ComboBox2 = nullptr;  // trackset
    QLineEdit* Edit3 = nullptr;      // maximum racers
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;

private:
    RaceDetailsBoxes* m_boxes = nullptr;
};

}  // namespace lounge
