// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The running instance on the session bus: it owns the name org.merrow.tessel and answers,
// at /org/merrow/tessel on the interface org.merrow.tessel,
//   Capture()       a capture of the screen under the pointer (`tessel --capture`);
//   Show(s window)  one of its windows (a second `tessel`, `tessel --show WORD`).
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

    // From here on requests run through these.
    void start(std::function<void()> capture, std::function<void(const QString &word)> show);

public slots:
    void Capture();
    void Show(const QString &window);

private:
    void run(std::function<void()> request);

    bool started_ = false;
    std::vector<std::function<void()>> waiting_;
    std::function<void()> capture_;
    std::function<void(const QString &)> show_;
};
