#pragma once
// The program's process-wide test seams - the export dialog's worker, the
// template source, the message box sink, the settings file's path, the PNG
// checksum switch - set for one scope. Each seam's setter returns the value
// it replaces; the guard keeps that value and puts it back when it goes, also
// when a failed assertion ends the test early.
//
//   const ScopedSeam<&setTemplateSource> source(mySource);

#include <utility>

namespace pagrin::test {

template <typename Setter>
struct SeamSetter;

template <typename V, typename P>
struct SeamSetter<V (*)(P)> {
    using Value = V;
};

template <typename V, typename P>
struct SeamSetter<V (*)(P) noexcept> {
    using Value = V;
};

template <auto Set>
class ScopedSeam {
public:
    using Value = typename SeamSetter<decltype(Set)>::Value;

    [[nodiscard]] explicit ScopedSeam(Value value) : previous_(Set(std::move(value))) {}
    ~ScopedSeam() { Set(std::move(previous_)); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;

    // Sets the seam again; the guard still puts back the value from before
    // it was made.
    void set(Value value) { Set(std::move(value)); }

private:
    Value previous_;
};

} // namespace pagrin::test
