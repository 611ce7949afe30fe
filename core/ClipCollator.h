#pragma once
// The linguistic order of clip names: ICU's collator for a locale, set up so
// that digits compare one by one (a10 before a9) - or, in number order, runs of
// digits by their value (a9 before a10) - letters come first and case
// counts only between otherwise equal names (lower case first), punctuation
// such as hyphens and apostrophes counts only between otherwise equal names,
// and Hangul follows the Korean order.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pagrin {

// How runs of digits compare.
enum class NumberOrder {
    DigitByDigit,  // page10 before page2: digits compare as characters (the default)
    ByValue,       // page2 before page10 (ICU's numeric collation)
};

class ClipCollator {
public:
    // The collation of the user's locale (see collationLocaleFromEnvironment).
    static ClipCollator forUserLocale(NumberOrder numbers = NumberOrder::DigitByDigit);

    // The collation of an ICU locale id such as "ko", "ko_KR" or "de";
    // "" or "root" gives the root collation. Unknown locales fall back to
    // ICU's nearest (at worst the root).
    explicit ClipCollator(const std::string& localeId, NumberOrder numbers = NumberOrder::DigitByDigit);

    ~ClipCollator();
    ClipCollator(ClipCollator&&) noexcept;
    ClipCollator& operator=(ClipCollator&&) noexcept;

    // False when ICU could not make a collator; every comparison then fails.
    bool isValid() const;

    // True when `a` sorts before `b`; false when not, or when the comparison
    // fails. Texts are UTF-8 (ill-formed bytes compare as U+FFFD).
    bool less(std::string_view a, std::string_view b) const;

    // A byte string whose plain (unsigned) order is the order of the names;
    // none when it cannot be made.
    std::optional<std::string> sortKey(std::string_view name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The ICU locale id for the collation of the environment: the first non-empty
// of LC_ALL, LC_COLLATE and LANG (the order in which POSIX picks the
// collation locale), made an ICU id by collationLocaleFromPosix.
std::string collationLocaleFromEnvironment();

// "ko_KR.UTF-8" -> "ko_KR". The C and POSIX locales (and nothing at all) give
// "root": ICU would map them to en_US_POSIX, which orders ASCII by code point
// (A9 before a10) and so lacks the order the list promises.
std::string collationLocaleFromPosix(std::string_view posixName);

} // namespace pagrin
