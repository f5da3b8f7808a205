// The race-to-create boxes of the Race Details window, as both lounge clients have them:
// host, description (20 characters), race type, the track-set box that takes no keys and
// always returns to "default", and the maximum racers with its rule. Each client's window
// lays them out with its own labels and buttons.
#pragma once

#include "lounge/LoungeView.h"

#include <QObject>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QWidget;

namespace lounge {

class RaceDetailsBoxes : public QObject {
    Q_OBJECT
public:
    static constexpr int kDescriptionLength = 20;
    static constexpr const char* kDefaultTrackset = "default";

    // The boxes, children of `window`, named Edit1, Edit2, ComboBox1, ComboBox2, Edit3.
    explicit RaceDetailsBoxes(QWidget* window);

    // racescreen's filling: host, description, the game's race types with the race's
    // one chosen, and the track-set box enabled only with the car-set mixer.
    void fill(const RaceDetailsSetup& setup);
    // The track-set choices ("~C~").
    void tracklist(const std::vector<std::string>& items);
    void Edit3Change();
    void ComboBox2Change();

    QLineEdit* Edit1 = nullptr;      // host
    QLineEdit* Edit2 = nullptr;      // race description
    QComboBox* ComboBox1 = nullptr;  // race type
    QComboBox* ComboBox2 = nullptr;  // track set
    QLineEdit* Edit3 = nullptr;      // maximum racers

protected:
    // ComboBox2KeyPress: every key for the track-set box is dropped.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lounge
