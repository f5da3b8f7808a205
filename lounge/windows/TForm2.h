// TForm2, "Race Details": create a race.
#pragma once

#include <QDialog>

namespace lounge {

class LoungeWindows;

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(LoungeWindows& windows);

protected:
    LoungeWindows& m_windows;
};

}  // namespace lounge
