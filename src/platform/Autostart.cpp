#include "platform/Autostart.h"

#include "base/Log.h"
#include "platform/XdgAutostart.h"

bool Autostart::toggle()
{
    QString error;
    if (!setEnabled(!isEnabled(), &error))
        appLog(QStringLiteral("login item: ") + error);
    return isEnabled();
}

Autostart &Autostart::system()
{
    static XdgAutostart item;
    return item;
}
