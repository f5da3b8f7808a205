// TForm19, empty: a window that no command opens.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm19 : public QDialog {
    Q_OBJECT
public:
    explicit TForm19(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
