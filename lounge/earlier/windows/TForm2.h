// TForm2, "Race Details": the race to create, opened by "Create" (racescreen). "Add
// Race" hands it to the lounge session, which sends it; the maximum-racers rule and the
// track-set box that always returns to "default" are the lounge's own.
#pragma once

#include "lounge/LoungeView.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lounge {
class RaceDetailsBoxes;
}

namespace lounge::earlier {

class EarlierHost;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(EarlierHost& host, QWidget* parent = nullptr);

    // Fills the window from the race to create and the capture setting, and shows it
    // modally.
    void racescreen(const RaceDetailsSetup& setup);
    // The track-set choices ("~C~").
    void tracklist(const std::vector<std::string>& items);

    void Edit3Change();
    void ComboBox2Change();
    void Button1Click();  // Add Race
    void Button2Click();  // Cancel

    QLineEdit* Edit1 = nullptr;      // host
    QLineEdit* Edit2 = nullptr;      // race description
    QComboBox* ComboBox1 = nullptr;  // race type
    QComboBox* ComboBox2 = nullptr;  // track set
    QLineEdit* Edit3 = nullptr;      // maximum racers
    QLineEdit* Edit4 = nullptr;      // capture setting
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    // Esc and the close box take the way of "Cancel".
    void reject() override;

private:
    EarlierHost& m_host;
    RaceDetailsBoxes* m_boxes = nullptr;
};

}  // namespace lounge::earlier
