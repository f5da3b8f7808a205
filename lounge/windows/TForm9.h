// TForm9, "Reset Server": the moderator's reset code, sent to the lounge server as
// typed (skinned dialog).
#pragma once

#include "lounge/windows/TForm15.h"

class QLineEdit;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class TForm9 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm9(LoungeWindows& windows);

    void DsFancyButton1Click();  // Continue
    void DsFancyButton2Click();  // Cancel

    QLineEdit* Edit1 = nullptr;
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;
};

}  // namespace lounge
