/*
 * Implements the coercions of Variant between its six kinds, the entry point through which every
 * automation call reaches an object's dispatch, and the helpers member bodies use to pull typed
 * arguments out of an Args list. Each failed conversion raises AutomationError naming the kind
 * that failed. invoke folds the member name before dispatch and reports the name as written when
 * dispatch declines.
 */
#include "platform/wordproc/automation.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bb::wp {

std::string Variant::kindName() const {
    // Indexed by the alternative index of Value, so this order must follow the order of types in
    // the Value variant.
    static const char* names[] = {"empty", "integer", "boolean", "text", "real", "object"};
    return names[value_.index()];
}

std::int32_t Variant::toInt() const {
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    if (auto* b = std::get_if<bool>(&value_)) return *b ? -1 : 0;
    if (auto* d = std::get_if<double>(&value_)) {
        // Reals round to nearest with halves away from zero (2.5 gives 3, -2.5 gives -3); NaN,
        // infinities and values past the int32 bounds raise instead of wrapping.
        if (!std::isfinite(*d) || *d > 2147483647.0 || *d < -2147483648.0) throw AutomationError("number out of range");
        return static_cast<std::int32_t>(std::lround(*d));
    }
    if (auto* s = std::get_if<std::string>(&value_)) {
        std::int32_t v = 0;
        // Whole-integer text is taken exactly. "12.5" fails that because from_chars stops at the
        // dot, so it goes through strtod and the real path, giving 13. Empty text and text like
        // "12abc" fall through and raise.
        auto [p, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
        if (ec == std::errc() && p == s->data() + s->size()) return v;
        char* end = nullptr;
        double d = std::strtod(s->c_str(), &end);
        if (!s->empty() && end == s->c_str() + s->size()) return Variant(d).toInt();
    }
    throw AutomationError("type mismatch: " + kindName() + " is not a number");
}

bool Variant::toBool() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    if (isInt() || isReal()) return toReal() != 0;
    if (auto* s = std::get_if<std::string>(&value_)) {
        if (*s == "True" || *s == "true") return true;
        if (*s == "False" || *s == "false") return false;
        // Other text must read as a number, so "0" is false, "2" is true, and "yes" raises the
        // number mismatch from toInt.
        return toInt() != 0;
    }
    throw AutomationError("type mismatch: " + kindName() + " is not a boolean");
}

double Variant::toReal() const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* i = std::get_if<std::int32_t>(&value_)) return *i;
    if (auto* b = std::get_if<bool>(&value_)) return *b ? -1 : 0;
    if (auto* s = std::get_if<std::string>(&value_)) {
        char* end = nullptr;
        double d = std::strtod(s->c_str(), &end);
        if (!s->empty() && end == s->c_str() + s->size()) return d;
    }
    throw AutomationError("type mismatch: " + kindName() + " is not a number");
}

std::string Variant::toText() const {
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* i = std::get_if<std::int32_t>(&value_)) return std::to_string(*i);
    if (auto* b = std::get_if<bool>(&value_)) return *b ? "True" : "False";
    if (auto* d = std::get_if<double>(&value_)) {
        char buf[32];
        // Fifteen significant digits print 0.1 as "0.1" and 1e20 as "1e+20".
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return buf;
    }
    if (isEmpty()) return "";
    throw AutomationError("type mismatch: an object is not a text");
}

ObjectPtr Variant::toObject() const {
    if (auto* o = std::get_if<ObjectPtr>(&value_)) return *o;
    throw AutomationError("type mismatch: " + kindName() + " is not an object");
}

Variant Object::invoke(std::string_view name, CallKind kind, const Args& args) {
    std::string lowerName(name);
    // Only ASCII letters are folded; dispatch sees the folded name while the error below reports
    // the name as the caller spelled it.
    for (char& c : lowerName)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    Variant result;
    if (!dispatch(lowerName, kind, args, result))
        throw AutomationError(typeName() + " has no member " + std::string(name));
    return result;
}

const Variant& arg(const Args& args, std::size_t i) {
    if (i >= args.size()) throw AutomationError("argument " + std::to_string(i + 1) + " missing");
    return args[i];
}
std::int32_t argInt(const Args& args, std::size_t i) { return arg(args, i).toInt(); }
std::int32_t argIntOr(const Args& args, std::size_t i, std::int32_t fallback) {
    // An empty variant at the position counts as omitted, so it also yields the fallback.
    return i < args.size() && !args[i].isEmpty() ? args[i].toInt() : fallback;
}
bool argBool(const Args& args, std::size_t i) { return arg(args, i).toBool(); }
std::string argText(const Args& args, std::size_t i) {
    const Variant& v = arg(args, i);
    // Objects are refused here so the message names the argument; an empty variant passes and
    // becomes "".
    if (v.isObject()) throw AutomationError("argument " + std::to_string(i + 1) + " must be a text");
    return v.toText();
}
void expectArgs(const Args& args, std::size_t min, std::size_t max, std::string_view member) {
    // Both bounds are inclusive: min 1, max 2 accepts one or two arguments.
    if (args.size() < min || args.size() > max)
        throw AutomationError("wrong number of arguments for " + std::string(member));
}

} // namespace bb::wp
