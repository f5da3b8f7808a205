// TForm5, "Registration": register an account.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
