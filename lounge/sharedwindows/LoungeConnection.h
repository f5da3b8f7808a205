// The lounge connection of a main window (its ClientSocket1): the socket's
// notifications handed to the lounge session, with the quiet timer that tells the
// session a read's last message is complete, and the writes and closes the session
// asks for. Both lounge clients' main windows own one.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QTcpSocket;
class QTimer;

namespace lounge {

class LoungeSession;

class LoungeConnection : public QObject {
    Q_OBJECT
public:
    // What a login connection that has opened tells the session: the user-name and
    // password boxes of the window, read at that moment.
    struct LoginBoxes {
        std::function<std::string()> userName;
        std::function<std::string()> password;
    };

    // `socket` stays the window's (its child); notifications go to `session`.
    LoungeConnection(QTcpSocket& socket, LoungeSession& session, LoginBoxes boxes, QObject* parent);
    ~LoungeConnection() override;

    // How long a read must be followed by silence before its last message counts as
    // complete (the protocol has no terminator).
    static constexpr int kQuietMs = 50;

    bool isOpen() const;
    void open(const std::string& host, int port);
    // Closes without reporting it as a disconnect.
    void close();
    // Writes one message whole; nothing while no connection is open.
    void write(const std::string& message);

    // The socket's notifications.
    void ClientSocket1Connecting();
    void ClientSocketConnect();
    void ClientSocketRead();
    void ClientSocket1Error();
    void ClientSocket1Disconnect();

private:
    QTcpSocket& m_socket;
    LoungeSession& m_session;
    LoginBoxes m_boxes;
    QTimer* m_quietTimer = nullptr;
    bool m_closing = false;
};

}  // namespace lounge
