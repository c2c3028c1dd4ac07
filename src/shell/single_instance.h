// One running program per program folder: the first start listens on a local
// socket named after the folder; a later start finds it, asks it to come to
// the front and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace bb::shell {

inline const char* const kAlreadyRunning = "该程序已经运行!";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket's name follows from the program folder.
    explicit SingleInstance(const QString& programFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    const QString& serverName() const { return name_; }
    // True when another program of this folder answers.
    bool anotherRunning() const;
    // Asks the running program to bring its window to the front.
    bool raiseOther() const;
    // Starts answering later starts (a socket left by a crash is replaced).
    bool listen();

signals:
    void raiseRequested();

private:
    QString name_;
    QLocalServer* server_ = nullptr;
};

} // namespace bb::shell
