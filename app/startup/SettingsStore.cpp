#include "SettingsStore.h"

#include "base/Failure.h"
#include "base/ProductInfo.h"

#include <QSettings>

namespace phonalyx {

namespace {

QString groupKey(const QString& key)
{
    return kProductName + QLatin1Char('/') + key;
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             kSettingsOrganisation, kProductName))
{}

SettingsStore::SettingsStore(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::contains(const QString& key) const
{
    return m_settings->contains(groupKey(key));
}

QString SettingsStore::read(const QString& key, const QString& defaultValue) const
{
    const QVariant value = m_settings->value(groupKey(key));
    // An absent key gives an invalid variant; an empty stored string a valid one.
    return value.isValid() ? value.toString() : defaultValue;
}

void SettingsStore::write(const QString& key, const QString& value)
{
    const QString path = groupKey(key);
    const QVariant previous = m_settings->value(path);
    m_settings->setValue(path, value);
    m_settings->sync();
    if (m_settings->status() == QSettings::NoError)
        return;
    // QSettings keeps the value in memory; reads must not see what never
    // reached the store.
    if (previous.isValid())
        m_settings->setValue(path, previous);
    else
        m_settings->remove(path);
    throw Failure(FailureNumber::PermissionDenied,
                  QStringLiteral("The setting %1 could not be written to %2")
                      .arg(key, m_settings->fileName()));
}

QString SettingsStore::location() const
{
    return m_settings->fileName();
}

} // namespace phonalyx
