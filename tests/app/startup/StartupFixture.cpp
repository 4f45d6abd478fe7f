#include "StartupFixture.h"

#include "base/Scramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace phonalyx::test {

QString NoFileDialogs::openFiles(const OpenFilesRequest&)
{
    ADD_FAILURE() << "start-up opened a file dialog";
    return {};
}

QString NoFileDialogs::chooseFolder(const QString&, const QString&)
{
    ADD_FAILURE() << "start-up opened a folder chooser";
    return {};
}

StartupFixture::StartupFixture()
{
    EXPECT_TRUE(m_dir.isValid());
    QDir().mkpath(programFolder());
    restart();
}

void StartupFixture::restart()
{
    m_form.reset(); // before the services it uses
    m_services = std::make_unique<StartupServices>(std::make_unique<SettingsStore>(settingsFile()));
    m_form = std::make_unique<Form1>(prompts, dialogs, *m_services);
    m_form->setProgramFolder(programFolder());
    m_services->desktopLocation = [] { return QString::fromLatin1(kDesktop); };
    m_services->random = [] { return 0.5; };
    m_services->openUrl = [this](const QUrl& url) {
        openedUrls.push_back(url);
        return true;
    };
    m_services->letEventsRun = [] {};
}

void StartupFixture::restartWithSettingsFile(const QString& file)
{
    m_settingsFile = file;
    restart();
}

QString StartupFixture::samplePath(const QString& name) const
{
    return programFolder() + QStringLiteral("/Samples/") + name;
}

void StartupFixture::addSample(const QString& name) const
{
    writeProgramFile(QStringLiteral("Samples/") + name, "sample " + name.toUtf8());
}

void StartupFixture::writeProgramFile(const QString& name, const QByteArray& content) const
{
    const QString path = programFolder() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

QString StartupFixture::storedSnapshotText() const
{
    return UnscrambleText(storedSettings().read(SettingsKey::Snapshot, QString()), kSnapshotKey);
}

} // namespace phonalyx::test
