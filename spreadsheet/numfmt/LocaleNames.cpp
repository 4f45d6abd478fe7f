#include "LocaleNames.h"

namespace phonalyx::spreadsheet::detail {
namespace {

struct Names {
    int language;
    std::string_view months[12];
    std::string_view shortMonths[12];
    std::string_view days[7];
    std::string_view shortDays[7];
};

// The names Windows uses for these locales, as the spreadsheet application shows them.
constexpr Names kNames[] = {
    {0x09,
     {"January", "February", "March", "April", "May", "June", "July", "August", "September",
      "October", "November", "December"},
     {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
     {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
     {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
    {0x07,
     {"Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September",
      "Oktober", "November", "Dezember"},
     {"Jan", "Feb", "M\u00e4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
     {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
     {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"}},
    {0x0C,
     {"janvier", "f\u00e9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\u00fbt",
      "septembre", "octobre", "novembre", "d\u00e9cembre"},
     {"janv.", "f\u00e9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\u00fbt", "sept.", "oct.",
      "nov.", "d\u00e9c."},
     {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
     {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."}},
    {0x0A,
     {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto", "septiembre",
      "octubre", "noviembre", "diciembre"},
     {"ene.", "feb.", "mar.", "abr.", "may.", "jun.", "jul.", "ago.", "sept.", "oct.", "nov.",
      "dic."},
     {"domingo", "lunes", "martes", "mi\u00e9rcoles", "jueves", "viernes", "s\u00e1bado"},
     {"dom.", "lun.", "mar.", "mi\u00e9.", "jue.", "vie.", "s\u00e1b."}},
    {0x10,
     {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio", "agosto", "settembre",
      "ottobre", "novembre", "dicembre"},
     {"gen", "feb", "mar", "apr", "mag", "giu", "lug", "ago", "set", "ott", "nov", "dic"},
     {"domenica", "luned\u00ec", "marted\u00ec", "mercoled\u00ec", "gioved\u00ec", "venerd\u00ec",
      "sabato"},
     {"dom", "lun", "mar", "mer", "gio", "ven", "sab"}},
    {0x16,
     {"janeiro", "fevereiro", "mar\u00e7o", "abril", "maio", "junho", "julho", "agosto", "setembro",
      "outubro", "novembro", "dezembro"},
     {"jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"},
     {"domingo", "segunda-feira", "ter\u00e7a-feira", "quarta-feira", "quinta-feira", "sexta-feira",
      "s\u00e1bado"},
     {"dom", "seg", "ter", "qua", "qui", "sex", "s\u00e1b"}},
    {0x13,
     {"januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september",
      "oktober", "november", "december"},
     {"jan", "feb", "mrt", "apr", "mei", "jun", "jul", "aug", "sep", "okt", "nov", "dec"},
     {"zondag", "maandag", "dinsdag", "woensdag", "donderdag", "vrijdag", "zaterdag"},
     {"zo", "ma", "di", "wo", "do", "vr", "za"}},
};

const Names& namesOf(int language) noexcept
{
    for (const Names& names : kNames) {
        if (names.language == language)
            return names;
    }
    return kNames[0];
}

} // namespace

std::string_view monthName(int language, int month, bool abbreviated) noexcept
{
    const Names& names = namesOf(language);
    const int index = (month - 1) % 12;
    return abbreviated ? names.shortMonths[index] : names.months[index];
}

std::string_view dayName(int language, int weekday, bool abbreviated) noexcept
{
    const Names& names = namesOf(language);
    return abbreviated ? names.shortDays[weekday % 7] : names.days[weekday % 7];
}

int languageOfTag(std::string_view tag) noexcept
{
    struct Code {
        std::string_view prefix;
        int language;
    };
    static constexpr Code kCodes[] = {{"en", 0x09}, {"de", 0x07}, {"fr", 0x0C}, {"es", 0x0A},
                                      {"it", 0x10}, {"pt", 0x16}, {"nl", 0x13}};
    const std::string_view primary = tag.substr(0, tag.find('-'));
    for (const Code& code : kCodes) {
        if (primary.size() == 2 && (primary[0] | 0x20) == code.prefix[0] &&
            (primary[1] | 0x20) == code.prefix[1])
            return code.language;
    }
    return kEnglish;
}

int languageOfLocale(unsigned lcid) noexcept
{
    const int language = static_cast<int>(lcid & 0x3FF);
    for (const Names& names : kNames) {
        if (names.language == language)
            return language;
    }
    return kEnglish;
}

} // namespace phonalyx::spreadsheet::detail
