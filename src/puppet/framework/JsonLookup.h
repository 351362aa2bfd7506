#pragma once

namespace puppet {
class Value;
}

namespace puppet::framework {

// The value under `key` of a JSON object without the reader's side effect of adding absent
// keys: absent keys give the shared null value, other kinds than objects the shared error
// value, as the reader's own lookup does.
puppet::Value& lookup(puppet::Value& object, const char* key);

// The characters of a value: a string's text, "" for the null value or an error, the reader's
// text form otherwise. Valid while the document lives.
const char* textOf(puppet::Value& value);

}  // namespace puppet::framework
