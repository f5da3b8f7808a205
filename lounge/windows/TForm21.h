// TForm21, "Change": a new password and/or e-mail address, sent as "~I~" on the
// logged-in connection (skinned dialog).
#pragma once

#include "lounge/windows/TForm15.h"

class QLineEdit;

namespace platform {
class TDsFancyButton;
}

namespace lounge {

class TForm21 : public TForm15 {
    Q_OBJECT
public:
    explicit TForm21(LoungeWindows& windows);

    void DsFancyButton1Click();  // Set
    void DsFancyButton2Click();  // Cancel

    QLineEdit* Edit1 = nullptr;  // Password 1
    QLineEdit* Edit2 = nullptr;  // Password 2
    QLineEdit* Edit3 = nullptr;  // Email 1
    QLineEdit* Edit4 = nullptr;  // Email 2
    platform::TDsFancyButton* DsFancyButton1 = nullptr;
    platform::TDsFancyButton* DsFancyButton2 = nullptr;

private:
    void emptyBoxes();
};

}  // namespace lounge
