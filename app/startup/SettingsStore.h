#pragma once
// The per-user settings store: organisation "Vantorel", section "Phonalyx",
// one string value per key. A key holding the empty string is present and
// reads as the empty string; the default of a read applies only to an absent
// key. Every write reaches the store at once.

#include <QString>
#include <memory>

class QSettings;

namespace phonalyx {

namespace SettingsKey {
inline const QString Type = QStringLiteral("Type");
inline const QString Text1 = QStringLiteral("Text1");
inline const QString Snapshot = QStringLiteral("Snapshot");
inline const QString Extension = QStringLiteral("Extension");
inline const QString LastFolder = QStringLiteral("LastFolder");
} // namespace SettingsKey

inline const QString kSettingsOrganisation = QStringLiteral("Vantorel");

class SettingsStore {
public:
    // The current user's own store, where the platform keeps settings.
    SettingsStore();
    // A store kept in the INI file `iniFile`; tests use one in a temporary folder.
    explicit SettingsStore(const QString& iniFile);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool contains(const QString& key) const;
    // The stored text, or `defaultValue` when the key is absent.
    QString read(const QString& key, const QString& defaultValue) const;
    // Throws Failure naming the store when the value cannot be written.
    void write(const QString& key, const QString& value);

    // Where the values are kept (a file on Linux), for messages.
    QString location() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace phonalyx
