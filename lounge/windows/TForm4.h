// TForm4, "Find Game": a window that no command opens.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
