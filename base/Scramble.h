#pragma once
// The reversible scrambling that keeps the sample-files snapshot out of plain
// sight in the settings store. It shifts every byte of the text's UTF-8 form
// by the matching byte of a repeating key, within the codes 1 to 255.

#include <QByteArray>
#include <QString>
#include <functional>

namespace phonalyx {

inline const QString kSnapshotKey = QStringLiteral("quillfen");

// Called once per byte, so that the window stays responsive.
using LetEventsRun = std::function<void()>;

// v = x + key; above 255, 255 is subtracted (so 255 stays 255, 256 gives 1).
QByteArray scrambleBytes(const QByteArray& bytes, const QByteArray& key,
                         const LetEventsRun& letEventsRun = {});
// v = x - key; below 1, 255 is added. Undoes scrambleBytes for codes 1..255.
QByteArray unscrambleBytes(const QByteArray& bytes, const QByteArray& key,
                           const LetEventsRun& letEventsRun = {});

// The text's UTF-8 bytes scrambled, one character (U+0001..U+00FF) per byte,
// so the result can be stored as a string. No length limit.
QString ScrambleText(const QString& text, const QString& key,
                     const LetEventsRun& letEventsRun = {});
// The inverse: characters above U+00FF (never produced by ScrambleText) stand
// for "?"; the bytes are decoded as UTF-8.
QString UnscrambleText(const QString& text, const QString& key,
                       const LetEventsRun& letEventsRun = {});

} // namespace phonalyx
