/*
 * Bridges a borrowed Qt TCP socket to a LoungeSession. Socket signals become the session's
 * connecting, connected, received, error and disconnected calls, each through the exception guard.
 * A single-shot timer, restarted on each read, tells the session when the line has been silent for
 * kQuietMs. close sets m_closing around its abort so that ClientSocket1Disconnect ignores the
 * disconnect that close itself caused.
 */
#include "lounge/sharedwindows/LoungeConnection.h"

#include "lounge/LoungeSession.h"
#include "platform/qt/Application.h"
#include "platform/qt/TextConvert.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>

namespace lounge {

LoungeConnection::LoungeConnection(QTcpSocket& socket, LoungeSession& session, LoginBoxes boxes, QObject* parent)
    : QObject(parent), m_socket(socket), m_session(session), m_boxes(std::move(boxes))
{
    m_quietTimer = new QTimer(this);
    m_quietTimer->setSingleShot(true);
    m_quietTimer->setInterval(kQuietMs);
    connect(m_quietTimer, &QTimer::timeout, this, platform::guarded([this] { m_session.quiet(); }));

    // Connecting has no signal of its own, so it is read from the state change.
    connect(&m_socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState socketState) {
        if (socketState == QAbstractSocket::ConnectingState)
            platform::guarded([this] { ClientSocket1Connecting(); })();
    });
    connect(&m_socket, &QAbstractSocket::connected, this, platform::guarded([this] { ClientSocketConnect(); }));
    connect(&m_socket, &QIODevice::readyRead, this, platform::guarded([this] { ClientSocketRead(); }));
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The peer closing is a disconnect, reported as such.
        if (error != QAbstractSocket::RemoteHostClosedError)
            platform::guarded([this] { ClientSocket1Error(); })();
    });
    connect(&m_socket, &QAbstractSocket::disconnected, this, platform::guarded([this] { ClientSocket1Disconnect(); }));
}

LoungeConnection::~LoungeConnection()
{
    // The socket may outlive this object briefly: nothing of it reaches the session now.
    m_socket.disconnect(this);
    m_quietTimer->stop();
}

bool LoungeConnection::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void LoungeConnection::open(const std::string& host, int port)
{
    // Any earlier connection is aborted first, without a disconnect reaching the session.
    close();
    m_socket.connectToHost(platform::toQString(host), static_cast<quint16>(port));
}

void LoungeConnection::close()
{
    m_quietTimer->stop();
    // Set around abort so that a disconnected signal raised during it is dropped by
    // ClientSocket1Disconnect.
    m_closing = true;
    m_socket.abort();
    m_closing = false;
}

void LoungeConnection::write(const std::string& message)
{
    // Writes made while not connected are dropped without error.
    if (!isOpen())
        return;
    // The socket may take a write in part: the rest follows until all of it is queued.
    std::size_t written = 0;
    while (written < message.size()) {
        const qint64 n = m_socket.write(message.data() + written, static_cast<qint64>(message.size() - written));
        // A write the socket refuses ends the loop with an exception instead of leaving a partial
        // message unreported.
        if (n <= 0)
            throw std::runtime_error("the lounge connection refused a write");
        written += static_cast<std::size_t>(n);
    }
    m_socket.flush();
}

void LoungeConnection::ClientSocket1Connecting()
{
    m_session.connecting();
}

void LoungeConnection::ClientSocketConnect()
{
    m_session.connected(platform::fromQString(m_socket.localAddress().toString()), m_boxes.userName(),
                        m_boxes.password());
}

void LoungeConnection::ClientSocketRead()
{
    const QByteArray bytes = m_socket.readAll();
    // An empty read leaves the quiet timer as it was.
    if (bytes.isEmpty())
        return;
    // Each arrival restarts the timer, so quiet fires kQuietMs after the last data.
    m_quietTimer->start();
    m_session.received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void LoungeConnection::ClientSocket1Error()
{
    m_session.connectionError();
}

void LoungeConnection::ClientSocket1Disconnect()
{
    if (m_closing)
        return;  // our own close
    // The peer has gone, so no quiet report may follow.
    m_quietTimer->stop();
    // What arrived with the close is read before the connection ends.
    const QByteArray rest = m_socket.readAll();
    if (!rest.isEmpty())
        m_session.received(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
    m_session.disconnected();
}

}  // namespace lounge
