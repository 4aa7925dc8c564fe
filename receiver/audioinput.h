#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace veltrasat {

// A source of mono audio: a sound card, or a fake one in the tests. It
// delivers float blocks (-1 .. 1) on the thread it lives on and says in plain
// words when it cannot start or stops by itself.
class AudioInput : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts delivering; on failure returns false and Failed has said why.
    virtual bool Start() = 0;
    // Stops delivering; no block follows. Safe to call when stopped.
    virtual void Stop() = 0;
    // Samples a second of the blocks, valid once started.
    virtual int SampleRate() const = 0;
    // The device's name for the user.
    virtual QString Name() const = 0;

Q_SIGNALS:
    void Samples(const QList<float> &block);
    // The input stopped or could not start: the device is missing, was
    // disconnected, or refused the format.
    void Failed(const QString &reason);
};

} // namespace veltrasat
