// TForm11, "Suspended For Racing": the race window, shown while a race runs.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
