#pragma once
// Fixed facts about the product.

#include <QString>

namespace phonalyx {

inline const QString kProductName = QStringLiteral("Phonalyx");
inline const QString kSupportEmail = QStringLiteral("support@phonalyx.example.com");
inline const QString kHomePage = QStringLiteral("https://www.phonalyx.example.com/");

} // namespace phonalyx
