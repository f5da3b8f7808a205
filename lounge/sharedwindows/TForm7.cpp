/*
 * The idle-check dialog. sleeper() starts the 60-second answer timer, plays the start folder's
 * idle sound if that file exists, and opens the dialog without blocking. "Yes - Stay On" sends
 * kStayLoggedIn; "No - Log Out" calls the host's logout. Both stop the timer and close. When the
 * timer expires, the dialog logs out the same way and then writes the idle-logout line to chat.
 * Finishing the dialog stops the sound.
 */
#include "lounge/sharedwindows/TForm7.h"

#include "lounge/ProtocolCodes.h"
#include "lounge/sharedwindows/LoungeHost.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/WindowsPath.h"
#include "platform/qt/Application.h"
#include "platform/qt/Sound.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

namespace lounge {

TForm7::TForm7(LoungeHost& host, const char* idleLine) : m_host(host)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Auto Logout"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    // Naming the panel "Panel1" lets the skin functions paint it.
    QFrame* panel = makePanel(this, QStringLiteral("Panel1"));
    auto* column = new QVBoxLayout(panel);
    Label1 = new QLabel(QString::fromLatin1(idleLine), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Do you wish to remain logged in ?"), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {Label1, Label2}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    layout->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Yes - Stay On"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("No - Log Out"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer repeats by default, so each handler that ends the wait stops it explicitly.
    Timer1->setInterval(kIdleAnswerMs);

    connect(Button1, &QPushButton::clicked, this, platform::guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, platform::guarded([this] { Button2Click(); }));
    // The sound stops whenever the dialog finishes.
    connect(this, &QDialog::finished, this, [] { platform::soundPlayer().stop(); });
    connect(Timer1, &QTimer::timeout, this, platform::guarded([this] { Timer1Timer(); }));
    resize(380, 150);
}

void TForm7::sleeper()
{
    // A repeated "~H~" while the question is showing neither restarts the timer nor replays the
    // sound.
    if (isVisible())
        return;
    Timer1->start();
    // The sound path is the start folder followed by "\\rdn.wav", converted from Windows form by
    // mapPath.
    const std::filesystem::path sound = platform::mapPath(m_host.startFolder() + kIdleSoundFile);
    std::error_code error;
    // The error_code overload does not throw. A missing file only means no sound; the dialog still
    // opens.
    if (std::filesystem::is_regular_file(sound, error))
        platform::soundPlayer().play(sound);
    // Modal without a nested event loop: the lounge's messages keep arriving while the
    // question waits, and a further "~H~" finds the window showing.
    open();
}

void TForm7::Button1Click()
{
    m_host.writeSocket(std::string(protocol::out::kStayLoggedIn));
    Timer1->stop();
    close();
}

void TForm7::Button2Click()
{
    // Logs out first, then stops the timer and closes, the same order as the stay-on answer.
    m_host.logout();
    Timer1->stop();
    close();
}

void TForm7::Timer1Timer()
{
    Timer1->stop();
    // The logout runs before the idle line, so the chat shows the line after the logout.
    Button2Click();
    m_host.sendmess(kIdleLogoutLine);
}

}  // namespace lounge
