/*
 * Sets the application's font and Qt's own Korean texts, and places a window on its screen. The
 * font and text helpers act on the application object, so it must exist before they are called.
 */
#include "ui/app_look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>
#include <memory>

namespace velmora {

void UseKoreanFont()
{
    const QStringList installed = QFontDatabase::families(QFontDatabase::Korean);
    // Listed by preference: the first installed family wins, and with none of them the default
    // font stays.
    for (const char* wanted : {"NanumGothic", "NanumBarunGothic", "Noto Sans CJK KR", "Noto Sans KR",
                               "UnDotum", "Baekmuk Gulim"}) {
        const QString family = QString::fromLatin1(wanted);
        if (installed.contains(family, Qt::CaseInsensitive)) {
            QFont f = QApplication::font();
            f.setFamily(family);
            QApplication::setFont(f);
            return;
        }
    }
}

void CentreOnScreen(QWidget& window)
{
    const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // Uses the frame, title bar included, because move() places the frame too; availableGeometry
    // leaves out task bars.
    QRect r = window.frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    window.move(r.topLeft());
}

bool UseQtKoreanTexts()
{
    auto qt = std::make_unique<QTranslator>();
    if (!qt->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                  QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    qt->setParent(QCoreApplication::instance()); // lives as long as the application
    // installTranslator takes no ownership; the parent set above deletes the translator.
    return QCoreApplication::installTranslator(qt.release());
}

} // namespace velmora
