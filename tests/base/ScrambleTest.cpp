#include "base/Scramble.h"

#include <gtest/gtest.h>

namespace phonalyx {
namespace {

const QByteArray kKey = kSnapshotKey.toUtf8();

TEST(Scramble, EveryByteFrom1To255RoundTrips)
{
    QByteArray all;
    for (int b = 1; b <= 255; ++b)
        all.append(static_cast<char>(b));
    // Every byte against every key position.
    for (int shift = 0; shift < kKey.size(); ++shift) {
        const QByteArray text = all.mid(shift) + all.left(shift);
        const QByteArray scrambled = scrambleBytes(text, kKey);
        EXPECT_EQ(scrambled.size(), text.size());
        EXPECT_FALSE(scrambled.contains('\0'));
        EXPECT_EQ(unscrambleBytes(scrambled, kKey), text);
    }
}

TEST(Scramble, SumsAndDifferencesWrapBy255)
{
    const QByteArray key("\x01", 1);
    EXPECT_EQ(scrambleBytes(QByteArray("\xFE", 1), key), QByteArray("\xFF", 1));   // 255 stays
    EXPECT_EQ(scrambleBytes(QByteArray("\xFF", 1), key), QByteArray("\x01", 1));   // 256 gives 1
    EXPECT_EQ(unscrambleBytes(QByteArray("\x01", 1), key), QByteArray("\xFF", 1)); // 0 gives 255
    EXPECT_EQ(unscrambleBytes(scrambleBytes(QByteArray("\0", 1), key), key), QByteArray("\xFF", 1));
}

TEST(Scramble, KeyRepeatsEveryEightCharacters)
{
    const QByteArray text(17, 'A');
    const QByteArray scrambled = scrambleBytes(text, kKey);
    EXPECT_EQ(scrambled[0], scrambled[8]);
    EXPECT_EQ(scrambled[8], scrambled[16]);
    EXPECT_EQ(static_cast<unsigned char>(scrambled[0]), 'A' + 'q');
    EXPECT_NE(scrambled[0], scrambled[1]);
}

TEST(Scramble, TextsOfAnyLengthAndScriptRoundTrip)
{
    const QString paths[] = {
        QString(),
        QStringLiteral("/opt/Phonalyx/Samples/Vanity Numbers.xlsx|/opt/Phonalyx/Samples/b.csv"),
        QStringLiteral("/home/j\u00FCrgen/\u8868\u683C/\U0001F4DE.xlsx"),
        QString(40000, QLatin1Char('x')), // no 32,767-character limit
    };
    int yields = 0;
    for (const QString& path : paths) {
        const QString scrambled = ScrambleText(path, kSnapshotKey, [&] { ++yields; });
        EXPECT_EQ(scrambled.size(), path.toUtf8().size());
        EXPECT_EQ(UnscrambleText(scrambled, kSnapshotKey), path);
    }
    EXPECT_GT(yields, 40000);
}

} // namespace
} // namespace phonalyx
