// What a library function gives back when it can fail for a reason that is not
// the scenario's own (the scenario's faults are diagnostics in the model): a value,
// or the fault that kept it from being made. The caller asks ok(), then reads
// value() or fault(); nothing is thrown across a library's edge for these.
//
// result<void, F> (also named status<F>) carries no value: ok, or the fault.
// Reading the side that is not there is a fault of the caller's code, and throws
// (std::bad_variant_access, std::bad_optional_access), as the standard's types do.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace binario {

template <class T, class Fault>
class result {
    static_assert(!std::is_same_v<T, Fault>,
                  "a value and a fault of one type cannot be told apart");

  public:
    result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    result(Fault fault) : v_(std::in_place_index<1>, std::move(fault)) {}

    bool ok() const { return v_.index() == 0; }
    const T& value() const& { return std::get<0>(v_); }
    T& value() & { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const Fault& fault() const { return std::get<1>(v_); }

  private:
    std::variant<T, Fault> v_;
};

template <class Fault>
class result<void, Fault> {
  public:
    result() = default;  // ok
    result(Fault fault) : fault_(std::move(fault)) {}

    bool ok() const { return !fault_.has_value(); }
    const Fault& fault() const { return fault_.value(); }

  private:
    std::optional<Fault> fault_;
};

template <class Fault>
using status = result<void, Fault>;

}  // namespace binario
