// TForm20, "Credits": who made and supported the lounge (skinned dialog). The names
// are the deployment's; each activation refills the lists from the built-in ones.
#pragma once

#include "lounge/windows/TForm15.h"

class QLabel;
class QListWidget;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class TForm20 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm20(LoungeWindows& windows);

    void FormActivate();
    void DsFancyButton1Click();  // Close

    QListWidget* ListBox1 = nullptr;  // sponsors
    QListWidget* ListBox2 = nullptr;  // beta testers
    QLabel* Label17 = nullptr;
    platform::TDsFancyButton* DsFancyButton1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace lounge
