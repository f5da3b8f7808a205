/*
 * Builds the modal "Suspended For Racing" dialog. It holds a skin panel named Panel1 with a
 * plain-text title label above a stretch, sized 420 by 300.
 */
#include "lounge/TForm11.h"

#include "lounge/Skin.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lounge {

TForm11::TForm11(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Suspended For Racing"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    QFrame* panel = makePanel(this, QStringLiteral("Panel1"));
    auto* panelLayout = new QVBoxLayout(panel);
    // The label repeats the window title and shows it as plain text.
    auto* title = new QLabel(windowTitle(), panel);
    title->setTextFormat(Qt::PlainText);
    panelLayout->addWidget(title);
    // The stretch takes the spare height, keeping the title at the top.
    panelLayout->addStretch(1);
    layout->addWidget(panel);
    resize(420, 300);
}

}  // namespace lounge
