#include "StartupFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace phonalyx::test {
namespace {

class Form1SettingsTest : public StartupFixture {
protected:
    Form1SettingsTest()
    {
        form().Form_Load();
        form().show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form()));
    }

    QString stored(const QString& key) const
    {
        return storedSettings().read(key, QStringLiteral("<absent>"));
    }
};

TEST_F(Form1SettingsTest, EachOptionClickWritesItsScopeAtOnce)
{
    const struct {
        QRadioButton* option;
        const char* type;
    } clicks[] = {{form().Option5(), "3"}, {form().Option4(), "2"}, {form().Option3(), "1"}};
    for (const auto& click : clicks) {
        QTest::mouseClick(click.option, Qt::LeftButton);
        EXPECT_TRUE(click.option->isChecked());
        EXPECT_EQ(stored(SettingsKey::Type), QString::fromLatin1(click.type));
    }
}

TEST_F(Form1SettingsTest, EveryChangeOfTheResultsFolderIsStoredWhole)
{
    QLineEdit* text1 = form().Text1();
    text1->setFocus();
    text1->selectAll();
    QTest::keyClick(text1, Qt::Key_Delete);
    EXPECT_EQ(stored(SettingsKey::Text1), QString());

    QTest::keyClicks(text1, QStringLiteral("/out"));
    EXPECT_EQ(stored(SettingsKey::Text1), QStringLiteral("/out"));
    QTest::keyClick(text1, Qt::Key_Backspace);
    EXPECT_EQ(stored(SettingsKey::Text1), QStringLiteral("/ou"));

    text1->setText(QStringLiteral("/set/by/the/program"));
    EXPECT_EQ(stored(SettingsKey::Text1), QStringLiteral("/set/by/the/program"));
}

TEST_F(Form1SettingsTest, StoreThatCannotBeWrittenIsToldOnce)
{
    const QString blocked = m_dir.filePath(QStringLiteral("blocked.ini"));
    QDir().mkpath(blocked);
    restartWithSettingsFile(blocked);
    prompts.clear();

    QTest::keyClicks(form().Text1(), QStringLiteral("abc"));
    form().Option4()->click();

    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_TRUE(prompts.messages()[0].text.contains(QStringLiteral("blocked.ini")));
    EXPECT_EQ(form().Text1()->text(), QStringLiteral("abc"));
    EXPECT_TRUE(form().Option4()->isChecked());
}

} // namespace
} // namespace phonalyx::test
