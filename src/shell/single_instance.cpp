/*
 * Keeps one running program per program folder over a local socket whose name is derived from the
 * folder. A later start uses anotherRunning or raiseOther as a client and then ends. The first
 * start calls listen, and from then on it emits raiseRequested whenever a client writes data
 * containing "raise".
 */
#include "shell/single_instance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace bb::shell {

namespace {
constexpr int kWaitMs = 1000;
const QByteArray kRaise = "raise\n";
} // namespace

SingleInstance::SingleInstance(const QString& programFolder, QObject* parent) : QObject(parent) {
    // The name is "bidbook-" plus the first 16 hex digits of the folder's SHA-1, 24 characters in
    // all. The same folder therefore always gives the same name.
    const QByteArray hash = QCryptographicHash::hash(programFolder.toUtf8(), QCryptographicHash::Sha1).toHex();
    name_ = "bidbook-" + QString::fromLatin1(hash.left(16));
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

bool SingleInstance::anotherRunning() const {
    QLocalSocket probe;
    probe.connectToServer(name_);
    const bool answered = probe.waitForConnected(kWaitMs);
    probe.abort();
    return answered;
}

bool SingleInstance::raiseOther() const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kWaitMs)) return false;
    socket.write(kRaise);
    const bool sent = socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    // UserAccessOption limits connections to the user who started the server.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket file left behind by a program that crashed: nobody answers it.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("raise")) emit raiseRequested();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace bb::shell
