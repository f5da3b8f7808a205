#include "lounge/race/windows/TForm11.h"

#include "lounge/windows/Skin.h"
#include "platform/qt/Application.h"

#include <QMouseEvent>
#include <QTimer>

namespace lounge {

TForm11::TForm11(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Suspended For Racing"));
    setModal(true);
    makeTitledPanel(this, 420, 300);
}

void TForm11::joiner(const std::string&)
{
    // This client keeps no racer roster: the line has no further effect.
}

void TForm11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the window is on screen, as FormActivate runs once it is shown.
    if (onActivate)
        QTimer::singleShot(0, this, platform::guarded([this] { onActivate(); }));
}

void TForm11::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    FormClose();
}

void TForm11::FormClose()
{
    if (onClose)
        onClose();
    accept();
}

}  // namespace lounge
