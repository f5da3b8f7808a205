// TForm13, empty: a window that no command opens.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm13 : public QDialog {
    Q_OBJECT
public:
    explicit TForm13(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
