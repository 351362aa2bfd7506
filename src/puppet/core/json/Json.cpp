#include "puppet/core/json/Json.h"

#include <bit>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "puppet/core/json/Value.h"
#include "puppet/core/memory/MemoryHolderFixed.h"
#include "puppet/core/memory/MemoryParam.h"
#include "puppet/core/memory/UtMemory.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtFile.h"
#include "puppet/core/util/UtString.h"

namespace puppet {

namespace {

// Pages start small (model settings are a few hundred bytes) and are sized from the input for
// larger documents, whose tree takes several times the text.
constexpr int kPageSize = 2048;
constexpr int kLargePageSize = 64 * 1024;

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

template <typename T, typename... Args>
T* Json::make(Args&&... args) {
    void* block = holder->fastMallocUnlinked(sizeof(T));
    if (!block) throw std::bad_alloc();
    return ::new (block) T(memory, std::forward<Args>(args)...);
}

Json::Json()
    : holder(new MemoryHolderFixed("Json-A", RtAllocator::MAIN, kPageSize)),
      memory(new MemoryParam(holder)) {}

Json::Json(const char* data, int size, int parseFlags)
    : holder(new MemoryHolderFixed("Json-B", RtAllocator::MAIN, kPageSize)),
      memory(new MemoryParam(holder)) {
    parseBytes(data, size, parseFlags);
}

Json::~Json() {
    release();
    delete memory;
    delete holder;
}

Json* Json::parseFromBytes(const char* data, int size, int parseFlags) {
    Json* json = new Json(data, size, parseFlags);
    if (json->root && json->root->isError()) {
        delete json;
        return nullptr;
    }
    return json;
}

Json* Json::parseFromFile(const char* path, int parseFlags) {
    Json* json = new Json();
    json->parseFile(path, parseFlags);
    if (json->root && json->root->isError()) {
        delete json;
        return nullptr;
    }
    return json;
}

bool Json::parseBytes(const char* data, int size, int parseFlags) {
    release();
    flags = parseFlags;
    return parse_exe(data, size);
}

bool Json::parseFile(const char* path, int parseFlags) {
    int size = 0;
    char* buffer = UtFile::loadFile(path, &size);
    if (!buffer) {
        release();
        flags = parseFlags;
        error = "file not found error";
        root = new (memory) Error(memory, error, false);
        return false;
    }
    bool ok = parseBytes(buffer, size, parseFlags);
    UtFile::releaseLoadBuffer(buffer);
    return ok;
}

Value& Json::getRoot() {
    return root ? *root : *Value::NULL_VALUE;
}

void Json::release() {
    // Every value of the document lives in the arena, so dropping the pages destroys the tree;
    // the shared values are never in it.
    root = nullptr;
    holder->clear();
    error = nullptr;
    lineCount = 0;
}

void Json::setError(const char* message) {
    if (!error) error = message;
}

bool Json::parse_exe(const char* data, int size) {
    if (!data || size < 0) size = 0;
    const char* p = data ? data : "";
    end = p + size;
    lineCount = 0;
    error = nullptr;
    if (size >= kLargePageSize / 8) {
        // The tree of a large document takes a few times its text: one block for that, and
        // pages of the larger size for whatever goes beyond it. Pages not touched cost nothing.
        holder->setPageSize(kLargePageSize);
        holder->reserve(static_cast<size_t>(size) * 4);
    } else {
        holder->setPageSize(kPageSize);
    }
    RtVector<Value*> values(UtMemory::tmpMemoryParam);
    RtVector<PendingPair> pairs(UtMemory::tmpMemoryParam);
    RtVector<InternedKey> interned(UtMemory::tmpMemoryParam);
    valueStack = &values;
    pairStack = &pairs;
    keyTable = &interned;
    internedCount = 0;
    Value* value = parseValue(p, 0);
    valueStack = nullptr;
    pairStack = nullptr;
    keyTable = nullptr;
    if (error) {
        RtString text = UtString::toString("Json parse error : @line %d\n", lineCount + 1);
        UtDebug::println("%s", text.c_str());
        root = new (memory) String(memory, RtString(text, memory));
        return false;
    }
    if (!value) {
        root = new (memory) Error(memory, "", false);
        return false;
    }
    root = value;
    return true;
}

Value* Json::parseValue(const char*& p, int depth) {
    if (error) return nullptr;
    for (; p < end; ++p) {
        char c = *p;
        switch (c) {
            case '"':
                return parseString(p);
            case '-':
            case '.':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                return parseNumber(p);
            case '[':
                return parseArray(p, depth);
            case '{':
                return parseObject(p, depth);
            case ']':
                return nullptr;  // no value; the caller sees the bracket
            case 't':
                if (end - p < 4) {
                    setError("parse true");
                    return nullptr;
                }
                p += 4;
                return Boolean::TRUE_VALUE;
            case 'f':
                if (end - p < 5) {
                    setError("parse false");
                    return nullptr;
                }
                p += 5;
                return Boolean::FALSE_VALUE;
            case 'n':
                if (end - p < 4) {
                    setError("parse null");
                    return nullptr;
                }
                p += 4;
                return Value::NULL_VALUE;  // null values carry nothing of their own
            case ',':
                setError("illegal ',' position");
                return nullptr;
            case '\n':
                ++lineCount;
                break;
            default:
                break;
        }
    }
    // Blank text is no value at all (parseFromBytes gives null); inside a container a value was
    // still due.
    if (depth > 0) setError("illegal end of value");
    return nullptr;
}

Value* Json::parseNumber(const char*& p) {
    // Fast path for plain decimals: [-]digits[.digits][e[+-]digits], which strtod reads exactly
    // as far as this scan goes. Up to 19 significant digits and a power of ten within 1e±22 the
    // result of one multiplication or division of two exact doubles is correctly rounded.
    const char* q = p;
    if (*q == '-') ++q;
    uint64_t mantissa = 0;
    const char* intStart = q;
    for (; q < end && isDigit(*q); ++q) mantissa = mantissa * 10 + uint64_t(*q - '0');
    const char* intEnd = q;
    const char* fracStart = q;
    const char* fracEnd = q;
    if (q < end && *q == '.') {
        fracStart = ++q;
        for (; q < end && isDigit(*q); ++q) mantissa = mantissa * 10 + uint64_t(*q - '0');
        fracEnd = q;
    }
    // Digits from the first non-zero one, counted from the positions once the digits are read.
    int significant = 0;
    const char* lead = intStart;
    while (lead < intEnd && *lead == '0') ++lead;
    if (lead < intEnd) {
        significant = static_cast<int>((intEnd - lead) + (fracEnd - fracStart));
    } else {
        lead = fracStart;
        while (lead < fracEnd && *lead == '0') ++lead;
        significant = static_cast<int>(fracEnd - lead);
    }
    if (intEnd == intStart && fracEnd == fracStart) return parseNumberText(p);
    if (intEnd - intStart == 1 && *intStart == '0' && fracStart == intEnd && q < end &&
        (*q == 'x' || *q == 'X')) {
        return parseNumberText(p);  // hexadecimal
    }
    int exponent = 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        bool negativeExponent = false;
        if (r < end && (*r == '+' || *r == '-')) negativeExponent = *r++ == '-';
        if (r < end && isDigit(*r)) {
            while (r < end && isDigit(*r)) {
                if (exponent < 100000) exponent = exponent * 10 + (*r - '0');
                ++r;
            }
            if (negativeExponent) exponent = -exponent;
            q = r;
        }
    }
    int exp10 = exponent - static_cast<int>(fracEnd - fracStart);
    double value;
    if (significant <= 19 &&
        (mantissa == 0 || (mantissa <= (uint64_t(1) << 53) && exp10 >= -22 && exp10 <= 22))) {
        value = static_cast<double>(mantissa);
        if (mantissa != 0) value = exp10 >= 0 ? value * kPow10[exp10] : value / kPow10[-exp10];
        if (*p == '-') value = -value;
    } else {
        auto result = std::from_chars(p, q, value);
        if (result.ec != std::errc() || result.ptr != q) return parseNumberText(p);
    }
    p = q;
    return make<Double>(value);
}

Value* Json::parseNumberText(const char*& p) {
    // The text a number may span: plain decimal forms are converted directly, anything else
    // (hexadecimal, inf, nan, out-of-range values) through strtod on a bounded copy, so that the
    // same texts are accepted and nothing past the buffer is read.
    const char* q = p;
    bool plain = true;
    while (q < end && isNumberChar(*q)) {
        char c = *q;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '(' || c == ')' || c == '_') {
            if (c != 'e' && c != 'E') plain = false;
        }
        ++q;
    }
    double value = 0;
    const char* stop = p;
    if (plain) {
        auto [ptr, ec] = std::from_chars(p, q, value);
        if (ec == std::errc()) {
            stop = ptr;
        } else if (ec == std::errc::result_out_of_range) {
            plain = false;
        } else {
            stop = p;  // nothing converted
        }
    }
    if (!plain) {
        size_t length = static_cast<size_t>(q - p);
        char small[128];
        char* text = length < sizeof(small)
                         ? small
                         : static_cast<char*>(UtMemory::malloc_exe(nullptr, length + 1));
        if (text) {
            std::memcpy(text, p, length);
            text[length] = 0;
            char* parsedEnd = text;
            value = std::strtod(text, &parsedEnd);
            stop = p + (parsedEnd - text);
            if (text != small) UtMemory::free_exe(text);
        }
    }
    p = stop;
    return make<Double>(value);
}

namespace {

// The first '"' or '\\' at or after q, or `end`: eight bytes at a time where it can.
const char* findQuoteOrEscape(const char* q, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ull;
        constexpr uint64_t highs = 0x8080808080808080ull;
        while (end - q >= 8) {
            uint64_t w;
            std::memcpy(&w, q, 8);
            uint64_t quote = w ^ (ones * '"');
            uint64_t slash = w ^ (ones * '\\');
            uint64_t hit = (((quote - ones) & ~quote) | ((slash - ones) & ~slash)) & highs;
            if (hit) return q + (std::countr_zero(hit) >> 3);
            q += 8;
        }
    }
    while (q < end && *q != '"' && *q != '\\') ++q;
    return q;
}

}  // namespace

bool Json::scanString(const char*& p, const char** close, bool* escaped) {
    // Find the closing quote, noting whether any escape needs decoding.
    const char* q = findQuoteOrEscape(p, end);
    *escaped = false;
    for (;;) {
        if (q >= end) {
            setError("parse string/illegal end");
            return false;
        }
        if (*q == '"') break;
        *escaped = true;
        if (q + 1 >= end) {
            setError("parse string/escape error");
            return false;
        }
        if (q[1] == 'u') {
            setError("parse string/unicode escape not supported");
            return false;
        }
        q = findQuoteOrEscape(q + 2, end);
    }
    *close = q;
    return true;
}

namespace {

// Copies the string body [start, close) to `out`, decoding escapes; the decoded length.
int decodeString(const char* start, const char* close, bool escaped, char* out) {
    if (!escaped) {
        std::memcpy(out, start, static_cast<size_t>(close - start));
        return static_cast<int>(close - start);
    }
    int length = 0;
    for (const char* s = start; s < close; ++s) {
        if (*s != '\\') {
            out[length++] = *s;
            continue;
        }
        char e = *++s;
        switch (e) {
            case '"':
            case '/':
            case '\\':
                out[length++] = e;
                break;
            case 'b':
                out[length++] = '\b';
                break;
            case 'f':
                out[length++] = '\f';
                break;
            case 'n':
                out[length++] = '\n';
                break;
            case 'r':
                out[length++] = '\r';
                break;
            case 't':
                out[length++] = '\t';
                break;
            default:
                break;  // unknown escapes are dropped with their backslash
        }
    }
    return length;
}

// The first eight bytes of a key (fewer bytes zero-extended): short keys are told apart by it
// alone. `limit` bounds what may be read, so a short key at the end of the text is not read
// past.
uint64_t keyHead(const char* bytes, int length, const char* limit) {
    uint64_t w = 0;
    if (length >= 8 || limit - bytes >= 8) {
        std::memcpy(&w, bytes, 8);
        if (length < 8) w &= (uint64_t(1) << (8 * length)) - 1;  // little-endian lanes
        return w;
    }
    for (int i = 0, k = 0; i < length; ++i, k += 8) {
        w |= uint64_t(static_cast<unsigned char>(bytes[i])) << k;
    }
    return w;
}

uint32_t keyHash(uint64_t head, const char* bytes, int length) {
    uint64_t h =
        (static_cast<uint64_t>(length) * 0x9E3779B97F4A7C15ull ^ head) * 0xFF51AFD7ED558CCDull;
    if (length > 8) {
        int i = 8;
        uint64_t w;
        for (; i + 8 <= length; i += 8) {
            std::memcpy(&w, bytes + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        }
        if (i < length) {
            std::memcpy(&w, bytes + length - 8, 8);  // the last eight, overlapping
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        }
    }
    h = (h ^ (h >> 29)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h >> 32);
}

// Equal bytes; keys are short, so word compares inline beat a call to memcmp.
bool sameBytes(const char* a, const char* b, int length) {
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < length; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace

bool Json::readKey(const char*& p, const char** outBytes, int* outLength) {
    const char* close = nullptr;
    bool escaped = false;
    if (!scanString(p, &close, &escaped)) return false;
    const char* bytes = p;
    int length = static_cast<int>(close - p);
    char* decoded = nullptr;
    if (escaped) {
        decoded = holder->fastMallocBytes(static_cast<size_t>(length) + 1);
        if (!decoded) throw std::bad_alloc();
        length = decodeString(p, close, true, decoded);
        decoded[length] = 0;
        bytes = decoded;
    }
    p = close + 1;
    // Every key text is kept once per document, so equal keys are the same pointer.
    const uint64_t head = keyHead(bytes, length, decoded ? bytes + length : end);
    const uint32_t hash = keyHash(head, bytes, length);
    RtVector<InternedKey>& table = *keyTable;
    if (table.size() < 2 * (internedCount + 1)) {
        int size = table.size() ? 2 * table.size() : 256;
        RtVector<InternedKey> grown(UtMemory::tmpMemoryParam);
        grown.assign(size, InternedKey{nullptr, 0, 0, 0});
        for (const InternedKey& k : table) {
            if (!k.bytes) continue;
            int slot = static_cast<int>(k.hash & uint32_t(size - 1));
            while (grown[slot].bytes) slot = (slot + 1) & (size - 1);
            grown[slot] = k;
        }
        table = std::move(grown);
    }
    const int mask = table.size() - 1;
    for (int slot = static_cast<int>(hash & uint32_t(mask));; slot = (slot + 1) & mask) {
        InternedKey& k = table[slot];
        if (!k.bytes) {
            if (!decoded) {
                decoded = holder->fastMallocBytes(static_cast<size_t>(length) + 1);
                if (!decoded) throw std::bad_alloc();
                std::memcpy(decoded, bytes, static_cast<size_t>(length));
                decoded[length] = 0;
            }
            k = InternedKey{decoded, length, hash, head};
            ++internedCount;
            *outBytes = decoded;
            *outLength = length;
            return true;
        }
        if (k.head == head && k.length == length &&
            (length <= 8 || sameBytes(k.bytes + 8, bytes + 8, length - 8))) {
            *outBytes = k.bytes;
            *outLength = length;
            return true;
        }
    }
}

Value* Json::parseString(const char*& p) {
    ++p;  // opening quote
    const char* close = nullptr;
    bool escaped = false;
    if (!scanString(p, &close, &escaped)) return nullptr;
    // The value and its text in one block of the arena.
    size_t span = static_cast<size_t>(close - p);
    char* block = static_cast<char*>(holder->fastMallocUnlinked(sizeof(String) + span + 1));
    if (!block) throw std::bad_alloc();
    char* bytes = block + sizeof(String);
    int length = decodeString(p, close, escaped, bytes);
    bytes[length] = 0;
    p = close + 1;
    return ::new (block) String(memory, RtString(bytes, length, RtString::BORROW, memory));
}

Value* Json::parseArray(const char*& p, int depth) {
    if (depth >= MAX_DEPTH) {
        setError("nesting too deep");
        return nullptr;
    }
    ++p;  // '['
    const int base = valueStack->size();
    for (;;) {
        Value* v = parseValue(p, depth + 1);
        if (error) return nullptr;
        if (v) valueStack->push_back(v);
        for (;; ++p) {
            if (p >= end) {
                setError("illegal end of parseObject");
                return nullptr;
            }
            if (*p == ',') break;
            if (*p == ']') {
                ++p;
                auto* array = make<Array>();
                array->addAll(valueStack->getPtr() + base, valueStack->size() - base);
                valueStack->updateSize(base);
                return array;
            }
            if (*p == '\n') ++lineCount;
        }
        ++p;  // ','
    }
}

int Json::findKey(int base, KeyTable& table, const char* key, int length) {
    auto same = [&](int i) {
        const PendingPair& pair = (*pairStack)[i];
        (void)length;
        return pair.key == key;  // keys are interned
    };
    const int count = pairStack->size() - base;
    if (count < KEY_TABLE_FROM) {
        for (int i = base; i < base + count; ++i) {
            if (same(i)) return i;
        }
        return -1;
    }
    // Large objects: an open-addressing table of pair indices keeps duplicate detection linear
    // overall, however many keys hostile input brings.
    auto slotOf = [](const char* k, int n, int mask) {
        return static_cast<int>(static_cast<uint32_t>(RtString::hashOf(k, n)) & uint32_t(mask));
    };
    if (table.size() < 2 * (count + 1)) {
        int size = 64;
        while (size < 4 * (count + 1)) size *= 2;
        table.assign(size, -1);
        for (int i = base; i < base + count; ++i) {
            const PendingPair& pair = (*pairStack)[i];
            int slot = slotOf(pair.key, pair.keyLength, size - 1);
            while (table[slot] >= 0) slot = (slot + 1) & (size - 1);
            table[slot] = i;
        }
    }
    const int mask = table.size() - 1;
    int slot = slotOf(key, length, mask);
    for (; table[slot] >= 0; slot = (slot + 1) & mask) {
        if (same(table[slot])) return table[slot];
    }
    table[slot] = base + count;  // where the caller appends the new pair
    return -1;
}

Value* Json::parseObject(const char*& p, int depth) {
    if (depth >= MAX_DEPTH) {
        setError("nesting too deep");
        return nullptr;
    }
    ++p;  // '{'
    const int base = pairStack->size();
    // Builds the map from the pairs read so far.
    auto finish = [&]() {
        auto* map = make<Map>();
        int n = pairStack->size() - base;
        map->reserve(n);
        for (int i = 0; i < n; ++i) {
            PendingPair& pair = (*pairStack)[base + i];
            map->putNewBorrowed(pair.key, pair.keyLength, pair.value);
        }
        pairStack->updateSize(base);
        return map;
    };
    bool firstKey = true;
    KeyTable keys(UtMemory::tmpMemoryParam);
    for (;;) {
        // To the key's opening quote.
        for (;; ++p) {
            if (p >= end) {
                setError(firstKey ? "key not found" : "illegal end of parseObject");
                return nullptr;
            }
            char c = *p;
            if (c == '"') break;
            if (c == '}') {
                ++p;
                return finish();
            }
            if (c == ':') {
                setError("illegal ':' position");
                return nullptr;
            }
            if (c == '\n') ++lineCount;
        }
        firstKey = false;
        ++p;
        const char* keyBytes = nullptr;
        int keyLength = 0;
        if (!readKey(p, &keyBytes, &keyLength)) return nullptr;
        // To the colon.
        for (;; ++p) {
            if (p >= end) {
                setError("':' not found");
                return nullptr;
            }
            char c = *p;
            if (c == ':') break;
            if (c == '}') {
                setError("illegal '}' position");
                return nullptr;
            }
            if (c == '\n') ++lineCount;
        }
        ++p;
        Value* v = parseValue(p, depth + 1);
        if (error) return nullptr;
        // A key whose value is missing (a ']' in its place) holds the null value rather than
        // nothing, so lookups always find a value.
        if (!v) v = Value::NULL_VALUE;
        // A repeated key replaces the earlier value in its place.
        int index = findKey(base, keys, keyBytes, keyLength);
        if (index >= 0) {
            (*pairStack)[index].value = v;
        } else {
            pairStack->push_back(PendingPair{keyBytes, keyLength, v});
        }
        // To the next pair or the end of the object.
        for (;; ++p) {
            if (p >= end) {
                setError("illegal end of parseObject");
                return nullptr;
            }
            char c = *p;
            if (c == ',') break;
            if (c == '}') {
                ++p;
                return finish();
            }
            if (c == '\n') ++lineCount;
        }
        ++p;  // ','
    }
}

}  // namespace puppet
