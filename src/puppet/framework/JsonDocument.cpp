/*
 * Ties a parsed JSON tree to a scope: the constructor parses, the destructor frees.
 */
#include "puppet/framework/JsonDocument.h"

#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"

namespace puppet::framework {

JsonDocument::JsonDocument(const void* bytes, int size) {
    if (bytes && size >= 0) json = Json::parseFromBytes(static_cast<const char*>(bytes), size, 0);
}

JsonDocument::~JsonDocument() {
    delete json;
}

bool JsonDocument::ok() const {
    return json && !json->getErrorMessage();
}

puppet::Value& JsonDocument::root() {
    // Without a document this is the shared null value, so references from root() die with the
    // document otherwise.
    return json ? json->getRoot() : *Value::NULL_VALUE;
}

}  // namespace puppet::framework
