// TForm5, "Registration": registers a new name on a connection of its own ("~U~").
#pragma once

#include "lounge/windows/TForm15.h"

class QLineEdit;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class TForm5 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm5(LoungeWindows& windows);

    void DsFancyButton1Click();  // Register
    void DsFancyButton2Click();  // Cancel

    QLineEdit* Edit1 = nullptr;  // personna
    QLineEdit* Edit2 = nullptr;  // e-mail address
    QLineEdit* Edit3 = nullptr;  // password (optional)
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;
};

}  // namespace lounge
