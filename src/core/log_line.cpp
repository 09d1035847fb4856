#include "core/log_line.h"

#include <QDateTime>
#include <cstdio>

namespace velmora {

void LogLine(const QString& text)
{
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "));
    line += QString(text).replace(u'\r', u' ').replace(u'\n', u' ');
    line += u'\n';
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace velmora
