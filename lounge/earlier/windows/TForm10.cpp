/*
 * Holds the capture component and its parsers for one race host. The constructor sets the capture
 * defaults and routes each frame through a queued call onto this object's thread. begin hands the
 * parsers the roster, game and own address, and StartCapture opens the adapter. From then on every
 * frame reaches handleFrame.
 */
#include "lounge/earlier/windows/TForm10.h"

#include "lounge/MainState.h"
#include "lounge/earlier/CaptureAdapterList.h"

#include <QMetaObject>

namespace lounge::earlier {

TForm10::TForm10(MainState& main, CaptureRaceState& race, Write write, QObject* parent)
    : QObject(parent), m_main(main), m_parsers(main, race, std::move(write))
{
    setObjectName("Form10");
    // The index stays -1 until StartCapture sets it from the settings line.
    Snoop1.AdapterIndex = -1;
    Snoop1.Promiscuous = true;
    Snoop1.SnapLen = 1600;
    Snoop1.ReadTimeout = 100;
    Snoop1.ThreadSafe = true;
    // Frames come to this object's (the GUI) thread; a task still queued when the form
    // goes is dropped by Qt with it.
    Snoop1.Dispatch = [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    };
    Snoop1.OnCapture = [this](const platform::SnoopFrameHeader& header, std::span<const uint8_t> frame) {
        Snoop1Capture(header, frame);
    };
}

TForm10::~TForm10()
{
    Snoop1.Close();
}

void TForm10::begin(pit& roster, std::string_view ownAddress)
{
    m_parsers.begin(roster, captureGameOf(m_main.gameSelector), ownAddress, m_main.loungeSettings.reportCallerName);
}

std::string TForm10::StartCapture(std::string_view adapterLine)
{
    // An open capture is left alone and counts as running, so a second call returns "" without
    // reopening.
    if (Snoop1.Active())
        return {};
    const std::optional<int> index = adapterIndex(adapterLine);
    if (!index)
        return "Capture is off: the capture adapter setting \"" + std::string(adapterLine) + "\" is not a number";
    Snoop1.AdapterIndex = *index;
    // For any selector other than "AX" or "TZ", Filter keeps whatever it held before.
    if (m_main.gameSelector == "AX")
        Snoop1.Filter = "udp";
    else if (m_main.gameSelector == "TZ")
        Snoop1.Filter = "tcp";
    // Opening can still fail with a valid index; the component's own error text then goes into the
    // reason line.
    if (!Snoop1.Open())
        return "Capture is off: " + Snoop1.ErrorText();
    return {};
}

void TForm10::CloseCapture()
{
    if (Snoop1.Active())
        Snoop1.Close();
}

void TForm10::Snoop1Capture(const platform::SnoopFrameHeader&, std::span<const uint8_t> frame)
{
    m_parsers.handleFrame(frame);
}

}  // namespace lounge::earlier
