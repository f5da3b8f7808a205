// The renderer window: the variants of the archive in a drop-down, the two labels that
// say what is installed, "Ok" and "Quit". It stays open so variants can be tried in turn.
#pragma once

#include "tools/rendpick/RendererChoice.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace rendpick {

class Run3Dfrm : public QWidget {
    Q_OBJECT
public:
    explicit Run3Dfrm(Rendpick& program, QWidget* parent = nullptr);

    QGroupBox* frD3DA;
    QComboBox* cmbD3da;
    QLabel* lblFirst;
    QLabel* lblReg;
    QPushButton* cmdOK;
    QPushButton* cmdQuit;

    void Form_Load();
    void cmbD3da_Click();
    void cmdOK_Click();
    void cmdQuit_Click();

private:
    void showLabels();

    Rendpick& m_program;
    RendererChoice m_choice;
};

}  // namespace rendpick
