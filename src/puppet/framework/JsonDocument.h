#pragma once

namespace puppet {
class Json;
class Value;
}  // namespace puppet

namespace puppet::framework {

// A parsed settings-like file for the length of one load. ok() is false when the bytes hold no
// JSON value or malformed JSON (the reader has then logged the parse error and its line), so
// the readers can refuse the file as a whole instead of building an empty object from it.
class JsonDocument {
  public:
    JsonDocument(const void* bytes, int size);
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    bool ok() const;
    puppet::Value& root();

  private:
    puppet::Json* json = nullptr;
};

}  // namespace puppet::framework
