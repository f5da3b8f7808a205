// raceden2's main window as race mode sees it: messages on the lounge connection, the
// chat box's system lines, boxes, and hiding the lounge (with the keep-alive timer)
// while the race host window runs.
#pragma once

#include "lounge/RaceMode.h"

namespace lounge::earlier {

class TForm1;

class EarlierRaceSide : public RaceModeView {
public:
    explicit EarlierRaceSide(TForm1& form) : m_form(form) {}

    void write(const std::string& message) override;
    void systemLine(const std::string& text) override;
    void messageBox(const std::string& text) override;
    void hideLounge() override;
    void showLounge() override;
    // No scan is needed in this build: the watchers that would call this do not exist.
    void setCreateAndJoinEnabled(bool) override {}

private:
    TForm1& m_form;
};

}  // namespace lounge::earlier
