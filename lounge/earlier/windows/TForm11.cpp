/*
 * Builds the modal "Race Host" window: two race pictures, with the instructions and a hidden
 * capture warning over the first. Each time it is shown, FormActivate resets the roster, readies
 * the capture parsers and, when the settings turn capture on, opens the capture before the game
 * starts. A click on either picture, Escape or the close box all go through done, which closes the
 * capture. joiner feeds roster lines in while the window is up.
 */
#include "lounge/earlier/windows/TForm11.h"

#include "lounge/MainState.h"
#include "lounge/earlier/CaptureParsers.h"
#include "lounge/earlier/EarlierSettingsFile.h"
#include "lounge/earlier/windows/EarlierHost.h"
#include "lounge/earlier/windows/TForm10.h"
#include "lounge/earlier/windows/RacePicture.h"
#include "lounge/sharedwindows/Skin.h"
#include "platform/qt/Application.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lounge::earlier {

TForm11::TForm11(EarlierHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Race Host"));
    setModal(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Image1 = makePicture(this, "Image1");
    Image2 = makePicture(this, "Image2");
    Image2->setMinimumWidth(90);

    // The texts stand on the first picture.
    auto* texts = new QVBoxLayout(Image1);
    texts->setContentsMargins(20, 36, 20, 20);
    // Empty strings become unnamed spacer labels, so the numbering skips them: the six non-empty
    // lines become Label1 to Label6.
    const char* const lines[] = {"Click on this screen to return to Lounge", "", "Note:",
                                 "Clicking on this screen terminates race", "and Stats collection.", "",
                                 "You must first enable capture in options for", "Statistics collection to work"};
    int number = 1;
    for (const char* line : lines) {
        QLabel* label = makeLabel(QString::fromLatin1(line), Image1);
        if (*line)
            label->setObjectName(QStringLiteral("Label%1").arg(number++));
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        // The labels pass mouse events through, so a click on the text still reaches Image1's
        // filter and ends the race.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    // Item 0 is the first label, "Click on this screen to return to Lounge", which is made bold.
    QFont first = texts->itemAt(0)->widget()->font();
    first.setBold(true);
    texts->itemAt(0)->widget()->setFont(first);
    texts->addSpacing(8);
    CaptureLine = makeLabel(QString(), Image1);
    CaptureLine->setObjectName(QStringLiteral("CaptureLine"));
    CaptureLine->setAlignment(Qt::AlignCenter);
    CaptureLine->setWordWrap(true);
    CaptureLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette warning = CaptureLine->palette();
    warning.setColor(QPalette::WindowText, QColor(255, 220, 90));
    CaptureLine->setPalette(warning);
    // The warning stays hidden until showCaptureOff gives it a reason; FormActivate hides it again
    // on each show.
    CaptureLine->hide();
    texts->addWidget(CaptureLine);
    texts->addStretch(1);

    layout->addWidget(Image1, 1);
    layout->addWidget(Image2);
    Image1->installEventFilter(this);
    Image2->installEventFilter(this);
    resize(480, 260);
}

void TForm11::FormActivate()
{
    MainState& state = m_host.state();
    // FormActivate runs on every show, so the roster starts empty for each race rather than
    // keeping the last race's entries.
    roster = pit{};
    CaptureLine->clear();
    CaptureLine->hide();
    if (m_capture) {
        m_capture->parsers().phstatus("Opening");
        m_capture->begin(roster, state.localAddress);
        // This follows begin because the own address is read back from the parsers after begin has
        // handed it to them.
        roster.setself(state.loginName, m_capture->parsers().ownAddress());
        const EarlierSettingsFile& settings = m_host.settings();
        if (settings.value(EarlierLine::Capture) == kCaptureOn) {
            // The game starts whether or not the capture could be opened.
            const std::string fault = m_capture->StartCapture(settings.value(EarlierLine::Adapter));
            if (!fault.empty())
                showCaptureOff(fault);
        }
    }
    // The game starts even with no capture form or with capture off in the settings.
    m_host.startGame();
}

void TForm11::showCaptureOff(const std::string& reason)
{
    CaptureLine->setText(QString::fromLocal8Bit(reason.c_str()));
    CaptureLine->show();
    // The reason takes as many lines as the picture's width leaves it: the window grows
    // (never shrinks) until every line of the picture's texts shows whole.
    QLayout* texts = Image1->layout();
    const int width = Image1->width();
    // Word wrap lets the layout report a height for the current width. For example, if Image1 is
    // 200 high and the texts need 260, the window grows by 60.
    const int needed = texts->hasHeightForWidth() ? texts->heightForWidth(width) : texts->sizeHint().height();
    if (needed > Image1->height())
        resize(this->width(), height() + needed - Image1->height());
}

void TForm11::joiner(const std::string& text)
{
    addRosterLine(roster, text);
}

// Every way out of the dialog ends here, so the capture closes however the race ends.
void TForm11::done(int result)
{
    if (m_capture)
        m_capture->CloseCapture();
    QDialog::done(result);
}

void TForm11::Image1Click()
{
    done(Accepted);
}

void TForm11::Image2Click()
{
    done(Accepted);
}

// Escape and the close box return Accepted, the same as a picture click.
void TForm11::reject()
{
    done(Accepted);
}

bool TForm11::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == Image1 || watched == Image2)) {
        platform::guarded([this, watched] { watched == Image1 ? Image1Click() : Image2Click(); })();
        // Returning true consumes the release so it goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm11::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    platform::guarded([this] { FormActivate(); })();
}

void TForm11::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Image1->setPixmap(racePicture(Image1->size()));
    // The second picture is drawn rotated by 180 degrees, and both are redrawn at their new size
    // on every resize.
    Image2->setPixmap(racePicture(Image2->size()).transformed(QTransform().rotate(180)));
}

}  // namespace lounge::earlier
