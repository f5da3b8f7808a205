/*
 * Shows the modal race window and bridges it to the race poll. attach builds the game-memory
 * reader, the post-race step and the RacePoller, and hands the poller this window as its
 * PollTimer, so the poller's start, stop and interval calls drive Timer1. Each Timer1 tick goes to
 * the poller's Timer1Timer. When the window is shown, the Options replay box is copied into the
 * state, and then the poller's FormActivate and onActivate run. A mouse press anywhere runs
 * FormClose, which ends the poll and accepts the dialog, so the exec in runModal returns.
 */
#include "lounge/race/windows/TForm11.h"

#include "lounge/MainState.h"
#include "lounge/race/PostRace.h"
#include "lounge/race/ProcessGameMemory.h"
#include "lounge/race/RacePoller.h"
#include "lounge/windows/LoungeWindows.h"
#include "lounge/sharedwindows/Skin.h"
#include "lounge/windows/TForm17.h"
#include "platform/qt/Application.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace lounge {
namespace {

// Makes a centred, named label through the skin's makeLabel.
QLabel* label(const QString& name, const QString& text, QWidget* parent)
{
    QLabel* item = makeLabel(text, parent);
    item->setObjectName(name);
    item->setAlignment(Qt::AlignCenter);
    return item;
}

}  // namespace

TForm11::TForm11(LoungeWindows& windows) : m_windows(windows)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Suspended For Racing"));
    setModal(true);
    // No close box: race mode ends by a click on the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    Panel1 = makePanel(this, QStringLiteral("Panel1"));
    auto* panelLayout = new QHBoxLayout(Panel1);
    const QIcon flag = style()->standardIcon(QStyle::SP_MediaPlay);
    auto* left = new QLabel(Panel1);
    left->setPixmap(flag.pixmap(24, 24));
    auto* right = new QLabel(Panel1);
    right->setPixmap(flag.pixmap(24, 24));
    auto* caption = label(QStringLiteral("Panel1Caption"), QStringLiteral("Raceden"), Panel1);
    QFont big = caption->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    caption->setFont(big);
    panelLayout->addWidget(left);
    panelLayout->addWidget(caption, 1);
    panelLayout->addWidget(right);
    layout->addWidget(Panel1);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64));
    Image1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image1, 1);

    Label1 = label(QStringLiteral("Label1"), QStringLiteral("Click on this screen to return to Lounge"), this);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("Note:"), this);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("Clicking on this screen terminates race"), this);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("and Stats collection."), this);
    // The one line a click does not end race mode on.
    Label4->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* line : {Label1, Label2, Label3, Label4})
        layout->addWidget(line);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A later start(intervalMs) from the poller replaces this first interval.
    Timer1->setInterval(kFirstPollMs);
    connect(Timer1, &QTimer::timeout, this, platform::guarded([this] { Timer1Timer(); }));
    resize(420, 300);
}

TForm11::~TForm11() = default;

// m_memory and m_postRace must exist before the poller is built: the poller takes *m_memory, and
// its finish callback calls m_postRace->run. Calling attach again replaces all three objects.
void TForm11::attach(MainState& state, RaceMonitorView& view)
{
    m_state = &state;
    m_memory = std::make_unique<ProcessGameMemory>(state);
    m_postRace = std::make_unique<PostRace>(state, view);
    PollTimer& timer = *this;
    m_poller = std::make_unique<RacePoller>(state, *m_memory, timer, view, [this] { m_postRace->run(); });
}

void TForm11::joiner(const std::string& text)
{
    // This client keeps no racer roster: the line has no further effect.
    (void)lounge::joiner(text);
}

void TForm11::stopPolling()
{
    Timer1->stop();
}

void TForm11::Timer1Timer()
{
    // Ticks before attach do nothing.
    if (m_poller)
        m_poller->Timer1Timer();
}

void TForm11::start(int intervalMs)
{
    Timer1->start(intervalMs);
}

void TForm11::stop()
{
    Timer1->stop();
}

void TForm11::setInterval(int intervalMs)
{
    Timer1->setInterval(intervalMs);
}

void TForm11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // After the window is on screen, as FormActivate runs once it is shown.
    // Options' "Save Replays" box is read by the race monitor; it is not stored.
    if (m_state && m_windows.Form17)
        m_state->saveReplays = m_windows.Form17->CheckBox2->isChecked();
    // A zero-delay single shot runs after the show event has been handled, so the game launch in
    // onActivate starts once the window is on screen.
    QTimer::singleShot(0, this, platform::guarded([this] {
        if (m_poller)
            m_poller->FormActivate();
        if (onActivate)
            onActivate();
    }));
}

void TForm11::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    FormClose();
}

// The poller's FormClose comes first and onClose next, and accept then ends the modal exec. The
// timer is stopped here as well, so no further tick reaches the poller.
void TForm11::FormClose()
{
    if (m_poller)
        m_poller->FormClose();
    Timer1->stop();
    if (onClose)
        onClose();
    accept();
}

}  // namespace lounge
