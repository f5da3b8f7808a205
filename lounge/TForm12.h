// The chat menu: a borderless pop-up.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm12 : public QDialog {
    Q_OBJECT
public:
    explicit TForm12(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
