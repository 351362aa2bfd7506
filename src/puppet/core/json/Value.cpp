/*
 * Implements the lookups and text conversions of JSON values so that a chain of calls can go on
 * after a miss. A wrong kind of index, or one out of range, leads to one shared error value whose
 * message is overwritten each time; an absent map key leads to the shared null value. The static
 * init must run before such lookups, since they dereference the shared pointers. Containers build
 * their text recursively, one tab deeper per level.
 */
#include "puppet/core/json/Value.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtString.h"

namespace puppet {

Error* Value::ERROR_VALUE = nullptr;
NullValue* Value::NULL_VALUE = nullptr;
RtVector<RtString>* Value::dummyKeys2 = nullptr;
Boolean* Boolean::TRUE_VALUE = nullptr;
Boolean* Boolean::FALSE_VALUE = nullptr;

void Value::staticInit_notForClientCall() {
    MemoryParam* mem = UtMemory::staticMemoryParam;
    Boolean::TRUE_VALUE = new (mem) Boolean(mem, true);
    Boolean::FALSE_VALUE = new (mem) Boolean(mem, false);
    ERROR_VALUE = new (mem) Error(mem, "ERROR", true);
    NULL_VALUE = new (mem) NullValue(mem);
    dummyKeys2 = new (mem) RtVector<RtString>(mem);
}

// Resetting the pointers makes a second release do nothing, since deleting null has no effect.
void Value::staticRelease_notForClientCall() {
    delete Boolean::TRUE_VALUE;
    delete Boolean::FALSE_VALUE;
    delete ERROR_VALUE;
    delete NULL_VALUE;
    delete dummyKeys2;
    Boolean::TRUE_VALUE = Boolean::FALSE_VALUE = nullptr;
    ERROR_VALUE = nullptr;
    NULL_VALUE = nullptr;
    dummyKeys2 = nullptr;
}

RtString Value::toString(const RtString& defaultValue, const RtString&) {
    return defaultValue;
}

const char* Value::c_str(const RtString& defaultValue, const RtString& indent) {
    // The text lives in the value's own memory until the value (its document) goes; each call
    // makes a new one, since an earlier pointer must stay valid.
    RtString text = toString(defaultValue, indent);
    return (new (memory) RtString(text, memory))->c_str();
}

Value& Value::operator[](int) {
    return *ERROR_VALUE->setError_notForClientCall("Error:type mismatch");
}

Value& Value::operator[](const RtString&) {
    return *ERROR_VALUE->setError_notForClientCall("Error:type mismatch");
}

// Kinds without keys share this one list, so a caller that added to it would give keys to all of
// them.
RtVector<RtString>& Value::getKeys() {
    return *dummyKeys2;
}

int Double::toInt(int) {
    if (std::isnan(value)) return 0;
    // The range checks come before the cast because converting an out-of-range double to int is
    // undefined. 3e9 gives INT_MAX, while -3.7 passes the checks and becomes -3.
    if (value >= 2147483647.0) return INT_MAX;
    if (value <= -2147483648.0) return INT_MIN;
    return static_cast<int>(value);
}

RtString Double::toString(const RtString&, const RtString&) {
    return UtString::toString("%f", value);
}

bool String::equals(const char* s) {
    return s && value.equals(s, static_cast<int>(std::strlen(s)));
}

// The bytes are borrowed, so the message must stay alive as long as the error can be read; string
// literals do.
RtString Error::borrowed(const char* message) {
    if (!message) message = "";
    return RtString(message, static_cast<int>(std::strlen(message)), RtString::BORROW);
}

RtString Boolean::toString(const RtString&, const RtString&) {
    return RtString(value ? "true" : "false", value ? 4 : 5, RtString::BORROW);
}

RtString NullValue::toString(const RtString&, const RtString&) {
    return RtString("NullValue", 9, RtString::BORROW);
}

Value& Array::operator[](int index) {
    if (index < 0 || index >= items.size()) {
        return *ERROR_VALUE->setError_notForClientCall("Error:index out of bounds");
    }
    Value* v = items[index];
    return v ? *v : *NULL_VALUE;
}

// Both index forms are overridden because declaring one operator[] in a class hides the inherited
// ones.
Value& Array::operator[](const RtString&) {
    return *ERROR_VALUE->setError_notForClientCall("Error:type mismatch");
}

// With an empty indent, an array holding true gives "[\n\ttrue\n]\n".
RtString Array::toString(const RtString&, const RtString& indent) {
    RtString inner = UtString::toString("%s\t", indent.c_str());
    RtString out = UtString::toString("%s[\n", indent.c_str());
    for (Value* v : items) {
        Value* item = v ? v : NULL_VALUE;
        out = UtString::toString("%s%s\t%s\n", out.c_str(), indent.c_str(),
                                 item->toString(RtString(), inner).c_str());
    }
    return UtString::toString("%s%s]\n", out.c_str(), indent.c_str());
}

Value& Map::operator[](const RtString& key) {
    if (Value** found = entries.find(key)) return **found;
    // A miss grows the map: size() rises by one, and the next lookup of this key finds the stored
    // null value.
    entries.appendNew(RtString(key, memory), NULL_VALUE);
    return *NULL_VALUE;
}

Value& Map::operator[](int) {
    return *ERROR_VALUE->setError_notForClientCall("Error:type mismatch");
}

RtVector<RtString>& Map::getKeys() {
    // Built on first use; rebuilt when lookups have added keys since.
    if (!keys) keys = new (memory) RtVector<RtString>(memory, entries.size());
    // Comparing sizes is enough after lookups and put, as replacing a value changes no key. With
    // two keys listed, a missed lookup makes three entries, so the next call refills the same
    // vector.
    if (keys->size() != entries.size()) {
        keys->clear();
        for (auto& pair : entries) keys->push_back(RtString(pair.first, memory));
    }
    return *keys;
}

RtString Map::toString(const RtString&, const RtString& indent) {
    RtString inner = UtString::toString("%s\t", indent.c_str());
    RtString out = UtString::toString("%s{\n", indent.c_str());
    for (auto& pair : entries) {
        Value* item = pair.second ? pair.second : NULL_VALUE;
        out = UtString::toString("%s%s\t%s : %s\n", out.c_str(), indent.c_str(), pair.first.c_str(),
                                 item->toString(RtString(), inner).c_str());
    }
    return UtString::toString("%s%s}\n", out.c_str(), indent.c_str());
}

void Map::put(RtString&& key, Value* v) {
    if (Value** found = entries.find(key)) {
        *found = v;
        // The key has not been moved from here; only a new key is taken over.
        return;
    }
    entries.appendNew(std::move(key), v);
}

}  // namespace puppet
