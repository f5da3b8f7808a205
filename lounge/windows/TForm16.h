// TForm16, empty: a window that no command opens.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm16 : public QDialog {
    Q_OBJECT
public:
    explicit TForm16(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
