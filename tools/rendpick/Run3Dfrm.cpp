/*
 * Puts a Qt window over RendererChoice: the widgets only show m_choice's names and label texts and
 * forward clicks to it. The constructor builds the layout, wires the handlers through
 * platform::guarded and shows the constructor's label texts. Form_Load is called separately to
 * read the archive and registry. Each handler then calls into m_choice and finishes with
 * showLabels, which copies the label strings into the QLabels.
 */
#include "tools/rendpick/Run3Dfrm.h"

#include "platform/qt/Application.h"
#include "platform/qt/TextConvert.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rendpick {

Run3Dfrm::Run3Dfrm(Rendpick& program, QWidget* parent)
    : QWidget(parent),
      frD3DA(new QGroupBox(QStringLiteral("Choose what \"D3da.dll\" you want to use : "), this)),
      cmbD3da(new QComboBox(frD3DA)),
      lblFirst(new QLabel(this)),
      lblReg(new QLabel(this)),
      cmdOK(new QPushButton(QStringLiteral("Ok"), this)),
      cmdQuit(new QPushButton(QStringLiteral("Quit"), this)),
      m_program(program)
{
    setObjectName(QStringLiteral("Run3Dfrm"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    frD3DA->setObjectName(QStringLiteral("frD3DA"));
    cmbD3da->setObjectName(QStringLiteral("cmbD3da"));
    lblFirst->setObjectName(QStringLiteral("lblFirst"));
    lblReg->setObjectName(QStringLiteral("lblReg"));
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    lblFirst->setWordWrap(true);
    lblReg->setWordWrap(true);
    // Entry names are shown as they are, never as markup.
    cmbD3da->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblFirst->setTextFormat(Qt::PlainText);
    lblReg->setTextFormat(Qt::PlainText);

    auto* frameLayout = new QVBoxLayout(frD3DA);
    frameLayout->addWidget(cmbD3da);
    frameLayout->addWidget(lblFirst);
    frameLayout->addWidget(lblReg);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frD3DA);
    layout->addLayout(buttons);
    cmdOK->setDefault(true);
    resize(440, 190);

    // activated fires only on a user choice, not on the setCurrentIndex in Form_Load, so loading
    // does not clear lblFirst.
    connect(cmbD3da, &QComboBox::activated, this, platform::guarded([this] { cmbD3da_Click(); }));
    connect(cmdOK, &QPushButton::clicked, this, platform::guarded([this] { cmdOK_Click(); }));
    connect(cmdQuit, &QPushButton::clicked, this, platform::guarded([this] { cmdQuit_Click(); }));
    showLabels();
}

void Run3Dfrm::Form_Load()
{
    m_choice.load(m_program);
    cmbD3da->clear();
    for (const std::string& item : m_choice.items) cmbD3da->addItem(platform::toQString(item));
    // No item is preselected, so "Ok" before a choice passes an empty name and shows the prompt.
    cmbD3da->setCurrentIndex(-1);
    showLabels();
}

void Run3Dfrm::cmbD3da_Click()
{
    m_choice.cmbD3da_Click();
    showLabels();
}

void Run3Dfrm::cmdOK_Click()
{
    // Index -1 maps to an empty name, whatever currentText holds.
    const std::string selected = cmbD3da->currentIndex() < 0 ? std::string() : platform::fromQString(cmbD3da->currentText());
    m_choice.cmdOK_Click(m_program, selected);
    showLabels();
}

void Run3Dfrm::cmdQuit_Click()
{
    // Closing only hides this window; the shared program state stays as it is.
    close();
}

void Run3Dfrm::showLabels()
{
    lblFirst->setText(platform::toQString(m_choice.lblFirst));
    lblReg->setText(platform::toQString(m_choice.lblReg));
}

}  // namespace rendpick
