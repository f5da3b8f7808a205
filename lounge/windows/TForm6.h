// TForm6, never shown: holder of the info-message and server-list routines.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
