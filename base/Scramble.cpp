#include "Scramble.h"

namespace phonalyx {

namespace {

template <typename Combine>
QByteArray shiftBytes(const QByteArray& bytes, const QByteArray& key,
                      const LetEventsRun& letEventsRun, Combine combine)
{
    QByteArray result(bytes.size(), Qt::Uninitialized);
    qsizetype j = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (letEventsRun)
            letEventsRun();
        const int x = static_cast<unsigned char>(bytes[i]);
        const int y = key.isEmpty() ? 0 : static_cast<unsigned char>(key[j]);
        if (!key.isEmpty() && ++j == key.size())
            j = 0;
        result[i] = static_cast<char>(combine(x, y));
    }
    return result;
}

} // namespace

QByteArray scrambleBytes(const QByteArray& bytes, const QByteArray& key,
                         const LetEventsRun& letEventsRun)
{
    return shiftBytes(bytes, key, letEventsRun, [](int x, int y) {
        const int v = x + y;
        return v > 255 ? v - 255 : v;
    });
}

QByteArray unscrambleBytes(const QByteArray& bytes, const QByteArray& key,
                           const LetEventsRun& letEventsRun)
{
    return shiftBytes(bytes, key, letEventsRun, [](int x, int y) {
        const int v = x - y;
        return v < 1 ? v + 255 : v;
    });
}

QString ScrambleText(const QString& text, const QString& key, const LetEventsRun& letEventsRun)
{
    return QString::fromLatin1(scrambleBytes(text.toUtf8(), key.toUtf8(), letEventsRun));
}

QString UnscrambleText(const QString& text, const QString& key, const LetEventsRun& letEventsRun)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bytes[i] = static_cast<char>(c <= 0xFF ? c : u'?');
    }
    return QString::fromUtf8(unscrambleBytes(bytes, key.toUtf8(), letEventsRun));
}

} // namespace phonalyx
