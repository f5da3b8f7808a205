// TForm12, borderless: the chat menu.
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
