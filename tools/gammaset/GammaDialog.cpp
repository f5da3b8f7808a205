/*
 * Builds the gamma window and routes its input into a GammaState it owns. The up-down control's
 * deltaPos signal goes to onDeltaPos, and each button's click goes to onCommand with that button's
 * control id. After a step the edit is refreshed from the state's text. A command whose outcome
 * asks to close ends the dialog with that outcome's result, which exec returns.
 */
#include "tools/gammaset/GammaDialog.h"

#include "platform/qt/UpDown.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gammaset {

GammaDialog::GammaDialog(QWidget* parent)
    : QDialog(parent),
      edit1002(new QLineEdit(this)),
      Spin1(new platform::UpDown(this)),
      button1(new QPushButton(QStringLiteral("OK"), this)),
      button1000(new QPushButton(QStringLiteral("Apply"), this)),
      button2(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QString::number(IDD_GAMMA));
    setWindowTitle(QStringLiteral("Gamma helper"));
    edit1002->setObjectName(QString::number(IDC_GAMMA_TEXT));
    Spin1->setObjectName(QStringLiteral("Spin1"));
    button1->setObjectName(QString::number(IDOK));
    button1000->setObjectName(QString::number(IDC_APPLY));
    button2->setObjectName(QString::number(IDCANCEL));

    auto* note = new QLabel(QStringLiteral("You may use this to restore your desktop gamma settings, in case a "
                                           "Glide game has crashed and your desktop appears too bright."),
                            this);
    note->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("Gamma to set:"), this);
    edit1002->setReadOnly(true);
    edit1002->setFixedWidth(48);
    // The spin control takes the edit's height and the row has no spacing, so the two sit together
    // as one field.
    Spin1->setFixedHeight(edit1002->sizeHint().height());

    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(0);
    valueRow->addWidget(edit1002);
    valueRow->addWidget(Spin1);
    valueRow->addStretch();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(button1);
    buttons->addWidget(button1000);
    buttons->addWidget(button2);

    auto* lower = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(label);
    left->addLayout(valueRow);
    left->addStretch();
    lower->addLayout(left);
    lower->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(lower);
    // OK is the default button, so Enter sets the ramp and closes.
    button1->setDefault(true);
    setFixedSize(220, 230);

    connect(Spin1, &platform::UpDown::deltaPos, this, [this](int delta) { onDeltaPos(delta); });
    connect(button1, &QPushButton::clicked, this, [this] { onCommand(IDOK); });
    connect(button1000, &QPushButton::clicked, this, [this] { onCommand(IDC_APPLY); });
    connect(button2, &QPushButton::clicked, this, [this] { onCommand(IDCANCEL); });
    // Called after the connections are made: it resets the gamma to 1.0 and shows "1.0".
    onInitDialog();
}

void GammaDialog::onInitDialog()
{
    m_state.initDialog();
    edit1002->setText(QString::fromStdString(m_state.text()));
}

void GammaDialog::onCommand(int id)
{
    const GammaState::Outcome outcome = m_state.command(id);
    // Apply and unknown ids leave the dialog open; OK ends it with 1 and Cancel with 2.
    if (outcome.close) done(outcome.result);
}

void GammaDialog::onDeltaPos(int delta)
{
    m_state.deltaPos(delta);
    edit1002->setText(QString::fromStdString(m_state.text()));
}

void GammaDialog::reject()
{
    // Escape and the window's close button reach reject, so they go through the state like the
    // Cancel button: no ramp is set and the result is 2.
    onCommand(IDCANCEL);
}

}  // namespace gammaset
