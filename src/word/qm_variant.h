// The automation handle of the command layer: a variant holding nothing, a
// plain value or an automation object, with quiet primitives (they never
// raise: a failure, or an empty handle, yields an empty handle) and raising
// forms of the same three kinds of call.
#pragma once

#include "platform/wordproc/automation.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bb::word {

class TQmVariant {
public:
    TQmVariant() = default;
    TQmVariant(wp::Variant v) : value_(std::move(v)) {}
    TQmVariant(wp::ObjectPtr o) : value_(std::move(o)) {}

    bool isEmpty() const { return value_.isEmpty(); }
    bool isObject() const { return value_.isObject(); }
    const wp::Variant& value() const { return value_; }

    // Conversions that never raise: the fallback when the value does not convert.
    std::int32_t toInt(std::int32_t fallback = 0) const;
    bool toBool(bool fallback = false) const;
    double toReal(double fallback = 0) const;
    std::string toText(const std::string& fallback = {}) const;

private:
    wp::Variant value_;
};

using TQmVariantList = std::vector<TQmVariant>;

// Quiet primitives.
TQmVariant GetProp(const TQmVariant& handle, std::string_view name);
TQmVariant GetPropAt(const TQmVariant& handle, std::string_view name, std::int32_t index);
void SetProp(const TQmVariant& handle, std::string_view name, const wp::Variant& value);
TQmVariant Exec(const TQmVariant& handle, std::string_view name);
TQmVariant Exec(const TQmVariant& handle, std::string_view name, const wp::Variant& a1);
TQmVariant Exec(const TQmVariant& handle, std::string_view name, std::int32_t i1, std::int32_t i2);
TQmVariant Exec(const TQmVariant& handle, std::string_view name, const TQmVariant& h1, const std::string& t2,
                const std::string& t3, std::int32_t i4);

// Raising forms: an automation failure (an unknown member, wrong arguments,
// an empty handle, an error of the engine) reaches the caller as
// wp::AutomationError.
TQmVariant GetPropRaising(const TQmVariant& handle, std::string_view name, const wp::Args& index = {});
void SetPropRaising(const TQmVariant& handle, std::string_view name, const wp::Variant& value);
TQmVariant ExecRaising(const TQmVariant& handle, std::string_view name, const wp::Args& args = {});

} // namespace bb::word
