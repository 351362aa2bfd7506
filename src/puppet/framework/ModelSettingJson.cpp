/*
 * Answers each settings query by walking the parsed JSON document afresh, with no cached state.
 * The getters share a few helpers: root supplies the starting value, lookup steps into objects
 * without adding keys, and present and textOf turn null or error values into a zero count or an
 * empty text. Motion queries first test that their group or field exists and otherwise return a
 * default. Returned texts point into the document, which lives until the destructor frees it.
 */
#include "puppet/framework/ModelSettingJson.h"

#include "puppet/core/json/Json.h"
#include "puppet/core/json/Value.h"
#include "puppet/framework/JsonLookup.h"

namespace puppet::framework {

namespace {

// Absent keys give the null value; lookups into something that is not an object or array (a
// document that did not parse, a misplaced value) give the error value. Neither is present.
bool present(puppet::Value& v) {
    return !v.isNull() && !v.isError();
}

}  // namespace

ModelSettingJson::ModelSettingJson(puppet::Json* document) : json(document) {}

ModelSettingJson::~ModelSettingJson() {
    delete json;
}

ModelSettingJson* ModelSettingJson::fromBytes(const char* bytes, int size) {
    // Null bytes or a failed parse still yield an object, so a non-null result does not prove the
    // file was readable. The caller owns it.
    return new ModelSettingJson(bytes ? Json::parseFromBytes(bytes, size, 0) : nullptr);
}

puppet::Value& ModelSettingJson::root() {
    return json ? json->getRoot() : *Value::NULL_VALUE;
}

int ModelSettingJson::countOf(const char* key) {
    Value& v = lookup(root(), key);
    // Null and error values are filtered out before size() is asked for.
    return present(v) ? v.size() : 0;
}

const char* ModelSettingJson::rootText(const char* key) {
    return textOf(lookup(root(), key));
}

puppet::Value& ModelSettingJson::motionEntry(const char* group, int n) {
    // The steps chain without checks because a missing "motions" or group passes a null or error
    // value on to the next step. The index goes straight to the reader, so n must be below
    // getMotionNum(group).
    return lookup(lookup(root(), "motions"), group)[n];
}

const char* ModelSettingJson::getModelName() {
    return rootText("name");
}

const char* ModelSettingJson::getModelFile() {
    return rootText("model");
}

int ModelSettingJson::getTextureNum() {
    return countOf("textures");
}

const char* ModelSettingJson::getTextureDir() {
    return rootText("texture_dir");
}

const char* ModelSettingJson::getTextureFile(int n) {
    // Texture entries are plain strings, unlike the other lists here, whose elements are objects
    // with named members.
    return textOf(lookup(root(), "textures")[n]);
}

int ModelSettingJson::getInitParamNum() {
    return countOf("init_param");
}

float ModelSettingJson::getInitParamValue(int n) {
    // An entry without "val" starts the parameter at 0.
    return float(lookup(lookup(root(), "init_param")[n], "val").toDouble(0));
}

const char* ModelSettingJson::getInitParamID(int n) {
    return textOf(lookup(lookup(root(), "init_param")[n], "id"));
}

int ModelSettingJson::getInitPartsVisibleNum() {
    return countOf("init_parts_visible");
}

float ModelSettingJson::getInitPartsVisibleValue(int n) {
    return float(lookup(lookup(root(), "init_parts_visible")[n], "val").toDouble(0));
}

const char* ModelSettingJson::getInitPartsVisibleID(int n) {
    return textOf(lookup(lookup(root(), "init_parts_visible")[n], "id"));
}

int ModelSettingJson::getHitAreasNum() {
    return countOf("hit_areas");
}

const char* ModelSettingJson::getHitAreaID(int n) {
    return textOf(lookup(lookup(root(), "hit_areas")[n], "id"));
}

const char* ModelSettingJson::getHitAreaName(int n) {
    return textOf(lookup(lookup(root(), "hit_areas")[n], "name"));
}

const char* ModelSettingJson::getPhysicsFile() {
    return rootText("physics");
}

const char* ModelSettingJson::getPoseFile() {
    return rootText("pose");
}

int ModelSettingJson::getExpressionNum() {
    return countOf("expressions");
}

const char* ModelSettingJson::getExpressionName(int n) {
    return textOf(lookup(lookup(root(), "expressions")[n], "name"));
}

const char* ModelSettingJson::getExpressionFile(int n) {
    return textOf(lookup(lookup(root(), "expressions")[n], "file"));
}

bool ModelSettingJson::existMotionGroups() {
    return present(lookup(root(), "motions"));
}

bool ModelSettingJson::existMotionGroup(const char* group) {
    // When "motions" itself is missing, the second lookup runs on the null value and gives the
    // error value, which present also rejects.
    return present(lookup(lookup(root(), "motions"), group));
}

bool ModelSettingJson::existMotionSound(const char* group, int n) {
    return present(lookup(motionEntry(group, n), "sound"));
}

bool ModelSettingJson::existMotionFadeIn(const char* group, int n) {
    return present(lookup(motionEntry(group, n), "fade_in"));
}

bool ModelSettingJson::existMotionFadeOut(const char* group, int n) {
    return present(lookup(motionEntry(group, n), "fade_out"));
}

int ModelSettingJson::getMotionNum(const char* group) {
    if (!existMotionGroup(group)) return 0;
    return lookup(lookup(root(), "motions"), group).size();
}

int ModelSettingJson::getMotionGroupNum() {
    if (!existMotionGroups()) return 0;
    // Counts the keys of the "motions" object. This stays right only because queries for unknown
    // groups go through lookup, which inserts nothing.
    return lookup(root(), "motions").getKeys().size();
}

const char* ModelSettingJson::getMotionGroupName(int n) {
    if (!existMotionGroups()) return nullptr;
    RtVector<RtString>& keys = lookup(root(), "motions").getKeys();
    // Out-of-range indices give null here, so callers need a null check as well as the group
    // count.
    if (n < 0 || n >= keys.size()) return nullptr;
    // The text belongs to the document's own key list, not to a temporary copy.
    return keys[n].c_str();
}

const char* ModelSettingJson::getMotionFile(const char* group, int n) {
    if (!existMotionGroup(group)) return "";
    return textOf(lookup(motionEntry(group, n), "file"));
}

const char* ModelSettingJson::getMotionSound(const char* group, int n) {
    // The sound is optional: a motion without one gives "", never null.
    if (!existMotionSound(group, n)) return "";
    return textOf(lookup(motionEntry(group, n), "sound"));
}

int ModelSettingJson::getMotionFadeIn(const char* group, int n) {
    // A missing fade time means 1000 ms, the same default that expression files get.
    if (!existMotionFadeIn(group, n)) return 1000;
    return lookup(motionEntry(group, n), "fade_in").toInt(1000);
}

int ModelSettingJson::getMotionFadeOut(const char* group, int n) {
    if (!existMotionFadeOut(group, n)) return 1000;
    return lookup(motionEntry(group, n), "fade_out").toInt(1000);
}

bool ModelSettingJson::getLayout(std::map<std::string, float>& layout) {
    Value& block = lookup(root(), "layout");
    // A missing or misplaced layout leaves the caller's map untouched.
    if (!block.isMap()) return false;
    bool copied = false;
    for (const auto& pair : *block.getMap()) {
        // A key stored with a null pointer is read through the shared null value instead of being
        // dereferenced.
        Value* v = pair.second ? pair.second : Value::NULL_VALUE;
        // Key and number are copied, so the map may outlive these settings.
        layout[std::string(pair.first.c_str(), size_t(pair.first.length()))] =
            float(v->toDouble(0));
        copied = true;
    }
    // An empty layout object also returns false, since the loop never ran.
    return copied;
}

}  // namespace puppet::framework
