// Late binding in place of Word's automation interface: every object answers
// calls by member name, matched without regard to case, with variant
// arguments. A property read (with or without index arguments), a property
// write and a method call are the three kinds of call. An unknown member or
// arguments of the wrong kind raise AutomationError; the quiet primitives of
// the command layer catch it and yield an empty variant.
#pragma once

#include "common/text.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace bb::wp {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// empty, integer (VT_I4), boolean, text (UTF-8 here), real, object.
class Variant {
public:
    using Value = std::variant<std::monostate, std::int32_t, bool, std::string, double, ObjectPtr>;

    Variant() = default;
    Variant(std::int32_t v) : value_(v) {}
    Variant(int64_t v) : value_(static_cast<std::int32_t>(v)) {}
    Variant(bool v) : value_(v) {}
    Variant(std::string v) : value_(std::move(v)) {}
    Variant(const char* v) : value_(std::string(v)) {}
    Variant(double v) : value_(v) {}
    Variant(ObjectPtr v) : value_(v ? Value(std::move(v)) : Value()) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
    bool isInt() const { return std::holds_alternative<std::int32_t>(value_); }
    bool isBool() const { return std::holds_alternative<bool>(value_); }
    bool isText() const { return std::holds_alternative<std::string>(value_); }
    bool isReal() const { return std::holds_alternative<double>(value_); }
    bool isObject() const { return std::holds_alternative<ObjectPtr>(value_); }

    // Conversions as automation coerces: numbers and booleans into each other
    // (true is -1), numeric text into numbers. Anything else raises.
    std::int32_t toInt() const;
    bool toBool() const;
    double toReal() const;
    std::string toText() const;   // numbers in their usual decimal form
    ObjectPtr toObject() const;   // raises unless an object

    const Value& value() const { return value_; }
    std::string kindName() const;

private:
    Value value_;
};

using Args = std::vector<Variant>;

enum class CallKind { Get, Put, Method };

// Base of every automation object.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // Name of the object's class in Word's model ("Range", "Document", ...).
    virtual std::string typeName() const = 0;

    // Resolves `name` without regard to case and calls it. For Put, the new
    // value is the last argument. Raises AutomationError.
    Variant invoke(std::string_view name, CallKind kind, const Args& args);

    Variant get(std::string_view name, const Args& index = {}) { return invoke(name, CallKind::Get, index); }
    void put(std::string_view name, const Variant& value) { invoke(name, CallKind::Put, {value}); }
    Variant call(std::string_view name, const Args& args = {}) { return invoke(name, CallKind::Method, args); }

protected:
    // Looks up the member in the object's table; subclasses override to add
    // members computed on the fly. Return false when the member is unknown.
    virtual bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) = 0;
};

// A table of members for one class, filled once. A property has a getter and
// optionally a setter; a method has a body. Word lets a method without
// arguments be read like a property (and vice versa), so a Get finds a method
// too and a Method call finds a property getter.
template <class T>
class MemberTable {
public:
    using Getter = std::function<Variant(T&, const Args&)>;
    using Setter = std::function<void(T&, const Variant&, const Args&)>;

    MemberTable& property(std::string_view name, Getter get, Setter set = nullptr) {
        auto& m = members_[asciiLower(name)];
        m.get = std::move(get);
        m.set = std::move(set);
        return *this;
    }
    MemberTable& method(std::string_view name, Getter body) {
        members_[asciiLower(name)].method = std::move(body);
        return *this;
    }

    bool dispatch(T& self, const std::string& lowerName, CallKind kind, const Args& args, Variant& result) const {
        auto it = members_.find(lowerName);
        if (it == members_.end()) return false;
        const Member& m = it->second;
        switch (kind) {
        case CallKind::Get:
            if (m.get) { result = m.get(self, args); return true; }
            if (m.method) { result = m.method(self, args); return true; }
            break;
        case CallKind::Method:
            if (m.method) { result = m.method(self, args); return true; }
            if (m.get) { result = m.get(self, args); return true; }
            break;
        case CallKind::Put:
            if (m.set) {
                if (args.empty()) throw AutomationError("no value for property " + lowerName);
                Args index(args.begin(), args.end() - 1);
                m.set(self, args.back(), index);
                result = Variant();
                return true;
            }
            throw AutomationError("property " + lowerName + " is read-only");
        }
        throw AutomationError("member " + lowerName + " cannot be called that way");
    }

private:
    struct Member {
        Getter get;
        Setter set;
        Getter method;
    };
    std::unordered_map<std::string, Member> members_;
};

// Argument helpers: raise AutomationError for a missing argument or one of a
// kind that cannot be coerced.
const Variant& arg(const Args& args, std::size_t i);
std::int32_t argInt(const Args& args, std::size_t i);
std::int32_t argIntOr(const Args& args, std::size_t i, std::int32_t fallback);
bool argBool(const Args& args, std::size_t i);
std::string argText(const Args& args, std::size_t i);
void expectArgs(const Args& args, std::size_t min, std::size_t max, std::string_view member);

} // namespace bb::wp
