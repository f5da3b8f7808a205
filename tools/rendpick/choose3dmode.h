// The mode window: a frame with the drop-down of modes, "OK" and "Quit".
#pragma once

#include "tools/rendpick/Publics.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace rendpick {

class choose3dmode : public QWidget {
    Q_OBJECT
public:
    explicit choose3dmode(Rendpick& program, QWidget* parent = nullptr);

    QGroupBox* frmchoose;
    QComboBox* cmbChoose;
    QPushButton* cmdChooseOK;
    QPushButton* cmdChooseQuit;

    void Form_Load();
    void cmdChooseOK_Click();
    void cmdChooseQuit_Click();

private:
    Rendpick& m_program;
};

}  // namespace rendpick
