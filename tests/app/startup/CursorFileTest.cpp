#include "app/startup/CursorFile.h"

#include "base/Failure.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

// An icon file written by Qt, turned into a cursor file with its hot spot.
QByteArray cursorFile(int size, int hotX, int hotY, quint8 type = 2)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 255));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    EXPECT_TRUE(writer.write(image));
    QByteArray data = buffer.data();
    data[2] = static_cast<char>(type);
    data[10] = static_cast<char>(hotX);
    data[11] = 0;
    data[12] = static_cast<char>(hotY);
    data[13] = 0;
    return data;
}

class CursorFileTest : public testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const QByteArray& content) const
    {
        const QString path = dir.filePath(QStringLiteral("HAND-M.CUR"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    void expectFailureNamingTheFile(const QString& path) const
    {
        try {
            LoadCursorFile(path);
            ADD_FAILURE() << "no failure for " << path.toStdString();
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.description().contains(path)) << failure.what();
        }
    }
};

TEST_F(CursorFileTest, LoadsThePictureWithItsHotSpot)
{
    const QCursor cursor = LoadCursorFile(write(cursorFile(32, 9, 2)));
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(cursor.hotSpot(), QPoint(9, 2));
}

TEST_F(CursorFileTest, LoadsTheShippedHandCursor)
{
    const QCursor hand = LoadCursorFile(QStringLiteral(PHONALYX_RESOURCES_DIR "/HAND-M.CUR"));
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_FALSE(hand.pixmap().isNull());
}

TEST_F(CursorFileTest, HotSpotOutsideThePictureIsKeptInside)
{
    EXPECT_EQ(LoadCursorFile(write(cursorFile(16, 40, 99))).hotSpot(), QPoint(15, 15));
}

TEST_F(CursorFileTest, FilesThatHoldNoCursorFail)
{
    expectFailureNamingTheFile(dir.filePath(QStringLiteral("missing.cur")));
    expectFailureNamingTheFile(write(QByteArray()));
    expectFailureNamingTheFile(write("not a cursor at all, just some text"));
    expectFailureNamingTheFile(write(cursorFile(32, 0, 0, 1))); // an icon, not a cursor
    QByteArray truncated = cursorFile(32, 0, 0);
    truncated.truncate(40);
    expectFailureNamingTheFile(write(truncated));
}

} // namespace
} // namespace phonalyx
