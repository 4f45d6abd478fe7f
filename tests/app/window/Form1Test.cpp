#include "tests/app/window/WindowFixture.h"

#include "filelist/Twips.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>
#include <string_view>

namespace phonalyx {
namespace {

using test::WindowFixture;

int px(int twips)
{
    return static_cast<int>(std::lround(twips * 96.0 / 1440.0));
}

class Form1Test : public WindowFixture {};

struct LaidOut {
    const char* name;
    const char* caption;
    const char* container;
    int left, top, width, height;
};

const LaidOut kLayout[] = {
    {"ListView1", "", "Form1", 120, 120, 7800, 2355},
    {"PushButton1", "Add Excel Files", "Form1", 120, 2570, 3840, 405},
    {"PushButton5", "Add All Excel Files In Folder", "Form1", 4080, 2570, 3840, 405},
    {"PushButton7", "Clear List", "Form1", 120, 3080, 3840, 405},
    {"PushButton3", "Load Sample/Example Files", "Form1", 4080, 3080, 3840, 405},
    {"Option3", "Entire workbook", "Frame2", 240, 300, 1860, 255},
    {"PushButton2", "Start Converting", "Form1", 120, 5220, 7800, 405},
    {"Frame2", "Apply Changes To", "Form1", 120, 3495, 7800, 735},
    {"Option4", "Active sheet", "Frame2", 2160, 300, 1545, 255},
    {"Option5", "Block of specific cells", "Frame2", 3840, 300, 2175, 255},
    {"Frame1", "Save Results To This Folder", "Form1", 120, 4290, 7800, 810},
    {"Text1", "", "Frame1", 240, 300, 6540, 345},
    {"PushButton4", "...", "Frame1", 6960, 300, 600, 345},
};

// Edges at 96 dots per inch.
QRect pixels(const LaidOut& c)
{
    return QRect(QPoint(px(c.left), px(c.top)),
                 QPoint(px(c.left + c.width) - 1, px(c.top + c.height) - 1));
}

TEST_F(Form1Test, ControlsSitWhereTheLayoutPutsThem)
{
    ASSERT_EQ(form->screen()->logicalDotsPerInch(), 96.0) << "the offscreen screen changed";
    for (const LaidOut& c : kLayout) {
        QWidget* widget = control<QWidget>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.container)) << c.name;
        EXPECT_EQ(widget->geometry(), pixels(c)) << c.name;
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* frame = qobject_cast<QGroupBox*>(widget))
            caption = frame->title();
        EXPECT_EQ(caption, QString::fromLatin1(c.caption)) << c.name;
        EXPECT_TRUE(widget->isEnabled()) << c.name;
    }
    EXPECT_TRUE(form->Option3()->isChecked());
    EXPECT_TRUE(form->Text1()->text().isEmpty());
}

TEST_F(Form1Test, ControlsSideBySideNeverOverlapAtAnyResolution)
{
    // A frame's caption sits at its top edge: a pixel of overlap paints the
    // frame over the button above it.
    for (const double dpi : {96.0, 100.0, 110.0, 120.0, 125.0, 144.0, 168.0, 192.0}) {
        for (const LaidOut& a : kLayout) {
            for (const LaidOut& b : kLayout) {
                if (&a == &b || std::string_view(a.container) != b.container)
                    continue;
                const QRect first = twipsToPixelRect(a.left, a.top, a.width, a.height, dpi);
                const QRect second = twipsToPixelRect(b.left, b.top, b.width, b.height, dpi);
                EXPECT_FALSE(first.intersects(second))
                    << a.name << " and " << b.name << " at " << dpi << " dots per inch";
            }
        }
    }
}

TEST_F(Form1Test, WindowIsFixedWhiteCentredAndWithoutMaximise)
{
    EXPECT_EQ(form->size(), QSize(px(8040), px(5745)));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    const QPoint screenCentre = form->screen()->availableGeometry().center();
    EXPECT_LE((form->geometry().center() - screenCentre).manhattanLength(), 2);
    for (const char* name : {"Form1", "Frame1", "Frame2", "Option3", "Option4", "Option5"}) {
        QWidget* widget = name == std::string("Form1") ? form.get() : control<QWidget>(name);
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(Qt::white)) << name;
    }
    // What is painted, not only the palette: the options show the frame's
    // panel behind them, with no rectangle of another colour around them.
    showWindow();
    const QImage frame = form->Frame2()->grab().toImage();
    const QColor panel =
        frame.pixelColor(frame.width() - 20, form->Option3()->geometry().center().y());
    for (QWidget* option : {form->Option3(), form->Option4(), form->Option5()}) {
        const QPoint corner(option->geometry().right() - 1, option->geometry().top() + 1);
        EXPECT_EQ(frame.pixelColor(corner), panel) << option->objectName().toStdString();
    }
    for (QPushButton* button : form->findChildren<QPushButton*>())
        EXPECT_EQ(button->palette().color(QPalette::Button), QColor(Qt::white))
            << button->objectName().toStdString();
}

TEST_F(Form1Test, FontsAreBoldArialButtonsLarger)
{
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty())
            continue; // Qt's own parts of a control
        const bool isButton = qobject_cast<QPushButton*>(widget) != nullptr;
        EXPECT_TRUE(widget->font().bold()) << widget->objectName().toStdString();
        EXPECT_EQ(widget->font().family(), QStringLiteral("Arial"))
            << widget->objectName().toStdString();
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), isButton ? 11.25 : 9.0)
            << widget->objectName().toStdString();
    }
}

TEST_F(Form1Test, FocusStartsOnTheListAndTabFollowsTheLayoutOrder)
{
    showWindow();
    EXPECT_EQ(QApplication::focusWidget(), form->ListView1());
    QStringList visited;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    // Of the option group only the selected option takes part.
    EXPECT_EQ(visited,
              (QStringList{"PushButton1", "PushButton5", "PushButton7", "PushButton3", "Option3",
                           "PushButton2", "Text1", "PushButton4", "ListView1", "PushButton1"}));
}

TEST_F(Form1Test, ListHasItsTooltipAndAcceptsDrops)
{
    EXPECT_EQ(form->ListView1()->toolTip(),
              QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                             "line to right and out of window to reveal full names."));
    EXPECT_TRUE(form->ListView1()->viewport()->acceptDrops());
    EXPECT_EQ(form->ListView1()->dragIconFile(), dir.filePath(QStringLiteral("drag.ico")));
}

class Form1PointerTest : public WindowFixture {
protected:
    void moveOver(QWidget* widget, QPoint at = QPoint(2, 2))
    {
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
};

TEST_F(Form1PointerTest, MouseMovementSwitchesThePointerByTheRules)
{
    struct Case {
        const char* over; // object name; "Form1" is the window background
        int before;
        int after;
    };
    const Case cases[] = {
        {"PushButton1", 0, 99}, {"PushButton2", 0, 99},  {"PushButton3", 0, 99},
        {"PushButton5", 0, 99}, {"PushButton7", 0, 99},  {"PushButton2", 11, 11},
        {"Form1", 99, 0},       {"Form1", 11, 11},       {"Frame1", 99, 0},
        {"Frame2", 99, 0},      {"Frame2", 11, 11},      {"Text1", 99, 99},
        {"Option4", 99, 99},    {"PushButton4", 99, 99}, {"PushButton4", 0, 0},
    };
    for (const Case& c : cases) {
        form->setMousePointer(c.before);
        QWidget* widget = std::string(c.over) == "Form1" ? form.get() : control<QWidget>(c.over);
        moveOver(widget);
        EXPECT_EQ(form->MousePointer(), c.after) << c.over << " from " << c.before;
    }
}

TEST_F(Form1PointerTest, PointerShowsOverEveryControlWhileSet)
{
    const QCursor hand(QPixmap(16, 16), 3, 1);
    form->setMouseIcon(hand);
    form->setMousePointer(PointerKind::Custom);
    EXPECT_EQ(form->Text1()->cursor().pixmap().cacheKey(), hand.pixmap().cacheKey());
    form->setMousePointer(PointerKind::Busy);
    EXPECT_EQ(form->Text1()->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(form->ListView1()->viewport()->cursor().shape(), Qt::WaitCursor);
    form->setMousePointer(PointerKind::Default);
    EXPECT_EQ(form->Text1()->cursor().shape(), Qt::IBeamCursor); // its own again
    EXPECT_EQ(form->PushButton1()->cursor().shape(), Qt::ArrowCursor);
}

class Form1SkinTest : public WindowFixture {};

TEST_F(Form1SkinTest, WithoutSkinFileEverythingStaysWhite)
{
    form->ApplyWindowSkin();
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form->Frame2()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(form->styleSheet().isEmpty());
}

TEST_F(Form1SkinTest, SkinFileTurnsFramesAndOptionsToButtonFaceThenAppliesTheSheet)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x")));
    QFile skin(dir.filePath(QStringLiteral("x/o.cjs")));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("QPushButton { color: navy; }");
    skin.close();

    form->ApplyWindowSkin();
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{form.get(), form->Frame1(), form->Frame2(),
                                         form->Option3(), form->Option4(), form->Option5()})
        EXPECT_EQ(widget->palette().color(QPalette::Window), face)
            << widget->objectName().toStdString();
    EXPECT_EQ(form->Text1()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(form->styleSheet(), QStringLiteral("QPushButton { color: navy; }"));
}

} // namespace
} // namespace phonalyx
