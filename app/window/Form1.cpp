#include "Form1.h"

#include "base/Paths.h"
#include "base/ProgramFolder.h"
#include "filelist/Twips.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace phonalyx {

namespace {

const QString kDragIconName = QStringLiteral("/drag.ico");

// The window's own dimensions, in twips.
constexpr int kClientWidth = 8040;
constexpr int kClientHeight = 5745;

QFont controlFont()
{
    QFont font(QStringLiteral("Arial"), 9, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont buttonFont()
{
    QFont font = controlFont();
    font.setPointSizeF(11.25);
    return font;
}

} // namespace

Form1::Form1(Prompts& prompts, FileDialogs& dialogs, StartupServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_prompts(prompts)
    , m_dialogs(dialogs)
    , m_services(services)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(controlFont());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    createControls();
    setFocusOrder();
    connectHandlers();
    watchPointerRules();

    setFixedSize(twipsToPixels(kClientWidth, this), twipsToPixels(kClientHeight, this));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    m_listView1->setDragIconFile(CollapseBackslashes(programFolder() + kDragIconName));
    m_listView1->setFocus();
}

Form1::~Form1() = default;

void Form1::setGeometryTwips(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsToPixelRect(left, top, width, height, dotsPerInchOf(this)));
}

void Form1::createControls()
{
    const auto button = [this](QPushButton*& member, const char* name, const QString& caption,
                               QWidget* container) {
        member = new QPushButton(caption, container);
        member->setObjectName(QLatin1String(name));
        member->setFont(buttonFont());
        member->setAutoDefault(false);
        QPalette palette = member->palette();
        palette.setColor(QPalette::Button, Qt::white);
        member->setPalette(palette);
    };
    const auto whiteBackground = [](QWidget* widget) {
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::white);
        widget->setPalette(palette);
    };

    m_listView1 = new FileListView(m_pointer, m_prompts, this);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    setGeometryTwips(m_listView1, 120, 120, 7800, 2355);

    button(m_pushButton1, "PushButton1", QStringLiteral("Add Excel Files"), this);
    setGeometryTwips(m_pushButton1, 120, 2570, 3840, 405);
    button(m_pushButton5, "PushButton5", QStringLiteral("Add All Excel Files In Folder"), this);
    setGeometryTwips(m_pushButton5, 4080, 2570, 3840, 405);
    button(m_pushButton7, "PushButton7", QStringLiteral("Clear List"), this);
    setGeometryTwips(m_pushButton7, 120, 3080, 3840, 405);
    button(m_pushButton3, "PushButton3", QStringLiteral("Load Sample/Example Files"), this);
    setGeometryTwips(m_pushButton3, 4080, 3080, 3840, 405);

    m_frame2 = new QGroupBox(QStringLiteral("Apply Changes To"), this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    whiteBackground(m_frame2);
    setGeometryTwips(m_frame2, 120, 3495, 7800, 735);
    const auto option = [&](QRadioButton*& member, const char* name, const QString& caption) {
        member = new QRadioButton(caption, m_frame2);
        member->setObjectName(QLatin1String(name));
        // White like the frame, and painted over the frame's panel rather than
        // filling a rectangle of their own on it.
        member->setBackgroundRole(QPalette::Window);
        QPalette palette = member->palette();
        palette.setColor(QPalette::Window, Qt::white);
        member->setPalette(palette);
        member->setAutoFillBackground(false);
    };
    option(m_option3, "Option3", QStringLiteral("Entire workbook"));
    setGeometryTwips(m_option3, 240, 300, 1860, 255);
    option(m_option4, "Option4", QStringLiteral("Active sheet"));
    setGeometryTwips(m_option4, 2160, 300, 1545, 255);
    option(m_option5, "Option5", QStringLiteral("Block of specific cells"));
    setGeometryTwips(m_option5, 3840, 300, 2175, 255);
    m_option3->setChecked(true);

    m_frame1 = new QGroupBox(QStringLiteral("Save Results To This Folder"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    whiteBackground(m_frame1);
    setGeometryTwips(m_frame1, 120, 4290, 7800, 810);
    m_text1 = new QLineEdit(m_frame1);
    m_text1->setObjectName(QStringLiteral("Text1"));
    setGeometryTwips(m_text1, 240, 300, 6540, 345);
    button(m_pushButton4, "PushButton4", QStringLiteral("..."), m_frame1);
    setGeometryTwips(m_pushButton4, 6960, 300, 600, 345);

    button(m_pushButton2, "PushButton2", QStringLiteral("Start Converting"), this);
    setGeometryTwips(m_pushButton2, 120, 5220, 7800, 405);
}

void Form1::setFocusOrder()
{
    const QList<QWidget*> order{m_listView1,   m_pushButton1, m_pushButton5, m_pushButton7,
                                m_pushButton3, m_option3,     m_pushButton2, m_option4,
                                m_option5,     m_text1,       m_pushButton4};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void Form1::connectHandlers()
{
    connect(m_pushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(); });
    connect(m_pushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(); });
    connect(m_pushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(); });
    connect(m_pushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(); });
    connect(m_pushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(); });
    connect(m_pushButton7, &QPushButton::clicked, this, [this] { PushButton7_Click(); });
    // An option's click handler runs whenever it becomes selected, also when
    // the program selects it.
    connect(m_option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option3_Click();
    });
    connect(m_option4, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option4_Click();
    });
    connect(m_option5, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option5_Click();
    });
    connect(m_text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
}

QString Form1::programFolder() const
{
    return m_programFolder.isEmpty() ? ProgramFolder() : m_programFolder;
}

void Form1::setProgramFolder(const QString& folder)
{
    m_programFolder = folder;
    m_listView1->setDragIconFile(CollapseBackslashes(programFolder() + kDragIconName));
}

} // namespace phonalyx
