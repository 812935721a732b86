// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

// The cross-process capture request: the D-Bus signal `capture` on the interface
// "org.merrow.tessel" of the session bus, without arguments, from any sender. `tessel
// --capture` asks through the instance's method Capture instead (see InstanceService), which
// can also start the program; the signal stays for other senders.
namespace CaptureRequest {
inline constexpr const char *interface = "org.merrow.tessel";
inline constexpr const char *member = "capture";
inline constexpr const char *path = "/org/merrow/tessel";
// The bus name the running instance owns; a second instance cannot take it.
inline constexpr const char *serviceName = "org.merrow.tessel";
} // namespace CaptureRequest

// Delivers each capture request on the main thread.
class CaptureRequestListener : public QObject {
    Q_OBJECT
public:
    explicit CaptureRequestListener(QObject *parent = nullptr);
    bool isListening() const { return listening_; }

    std::function<void()> onRequest;

private slots:
    void received(const QDBusMessage &message);

private:
    bool listening_ = false;
};
