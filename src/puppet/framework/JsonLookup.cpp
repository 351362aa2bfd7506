/*
 * Reads JSON members and texts without changing the document, falling back to shared values or ""
 * when nothing is there.
 */
#include "puppet/framework/JsonLookup.h"

#include <cstring>

#include "puppet/core/json/Value.h"

namespace puppet::framework {

puppet::Value& lookup(puppet::Value& object, const char* key) {
    if (!object.isMap()) return object[key];  // the reader's own error value
    RtMap<RtString, Value*>* map = object.getMap();
    RtString name(key, int(std::strlen(key)), RtString::BORROW);
    Value** found = map->find(name);
    // A key stored with a null pointer counts as absent too.
    if (!found || !*found) return *Value::NULL_VALUE;
    return **found;
}

const char* textOf(puppet::Value& value) {
    if (value.isNull() || value.isError()) return "";
    return value.c_str();
}

}  // namespace puppet::framework
