#pragma once

#include "puppet/core/memory/RtObject.h"
#include "puppet/core/type/RtMap.h"
#include "puppet/core/type/RtString.h"
#include "puppet/core/type/RtVector.h"

namespace puppet {

class MemoryParam;
class Error;
class NullValue;

// A node of a parsed JSON document. Lookups never fail: a wrong kind or a missing index gives
// the shared error value, a missing key the shared null value, a conversion its default.
class Value : public RtObject {
  public:
    explicit Value(MemoryParam* mem) : memory(mem) {}
    ~Value() override = default;

    virtual RtString toString(const RtString& defaultValue = RtString(),
                              const RtString& indent = RtString());
    // The characters of toString, valid while the value exists.
    virtual const char* c_str(const RtString& defaultValue = RtString(),
                              const RtString& indent = RtString());
    virtual int toInt(int defaultValue = 0) { return defaultValue; }
    virtual double toDouble(double defaultValue = 0) { return defaultValue; }
    virtual bool toBoolean(bool defaultValue = false) { return defaultValue; }
    virtual int size() { return 0; }
    virtual RtVector<Value*>* getVector(RtVector<Value*>* defaultValue = nullptr) {
        return defaultValue;
    }
    virtual RtMap<RtString, Value*>* getMap(RtMap<RtString, Value*>* defaultValue = nullptr) {
        return defaultValue;
    }
    virtual Value& operator[](int index);
    virtual Value& operator[](const RtString& key);
    virtual RtVector<RtString>& getKeys();
    virtual bool isError() { return false; }
    virtual bool isNull() { return false; }
    virtual bool isBool() { return false; }
    virtual bool isDouble() { return false; }
    virtual bool isString() { return false; }
    virtual bool isArray() { return false; }
    virtual bool isMap() { return false; }
    virtual bool equals(const RtString&) { return false; }
    virtual bool equals(const char*) { return false; }
    virtual bool equals(int) { return false; }
    virtual bool equals(double) { return false; }
    virtual bool equals(bool) { return false; }
    virtual bool isStatic() { return false; }
    virtual Value* setError_notForClientCall(const char*) { return this; }

    Value& operator[](const char* key) { return (*this)[RtString(key)]; }

    static Error* ERROR_VALUE;
    static NullValue* NULL_VALUE;
    static RtVector<RtString>* dummyKeys2;

    static void staticInit_notForClientCall();
    static void staticRelease_notForClientCall();

  protected:
    MemoryParam* memory;
};

class Double : public Value {
  public:
    Double(MemoryParam* mem, double v) : Value(mem), value(v) {}
    bool isDouble() override { return true; }
    // Truncates; values outside the int range clamp to its ends and NaN reads as 0.
    int toInt(int) override;
    double toDouble(double) override { return value; }
    bool equals(double v) override { return value == v; }
    RtString toString(const RtString&, const RtString&) override;

  private:
    double value;
};

class String : public Value {
  public:
    String(MemoryParam* mem, RtString&& text) : Value(mem), value(std::move(text)) {}
    bool isString() override { return true; }
    bool equals(const RtString& s) override { return value == s; }
    bool equals(const char* s) override;
    RtString toString(const RtString&, const RtString&) override { return value; }
    const char* c_str(const RtString&, const RtString&) override { return value.c_str(); }
    const RtString& getString() const { return value; }

  protected:
    RtString value;
};

class Error : public String {
  public:
    Error(MemoryParam* mem, const char* message, bool isStaticValue)
        : String(mem, borrowed(message)), staticFlag(isStaticValue) {}
    bool isError() override { return true; }
    bool isStatic() override { return staticFlag; }
    // Replaces the message (a constant text) and returns the value.
    Value* setError_notForClientCall(const char* message) override {
        value = borrowed(message);
        return this;
    }

  private:
    static RtString borrowed(const char* message);
    bool staticFlag;
};

class Boolean : public Value {
  public:
    Boolean(MemoryParam* mem, bool v) : Value(mem), value(v) {}
    bool isBool() override { return true; }
    bool toBoolean(bool) override { return value; }
    bool equals(bool v) override { return value == v; }
    bool isStatic() override { return true; }
    RtString toString(const RtString&, const RtString&) override;
    const char* c_str(const RtString&, const RtString&) override {
        return value ? "true" : "false";
    }

    static Boolean* TRUE_VALUE;
    static Boolean* FALSE_VALUE;

  private:
    bool value;
};

class NullValue : public Value {
  public:
    explicit NullValue(MemoryParam* mem) : Value(mem) {}
    bool isNull() override { return true; }
    bool isStatic() override { return true; }
    RtString toString(const RtString&, const RtString&) override;
    const char* c_str(const RtString&, const RtString&) override { return "NullValue"; }
};

class Array : public Value {
  public:
    explicit Array(MemoryParam* mem) : Value(mem), items(memory) {}
    bool isArray() override { return true; }
    int size() override { return items.size(); }
    RtVector<Value*>* getVector(RtVector<Value*>*) override { return &items; }
    Value& operator[](int index) override;
    Value& operator[](const RtString& key) override;
    RtString toString(const RtString&, const RtString& indent) override;
    void add(Value* v) { items.push_back(v); }
    // Appends n elements at once.
    void addAll(Value* const* values, int n) { items.append(values, n); }

  private:
    RtVector<Value*> items;
};

class Map : public Value {
  public:
    explicit Map(MemoryParam* mem) : Value(mem), entries(memory) {}
    bool isMap() override { return true; }
    int size() override { return entries.size(); }
    RtMap<RtString, Value*>* getMap(RtMap<RtString, Value*>*) override { return &entries; }
    // The value of `key`; an absent key is added with the null value.
    Value& operator[](const RtString& key) override;
    Value& operator[](int index) override;
    RtVector<RtString>& getKeys() override;
    RtString toString(const RtString&, const RtString& indent) override;
    // Stores under `key`: a repeated key replaces the earlier value in the earlier position.
    void put(RtString&& key, Value* v);
    // Appends a key known to be new.
    void putNew(RtString&& key, Value* v) { entries.appendNew(std::move(key), v); }
    // Appends a key known to be new whose bytes outlive the map (the document's own text).
    void putNewBorrowed(const char* key, int length, Value* v) {
        entries.appendNewKey(v, key, length, RtString::BORROW, memory);
    }
    void reserve(int n) { entries.prepare_capacity(n); }

  private:
    RtMap<RtString, Value*> entries;
    RtVector<RtString>* keys = nullptr;
};

}  // namespace puppet
