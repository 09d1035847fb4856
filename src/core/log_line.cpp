#include "core/log_line.h"

#include <QDateTime>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace velmora {

bool LogToJournal()
{
#ifdef Q_OS_UNIX
    // Checked once: the stream does not change while the program runs. A child that
    // inherited the variable but writes elsewhere (a terminal, a file) does not match.
    static const bool journal = [] {
        const char* stream = std::getenv("JOURNAL_STREAM");
        if (!stream)
            return false;
        unsigned long long device = 0, inode = 0;
        struct stat st = {};
        return std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && ::fstat(2, &st) == 0 &&
               static_cast<unsigned long long>(st.st_dev) == device &&
               static_cast<unsigned long long>(st.st_ino) == inode;
    }();
    return journal;
#else
    return false;
#endif
}

void LogLine(const QString& text, LogLevel level)
{
    QString line = LogToJournal()
                       ? QStringLiteral("<%1>").arg(int(level))
                       : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz "));
    line += QString(text).replace(u'\r', u' ').replace(u'\n', u' ');
    line += u'\n';
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace velmora
