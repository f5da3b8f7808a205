// TForm10, never shown: holder of the race status routines.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
