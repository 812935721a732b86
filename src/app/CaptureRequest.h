#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

// The cross-process capture request: the D-Bus signal `capture` on the interface
// "org.merrow.tessel" of the session bus, without arguments. `tessel --capture` sends it,
// so a desktop's own keyboard settings can bind a key to it (the only way on Wayland).
namespace CaptureRequest {
inline constexpr const char *interface = "org.merrow.tessel";
inline constexpr const char *member = "capture";
inline constexpr const char *path = "/org/merrow/tessel";
// The bus name the running instance owns; a second instance cannot take it.
inline constexpr const char *serviceName = "org.merrow.tessel";

// Sends the signal; false with a one-line reason when no session bus can be reached.
bool send(QString *error);
// Claims the single-instance name; false when another instance already holds it.
bool claimSingleInstance();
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
