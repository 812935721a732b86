#pragma once

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <functional>

// The cross-process capture request: the D-Bus signal `capture` on the interface
// "org.merrow.tessel" of the session bus, without arguments, or the method of the same name
// on the running instance (service and path below). `tessel --capture` calls the method and
// sends the signal only when no instance takes the call, so a desktop's own keyboard
// settings can bind a key to it (the only way on Wayland).
namespace CaptureRequest {
inline constexpr const char *interface = "org.merrow.tessel";
inline constexpr const char *member = "capture";
inline constexpr const char *path = "/org/merrow/tessel";
// The bus name the running instance owns; a second instance cannot take it.
inline constexpr const char *serviceName = "org.merrow.tessel";

// Asks the running instance, else sends the signal; false with a one-line reason when no
// session bus can be reached or the instance refused.
bool send(QString *error);
// Claims the single-instance name; false when another instance already holds it.
bool claimSingleInstance();
} // namespace CaptureRequest

// Delivers each capture request on the main thread. Signals sent by processes of another
// user are ignored: only our own user may open an overlay on our screen.
class CaptureRequestListener : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.merrow.tessel")
public:
    explicit CaptureRequestListener(QObject *parent = nullptr);
    bool isListening() const { return listening_; }

    std::function<void()> onRequest;

public slots:
    // The method form of the request.
    Q_SCRIPTABLE void capture();

private slots:
    void received(const QDBusMessage &message);

private:
    bool listening_ = false;
};
