/*
 * Orders UTF-8 names with an ICU collator that is configured once, at construction, and kept
 * behind Impl so that the ICU headers stay out of the class's own header. The locale is the
 * caller's or is derived from the environment, and both ways meet in makeCollator. A failure there
 * leaves a null collator, which isValid reports and which less and sortKey check before use.
 */
#include "core/ClipCollator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <cstdlib>

namespace pagrin {

struct ClipCollator::Impl {
    std::unique_ptr<icu::Collator> collator;
};

namespace {

std::unique_ptr<icu::Collator> makeCollator(const std::string& localeId, NumberOrder numbers)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = (localeId.empty() || localeId == "root")
                                   ? icu::Locale::getRoot()
                                   : icu::Locale::createCanonical(localeId.c_str());
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // Falling back to another locale only sets a warning status, which U_FAILURE does not count,
    // so an unknown locale still gets a collator.
    if (U_FAILURE(status) || !collator)
        return nullptr;
    // "Shifted" makes spaces and punctuation ignorable on the first three
    // levels; the quaternary level brings them back for names that are
    // otherwise equal, so "co-op" and "coop" sit together yet stay distinct.
    collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
    collator->setAttribute(UCOL_STRENGTH, UCOL_QUATERNARY, status);
    // Some tailorings (Danish, for one) put upper case first.
    collator->setAttribute(UCOL_CASE_FIRST, UCOL_LOWER_FIRST, status);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numbers == NumberOrder::ByValue ? UCOL_ON : UCOL_OFF,
                           status);
    // ICU calls do nothing once status holds a failure, so this one test covers every attribute
    // set above.
    if (U_FAILURE(status))
        return nullptr;
    return collator;
}

icu::UnicodeString fromUtf8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool isUnset(const char* value)
{
    return value == nullptr || value[0] == '\0';
}

} // namespace

ClipCollator ClipCollator::forUserLocale(NumberOrder numbers)
{
    return ClipCollator(collationLocaleFromEnvironment(), numbers);
}

ClipCollator::ClipCollator(const std::string& localeId, NumberOrder numbers)
    : impl_(std::make_unique<Impl>())
{
    impl_->collator = makeCollator(localeId, numbers);
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it.
ClipCollator::~ClipCollator() = default;
ClipCollator::ClipCollator(ClipCollator&&) noexcept = default;
ClipCollator& ClipCollator::operator=(ClipCollator&&) noexcept = default;

bool ClipCollator::isValid() const
{
    // A moved-from object has no Impl at all, hence the first test.
    return impl_ && impl_->collator;
}

bool ClipCollator::less(std::string_view a, std::string_view b) const
{
    if (!isValid())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = impl_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return U_SUCCESS(status) && result == UCOL_LESS;
}

std::optional<std::string> ClipCollator::sortKey(std::string_view name) const
{
    if (!isValid())
        return std::nullopt;
    const icu::UnicodeString text = fromUtf8(name);
    // A first guess that fits usual names: 10 UTF-16 units give 104 bytes. When the key is longer,
    // getSortKey returns the size it needs, and the second call gets exactly that.
    std::string key(64 + 4 * static_cast<std::size_t>(text.length()), '\0');
    int32_t length = impl_->collator->getSortKey(
        text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = impl_->collator->getSortKey(
            text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    }
    // ICU answers 0 on failure; a real key always holds its terminating byte.
    if (length <= 0 || length > static_cast<int32_t>(key.size()))
        return std::nullopt;
    // The terminating zero byte stays in the key; code that joins keys relies on it to end each
    // one.
    key.resize(static_cast<std::size_t>(length));
    return key;
}

std::string collationLocaleFromEnvironment()
{
    // Read directly rather than through setlocale: the program never changes
    // the process locale, and ICU's own default looks at LC_MESSAGES, not at
    // the collation category.
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, but "C" does not: LC_ALL=C gives "root" even when
        // LANG names a language.
        if (!isUnset(value))
            return collationLocaleFromPosix(value);
    }
    return "root";
}

std::string collationLocaleFromPosix(std::string_view posixName)
{
    // Cuts off codeset and modifier for the test only, so "C.UTF-8" also counts as "C".
    const std::string_view language = posixName.substr(0, posixName.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX")
        return "root";

    // A string_view need not end in a zero byte, which the C call below requires.
    const std::string name(posixName);
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_canonicalize(name.c_str(), canonical, ULOC_FULLNAME_CAPACITY, &status);
    // A result that exactly fills the buffer is only a warning to ICU, so the length is checked as
    // well.
    if (U_FAILURE(status) || length <= 0 || length >= ULOC_FULLNAME_CAPACITY)
        return "root";
    return std::string(canonical, static_cast<std::size_t>(length));
}

} // namespace pagrin
