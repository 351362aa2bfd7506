#pragma once
// A tiny JSON writer for the driver's one-line answers.

#include <string>
#include <string_view>

namespace stage::driver {

class JsonOut {
  public:
    JsonOut& beginObject();
    JsonOut& endObject();
    JsonOut& beginArray(std::string_view key = {});
    JsonOut& endArray();
    JsonOut& key(std::string_view k);
    JsonOut& value(std::string_view s);
    JsonOut& value(const char* s) { return value(std::string_view(s)); }
    JsonOut& value(double d);
    JsonOut& value(int64_t i);
    JsonOut& value(int i) { return value(static_cast<int64_t>(i)); }
    JsonOut& value(bool b);
    template <class T>
    JsonOut& field(std::string_view k, T v) {
        key(k);
        return value(v);
    }
    JsonOut& beginObject(std::string_view k) {
        key(k);
        return beginObject();
    }
    const std::string& str() const { return out_; }

    static std::string quote(std::string_view s);

  private:
    void separate();
    std::string out_;
    bool needComma_ = false;
};

}  // namespace stage::driver
