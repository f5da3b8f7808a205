/*
 * Puts a Qt window over ModeChoice: a frame with the mode drop-down, plus "OK" and "Quit". The
 * drop-down is filled once, from FillModes, during construction. "OK" passes the combo's index
 * straight to RunChosenMode, which works because the items are added in FillModes' order.
 */
#include "tools/rendpick/choose3dmode.h"

#include "platform/qt/Application.h"
#include "tools/rendpick/ModeChoice.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendpick {

choose3dmode::choose3dmode(Rendpick& program, QWidget* parent)
    : QWidget(parent),
      frmchoose(new QGroupBox(QStringLiteral("Choose which 3d mode VTR TZ should use :"), this)),
      cmbChoose(new QComboBox(frmchoose)),
      cmdChooseOK(new QPushButton(QStringLiteral("OK"), this)),
      cmdChooseQuit(new QPushButton(QStringLiteral("Quit"), this)),
      m_program(program)
{
    setObjectName(QStringLiteral("choose3dmode"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    frmchoose->setObjectName(QStringLiteral("frmchoose"));
    cmbChoose->setObjectName(QStringLiteral("cmbChoose"));
    cmdChooseOK->setObjectName(QStringLiteral("cmdChooseOK"));
    cmdChooseQuit->setObjectName(QStringLiteral("cmdChooseQuit"));

    auto* frameLayout = new QVBoxLayout(frmchoose);
    frameLayout->addWidget(cmbChoose);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdChooseOK);
    buttons->addWidget(cmdChooseQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frmchoose);
    layout->addLayout(buttons);
    cmdChooseOK->setDefault(true);
    resize(340, 130);

    connect(cmdChooseOK, &QPushButton::clicked, this, platform::guarded([this] { cmdChooseOK_Click(); }));
    connect(cmdChooseQuit, &QPushButton::clicked, this, platform::guarded([this] { cmdChooseQuit_Click(); }));
    // Form_Load runs here, so the Windows folder and the driver value are read once, when the
    // window is created.
    Form_Load();
}

void choose3dmode::Form_Load()
{
    const ModeList modes = FillModes(m_program);
    cmbChoose->clear();
    for (const std::string& item : modes.items) cmbChoose->addItem(QString::fromLatin1(item.c_str()));
    // When no driver matched, selected is -1 and the box starts empty.
    cmbChoose->setCurrentIndex(modes.selected);
}

void choose3dmode::cmdChooseOK_Click()
{
    // Hiding first keeps this window out of the way of the message boxes or renderer window the
    // mode setter opens; it is closed only after that call returns.
    hide();
    // Index -1 (nothing chosen) writes nothing.
    RunChosenMode(m_program, cmbChoose->currentIndex());
    close();
}

void choose3dmode::cmdChooseQuit_Click()
{
    close();
}

}  // namespace rendpick
