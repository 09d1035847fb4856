/*
 * Identifies this computer by a network adapter's hardware address, in upper case with dashes.
 */
#include "core/workstation.h"

#include <QNetworkInterface>

namespace velmora {

QString formatHardwareAddress(const QString& qtAddress)
{
    QString a = qtAddress.toUpper();
    a.replace(u':', u'-');
    return a.left(17);
}

QString WorkstationId()
{
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QString hw = i.hardwareAddress();
        // Six pairs of digits and five colons make 17 characters; other lengths are passed over.
        if (hw.size() != 17 || hw == u"00:00:00:00:00:00")
            continue;
        return formatHardwareAddress(hw);
    }
    return {};
}

} // namespace velmora
