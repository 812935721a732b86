#include "platform/Autostart.h"

#include "base/Log.h"
#include "platform/XdgAutostart.h"

bool LoginItem::toggle()
{
    QString error;
    if (!setEnabled(!isEnabled(), &error))
        appLog(QStringLiteral("login item: ") + error);
    return isEnabled();
}

LoginItem &LoginItem::system()
{
    static XdgAutostartLoginItem item;
    return item;
}
