#include "app/startup/SettingsStore.h"

#include "base/Failure.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace phonalyx {
namespace {

class SettingsStoreTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("settings.ini"));
};

TEST_F(SettingsStoreTest, AbsentKeyGivesTheDefaultAndAStoredEmptyTextDoesNot)
{
    SettingsStore store(file);
    EXPECT_FALSE(store.contains(SettingsKey::Text1));
    EXPECT_EQ(store.read(SettingsKey::Text1, QStringLiteral("fallback")),
              QStringLiteral("fallback"));

    store.write(SettingsKey::Text1, QString());
    EXPECT_TRUE(store.contains(SettingsKey::Text1));
    EXPECT_EQ(store.read(SettingsKey::Text1, QStringLiteral("fallback")), QString());
}

TEST_F(SettingsStoreTest, WritesReachTheFileAtOnceAndAnotherStoreReadsThem)
{
    const QString awkward = QStringLiteral("/home/ann/R\u00e9sultats, #1;=[x]|\"q\"\\ @at ");
    {
        SettingsStore store(file);
        store.write(SettingsKey::Type, QStringLiteral("2"));
        store.write(SettingsKey::Text1, awkward);
        // No destructor has run yet: the values must already be in the file.
        SettingsStore other(file);
        EXPECT_EQ(other.read(SettingsKey::Type, QStringLiteral("1")), QStringLiteral("2"));
        EXPECT_EQ(other.read(SettingsKey::Text1, QString()), awkward);
    }
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray content = raw.readAll();
    EXPECT_TRUE(content.contains("[Phonalyx]")) << content.constData();
}

TEST_F(SettingsStoreTest, ScrambledTextsWithEveryCodeFrom1To255ReadBackIntact)
{
    // The snapshot is stored scrambled: any character from U+0001 to U+00FF,
    // blanks at either end included.
    QString every;
    for (char16_t code = 1; code <= 255; ++code)
        every.append(QChar(code));
    const QString values[] = {every, QStringLiteral(" padded "), QStringLiteral("\t\r\n"),
                              QStringLiteral("\"quoted\""), QStringLiteral(";comment")};
    for (const QString& value : values) {
        SettingsStore(file).write(SettingsKey::Snapshot, value);
        EXPECT_EQ(SettingsStore(file).read(SettingsKey::Snapshot, QString()), value);
    }
}

TEST_F(SettingsStoreTest, KeysAreKeptApartAndAValueIsReplaced)
{
    SettingsStore store(file);
    store.write(SettingsKey::Extension, QStringLiteral("xlsx"));
    store.write(SettingsKey::Extension, QStringLiteral("csv"));
    store.write(SettingsKey::LastFolder, QStringLiteral("/data"));
    EXPECT_EQ(store.read(SettingsKey::Extension, QStringLiteral("*")), QStringLiteral("csv"));
    EXPECT_EQ(store.read(SettingsKey::LastFolder, QString()), QStringLiteral("/data"));
    EXPECT_EQ(store.read(SettingsKey::Snapshot, QStringLiteral("none")), QStringLiteral("none"));
}

TEST_F(SettingsStoreTest, AnUnwritableStoreFailsNamingItsFile)
{
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/settings.ini"))); // a folder, not a file
    SettingsStore store(blocked + QStringLiteral("/settings.ini"));
    try {
        store.write(SettingsKey::Type, QStringLiteral("1"));
        FAIL() << "the write did not fail";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.description().contains(QStringLiteral("settings.ini")))
            << failure.what();
    }
    // What never reached the store is not read back either.
    EXPECT_FALSE(store.contains(SettingsKey::Type));
    EXPECT_EQ(store.read(SettingsKey::Type, QStringLiteral("1")), QStringLiteral("1"));
}

} // namespace
} // namespace phonalyx
