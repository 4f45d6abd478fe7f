#include "filelist/FileListModel.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>
#include <stdexcept>

namespace phonalyx {
namespace {

class FileListModelTest : public testing::Test {
protected:
    FileListModel list;
    QAbstractItemModelTester tester{&list, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FileListModelTest, EntriesKeepTheirOrderAndDuplicates)
{
    list.addColumn(QStringLiteral("Excel File(s)"));
    for (const char* text : {"/b.xls", "/a.xls", "/b.xls"})
        list.AddEntry(QString::fromLatin1(text));
    EXPECT_EQ(list.EntryCount(), 3);
    EXPECT_EQ(list.EntryText(1), QStringLiteral("/b.xls"));
    EXPECT_EQ(list.EntryText(3), QStringLiteral("/b.xls"));
    EXPECT_TRUE(list.ContainsEntry(QStringLiteral("/a.xls")));
    EXPECT_FALSE(list.ContainsEntry(QStringLiteral("/A.xls")));
    list.RemoveEntry(1);
    EXPECT_EQ(list.entries(), (QStringList{"/a.xls", "/b.xls"}));
    list.SetEntryText(2, QStringLiteral("/c.xls"));
    EXPECT_EQ(list.data(list.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("/c.xls"));
    list.ClearEntries();
    EXPECT_EQ(list.EntryCount(), 0);
}

TEST_F(FileListModelTest, PositionsOutsideTheListFailNamingThePosition)
{
    list.AddEntry(QStringLiteral("/a.xls"));
    for (const int position : {0, 2, -1}) {
        EXPECT_THROW(list.EntryText(position), std::out_of_range) << position;
        EXPECT_THROW(list.RemoveEntry(position), std::out_of_range) << position;
    }
}

} // namespace
} // namespace phonalyx
