/*
 * Flips launch at login through the virtual calls, and supplies one shared XDG item built on first
 * use.
 */
#include "app/LoginItem.h"

#include "app/Log.h"
#include "app/XdgAutostartLoginItem.h"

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
