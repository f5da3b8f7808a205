// Dialog 101 "Gamma helper": the gamma in a read-only edit beside an up-down control,
// and OK, Apply and Cancel. The dialog's result (1 for OK, 2 for Cancel) is the
// program's exit code.
#pragma once

#include "tools/gammaset/GammaState.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace platform {
class UpDown;
}

namespace gammaset {

class GammaDialog : public QDialog {
    Q_OBJECT
public:
    explicit GammaDialog(QWidget* parent = nullptr);

    const GammaState& state() const { return m_state; }

    QLineEdit* edit1002;
    platform::UpDown* Spin1;
    QPushButton* button1;
    QPushButton* button1000;
    QPushButton* button2;

    void onInitDialog();
    void onCommand(int id);
    void onDeltaPos(int delta);

public slots:
    // Closing the window counts as Cancel.
    void reject() override;

private:
    GammaState m_state;
};

}  // namespace gammaset
