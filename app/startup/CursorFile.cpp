#include "CursorFile.h"

#include "base/Failure.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace phonalyx {

namespace {

// Header of an icon or cursor file: reserved 0, type (1 icon, 2 cursor), count;
// then one 16-byte entry per image, whose bytes 4 to 7 hold a cursor's hot spot.
constexpr qsizetype kHeaderSize = 6;
constexpr qsizetype kEntrySize = 16;
constexpr quint16 kCursorType = 2;

Failure notACursor(const QString& path, const QString& reason)
{
    return Failure(FailureNumber::ApplicationDefined,
                   QStringLiteral("Invalid picture: %1 (%2)").arg(path, reason));
}

} // namespace

QCursor LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(FailureNumber::FileNotFound,
                      QStringLiteral("File not found: %1 (%2)").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (data.size() < kHeaderSize + kEntrySize)
        throw notACursor(path, QStringLiteral("the file is too short"));
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    if (qFromLittleEndian<quint16>(bytes) != 0 ||
        qFromLittleEndian<quint16>(bytes + 2) != kCursorType ||
        qFromLittleEndian<quint16>(bytes + 4) == 0)
        throw notACursor(path, QStringLiteral("no cursor header"));
    const int hotX = qFromLittleEndian<quint16>(bytes + kHeaderSize + 4);
    const int hotY = qFromLittleEndian<quint16>(bytes + kHeaderSize + 6);

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    const QImage image = reader.read();
    if (image.isNull())
        throw notACursor(path, reader.errorString());
    return QCursor(QPixmap::fromImage(image), qMin(hotX, image.width() - 1),
                   qMin(hotY, image.height() - 1));
}

} // namespace phonalyx
