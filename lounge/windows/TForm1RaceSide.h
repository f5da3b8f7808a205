// The main window's side of race mode: hiding and showing the lounge with the
// keep-alive timer, the lounge connection, system lines, boxes and the Create and Join
// buttons, as RaceMode asks for them.
#pragma once

#include "lounge/RaceMode.h"
#include "lounge/race/RaceMonitorView.h"

namespace lounge {

class TForm1;

class TForm1RaceSide : public RaceModeView, public RaceMonitorView {
public:
    explicit TForm1RaceSide(TForm1& form) : m_form(form) {}

    void write(const std::string& message) override;  // for race mode and the race monitor
    void makesound(const std::string& name) override;
    void systemLine(const std::string& text) override;
    void messageBox(const std::string& text) override;
    void hideLounge() override;
    void showLounge() override;
    void setCreateAndJoinEnabled(bool on) override;

private:
    TForm1& m_form;
};

}  // namespace lounge
