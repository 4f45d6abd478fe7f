// Files given on the command line join the list after what is there.

#include "app/startup/CommandLineFiles.h"

#include "tests/app/window/WindowFixture.h"

#include <QDir>
#include <QFile>

namespace phonalyx {
namespace {

TEST(CommandLineFilesTest, ArgumentsBecomeAbsoluteLocalPaths)
{
    struct Case {
        QString argument;
        QStringList paths;
    };
    const Case cases[] = {
        {"book.xlsx", {"/work/here/book.xlsx"}},
        {"../there/a b.xlsx", {"/work/there/a b.xlsx"}},
        {"/abs/book.xlsx", {"/abs/book.xlsx"}},
        {"file:///abs/a%20b.xlsx", {"/abs/a b.xlsx"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLinePaths({c.argument}, "/work/here"), c.paths)
            << c.argument.toStdString();
}

class CommandLineFilesWindowTest : public test::WindowFixture {};

TEST_F(CommandLineFilesWindowTest, FilesAndFoldersFollowTheEntriesAlreadyListed)
{
    QDir(dir.path()).mkpath("folder/sub");
    for (const char* name : {"one.xlsx", "folder/sub/two.csv"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    form->ListView1()->AddEntry("/earlier/listed.xlsx");
    AddCommandLineFiles(*form,
                        CommandLinePaths({"one.xlsx", "folder", "missing.xlsx"}, dir.path()));

    EXPECT_EQ(form->ListView1()->entries().entries(),
              (QStringList{"/earlier/listed.xlsx", dir.filePath("one.xlsx"),
                           dir.filePath("folder/sub/two.csv"), dir.filePath("missing.xlsx")}));
    EXPECT_TRUE(prompts.messages().empty());
}

} // namespace
} // namespace phonalyx
