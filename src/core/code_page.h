#pragma once
// The code page the devices and printers speak: Windows code page 949 (Unified Hangul
// Code). ICU knows it as "windows-949"; the shorter, similar name is ICU's IBM-949, which
// garbles the Hangul syllables outside KS X 1001 (똠, 뷁, 갂) and can read byte 0x5C as a won sign.

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmora {

inline constexpr char kWireCodePage[] = "windows-949";

inline QStringEncoder wireEncoder()
{
    return QStringEncoder(kWireCodePage);
}

inline QStringDecoder wireDecoder()
{
    return QStringDecoder(kWireCodePage);
}

// Whether this Qt has the converter (ICU with its windows-949 table). Without it every
// device reply and receipt line would come out as empty bytes.
inline bool WireCodePageAvailable()
{
    QStringEncoder encoder(kWireCodePage);
    QStringDecoder decoder(kWireCodePage);
    if (!encoder.isValid() || !decoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(QStringLiteral("가똠"));
    return !encoder.hasError() && bytes == QByteArray("\xB0\xA1\x8C\x63");
}

} // namespace velmora
