// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/CaptureOptions.h"

#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusMessage>
#include <QVariantMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The running instance on the session bus: it owns the name org.merrow.tessel and answers,
// at /org/merrow/tessel on the interface org.merrow.tessel,
//   Capture()       a capture of the screen under the pointer (`tessel --capture`);
//   Show(s window)  one of its windows (a second `tessel`, `tessel --show WORD`).
// and on the interface org.merrow.tessel.Capture1 (data/dbus/org.merrow.tessel.Capture1.xml)
//   Capture(a{sv} options) -> a{sv} result   a capture with options, for scripts.
// Requests that arrive before the program has finished starting (a bus-started instance
// gets its Capture at once) wait until start() and then run in order.
class InstanceService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.merrow.tessel")
public:
    explicit InstanceService(QObject *parent = nullptr);

    // Exports the object, then takes the name: false when another instance holds it (or
    // with no session bus, true: no rival can be seen then).
    bool claim();

    // Asks the instance that holds the name to show a window; false with a one-line reason.
    static bool askToShow(const QString &word, QString *error);

    // How a capture with options answers: an error name (CaptureError) with its reason, or
    // the result dictionary ("path" s, "png" ay).
    using CaptureReply = std::function<void(const QString &error, const QString &message, const QVariantMap &result)>;
    using CaptureWith = std::function<void(const CaptureOptions &options, CaptureReply reply)>;

    // From here on requests run through these.
    void start(std::function<void()> capture, std::function<void(const QString &word)> show,
               CaptureWith captureWith = {});

    // Capture1.Capture: the options checked, then the capture; the reply once it answers.
    void captureWithOptions(const QVariantMap &options, const QDBusMessage &call);

public slots:
    void Capture();
    void Show(const QString &window);

private:
    void run(std::function<void()> request);

    bool started_ = false;
    std::vector<std::function<void()>> waiting_;
    std::function<void()> capture_;
    std::function<void(const QString &)> show_;
    CaptureWith captureWith_;
};

// The versioned interface for scripts, beside the instance's own on the same object.
class CaptureInterface : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.merrow.tessel.Capture1")
public:
    explicit CaptureInterface(InstanceService *service);

public slots:
    QVariantMap Capture(const QVariantMap &options, const QDBusMessage &call);

private:
    InstanceService *service_;
};
