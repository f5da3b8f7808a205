// TForm7, "Auto Logout": the idle check.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
