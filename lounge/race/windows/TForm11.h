// TForm11, "Suspended For Racing": the race window, shown modally while a race runs.
// As it opens it starts the game; a click anywhere on it ends race mode.
#pragma once

#include "lounge/RaceWindow.h"

#include <QDialog>
#include <functional>

namespace lounge {

class LoungeWindows;

class TForm11 : public QDialog, public RaceWindow {
    Q_OBJECT
public:
    explicit TForm11(LoungeWindows& windows);

    // RaceWindow.
    void runModal() override { exec(); }
    void joiner(const std::string& text) override;
    void stopPolling() override {}

    // Set by the main window: FormActivate's game launch, and what FormClose resets.
    std::function<void()> onActivate;
    std::function<void()> onClose;

    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    LoungeWindows& m_windows;
};

}  // namespace lounge
