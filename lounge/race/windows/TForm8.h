// TForm8, "AX History": the results history.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
