// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/CaptureOptions.h"

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusMessage>
#include <QImage>
#include <QVariantMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The running instance on the session bus: it owns the name org.merrow.tessel and answers,
// at /org/merrow/tessel on the interface org.merrow.tessel,
//   Capture()       a capture of the screen under the pointer (`tessel --capture`);
//   Show(s window)  one of its windows (a second `tessel`, `tessel --show WORD`);
//   Edit(s path)    an editor window on the picture of a file, named by its absolute path
//                   (`tessel --edit FILE`);
//   EditData(ay picture)
//                   an editor window on a picture's bytes (`tessel --edit -`).
// Edit and EditData read the picture before they answer: one that cannot be read is the
// error org.merrow.tessel.Error.BadImage ("PATH: why"), a relative path
// org.merrow.tessel.Error.RelativePath.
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
    // Asks it to open an editor on the file at the absolute `path`, or on `picture`'s bytes
    // (a null path); false with the instance's one-line answer.
    static bool askToEdit(const QString &path, const QByteArray &picture, QString *error);

    // Where Edit and EditData send a picture once it is read: its title is the file's name,
    // or the editor's own title for standard input.
    std::function<void(const QImage &picture, const QString &title)> edit;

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
    void Edit(const QString &path);
    void EditData(const QByteArray &picture);

private:
    void run(std::function<void()> request);
    void openEditor(const QImage &picture, const QString &title, const QString &source, const QString &error);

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
