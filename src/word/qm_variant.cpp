/*
 * Implements the handle's safe conversions and both families of late-bound calls. Each raising
 * form resolves its target object first and funnels any engine exception into wp::AutomationError.
 * Each quiet primitive wraps the matching raising form in a catch-all that turns every failure
 * into an empty handle.
 */
#include "word/qm_variant.h"

namespace bb::word {
namespace {

// An empty handle or a plain value is refused here with an error naming the member. The raising
// forms therefore throw on it, and the quiet forms return an empty handle.
wp::ObjectPtr target(const TQmVariant& handle, std::string_view name) {
    if (!handle.isObject())
        throw wp::AutomationError("no object to call " + std::string(name) + " on");
    return handle.value().toObject();
}

// Every failure of the engine reaches callers of the raising forms as an
// automation error, whatever its origin.
template <class F>
auto raising(F&& f) -> decltype(f()) {
    // An AutomationError is rethrown untouched, and any other std::exception is rewrapped with its
    // message. An exception not derived from std::exception passes through as it is.
    try {
        return f();
    } catch (const wp::AutomationError&) {
        throw;
    } catch (const std::exception& e) {
        throw wp::AutomationError(e.what());
    }
}

// Catching everything means a quiet call never propagates an error. The failure is lost, and later
// calls on the empty result fail in the same way, each yielding another empty handle.
template <class F>
TQmVariant quiet(F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return {};
    }
}

} // namespace

// An empty value returns the fallback without trying to convert. Only a conversion failure raised
// as AutomationError is absorbed. The other three conversions follow the same pattern.
std::int32_t TQmVariant::toInt(std::int32_t fallback) const {
    try {
        return value_.isEmpty() ? fallback : value_.toInt();
    } catch (const wp::AutomationError&) {
        return fallback;
    }
}

bool TQmVariant::toBool(bool fallback) const {
    try {
        return value_.isEmpty() ? fallback : value_.toBool();
    } catch (const wp::AutomationError&) {
        return fallback;
    }
}

double TQmVariant::toReal(double fallback) const {
    try {
        return value_.isEmpty() ? fallback : value_.toReal();
    } catch (const wp::AutomationError&) {
        return fallback;
    }
}

std::string TQmVariant::toText(const std::string& fallback) const {
    try {
        return value_.isEmpty() ? fallback : value_.toText();
    } catch (const wp::AutomationError&) {
        return fallback;
    }
}

TQmVariant GetPropRaising(const TQmVariant& handle, std::string_view name, const wp::Args& index) {
    return raising([&] { return TQmVariant(target(handle, name)->get(name, index)); });
}

void SetPropRaising(const TQmVariant& handle, std::string_view name, const wp::Variant& value) {
    raising([&] {
        target(handle, name)->put(name, value);
        return 0;
    });
}

TQmVariant ExecRaising(const TQmVariant& handle, std::string_view name, const wp::Args& args) {
    return raising([&] { return TQmVariant(target(handle, name)->call(name, args)); });
}

TQmVariant GetProp(const TQmVariant& handle, std::string_view name) {
    return quiet([&] { return GetPropRaising(handle, name); });
}

TQmVariant GetPropAt(const TQmVariant& handle, std::string_view name, std::int32_t index) {
    return quiet([&] { return GetPropRaising(handle, name, {index}); });
}

void SetProp(const TQmVariant& handle, std::string_view name, const wp::Variant& value) {
    // quiet must return a TQmVariant, so the lambda yields an empty one that the caller never
    // sees.
    quiet([&] {
        SetPropRaising(handle, name, value);
        return TQmVariant();
    });
}

TQmVariant Exec(const TQmVariant& handle, std::string_view name) {
    return quiet([&] { return ExecRaising(handle, name); });
}

TQmVariant Exec(const TQmVariant& handle, std::string_view name, const wp::Variant& a1) {
    return quiet([&] { return ExecRaising(handle, name, {a1}); });
}

TQmVariant Exec(const TQmVariant& handle, std::string_view name, std::int32_t i1, std::int32_t i2) {
    return quiet([&] { return ExecRaising(handle, name, {i1, i2}); });
}

TQmVariant Exec(const TQmVariant& handle, std::string_view name, const TQmVariant& h1, const std::string& t2,
                const std::string& t3, std::int32_t i4) {
    return quiet([&] { return ExecRaising(handle, name, {h1.value(), t2, t3, i4}); });
}

} // namespace bb::word
