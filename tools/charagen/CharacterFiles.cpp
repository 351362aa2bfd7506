/*
 * Turns the rig's document into the JSON texts that stand beside a character's model, and reads
 * the voice list that the settings draw on. The functions return text and file names and write
 * nothing themselves. settingsJson refers to expressions through expressionFile, and
 * expressionFiles names its output with the same helper, so the reference and the file keep
 * agreeing. The checks report through BuildError with the place of the bad value.
 */
#include "CharacterFiles.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace charagen {

namespace {

// The last field is pushed after the loop, so "a,,b" gives three fields and an empty line gives
// one empty field. Dropping '\r' lets CRLF files through. Quotes have no special meaning, so a
// field cannot hold the separator.
std::vector<std::string> splitLine(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

int parseInt(const std::string& s, const std::string& where) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12a" leaves `end` on the 'a' and is
    // refused. An empty string would pass as 0, hence its own test. On overflow strtol returns its
    // largest value, which the upper bound catches.
    if (s.empty() || *end || v < 0 || v > 99999) throw BuildError(where + ": not a number: " + s);
    return int(v);
}

// AddMember and PushBack move their argument out of its source; this deep copy, held by the
// target's allocator, leaves the rig's document untouched.
JValue copyOf(const JValue& v, rapidjson::Document::AllocatorType& a) {
    return JValue(v, a);
}

}  // namespace

std::vector<Voice> loadVoiceList(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header = splitLine(line, ',');
    int idCol = -1, typeCol = -1;
    for (size_t i = 0; i < header.size(); ++i) {
        if (header[i] == "id") idCol = int(i);
        if (header[i] == "type") typeCol = int(i);
    }
    // The loop below reads the id from f[0], so that column is fixed while the type may stand
    // anywhere after it. An empty file fails here too.
    if (idCol != 0 || typeCol < 0)
        throw BuildError(path + ": the header needs id first and a type");
    std::vector<Voice> out;
    for (int lineNo = 2; std::getline(in, line); ++lineNo) {
        std::vector<std::string> f = splitLine(line, ',');
        // Skips blank lines; the line number still advances, so later messages stay right.
        if (f.size() < 2) continue;
        std::string where = path + ":" + std::to_string(lineNo);
        if (int(f.size()) <= typeCol) throw BuildError(where + ": no type");
        Voice v{parseInt(f[0], where), parseInt(f[size_t(typeCol)], where)};
        // An id equals its place in the list: after two voices the next must be 3, so gaps,
        // duplicates and reordering all fail.
        if (v.id != int(out.size()) + 1) throw BuildError(where + ": ids must run 1, 2, 3 …");
        out.push_back(v);
    }
    return out;
}

// Id 7 gives "_007" and 1234 gives "_1234": the width is a minimum.
std::string voiceStem(const std::string& character, int id) {
    char num[16];
    std::snprintf(num, sizeof num, "%03d", id);
    return character + "_" + num;
}

std::string physicsFile(const Rig& rig) {
    return rig.name + ".physics.json";
}
std::string poseFile(const Rig& rig) {
    return rig.name + ".pose.json";
}
std::string expressionFile(const std::string& name) {
    return "expressions/" + name + ".exp.json";
}

std::string settingsJson(const Rig& rig, const SettingsInput& in) {
    JDoc d;
    d.SetObject();
    auto& a = d.GetAllocator();
    // Copies the characters into the document's allocator, so temporaries may be passed.
    auto str = [&](const std::string& s) {
        return JValue(s.c_str(), rapidjson::SizeType(s.size()), a);
    };
    d.AddMember("name", str(rig.name + "_" + in.costume), a);
    d.AddMember("model", str(in.modelFile), a);
    JValue textures(rapidjson::kArrayType);
    for (const std::string& t : in.textures) textures.PushBack(str(t), a);
    d.AddMember("textures", textures, a);

    JValue motions(rapidjson::kObjectType);
    JValue idle(rapidjson::kArrayType);
    for (const std::string& f : in.idleMotions) {
        JValue e(rapidjson::kObjectType);
        e.AddMember("file", str(f), a);
        e.AddMember("fade_in", 800, a);
        e.AddMember("fade_out", 800, a);
        idle.PushBack(e, a);
    }
    motions.AddMember("idle", idle, a);
    // The tap groups serve when taps do not draw from the voice list: the head and body
    // voices with their own motions.
    for (auto [group, type] : {std::pair<const char*, int>{"tap_head", 6}, {"tap_body", 5}}) {
        // The list is written even when no voice has the type, so both tap groups are present,
        // perhaps empty.
        JValue list(rapidjson::kArrayType);
        for (const Voice& v : in.voices) {
            if (v.type != type) continue;
            JValue e(rapidjson::kObjectType);
            e.AddMember("file", str(in.voiceMotionDir + voiceStem(rig.name, v.id) + ".mtn"), a);
            e.AddMember("sound", str("sounds/" + voiceStem(rig.name, v.id) + ".mp3"), a);
            list.PushBack(e, a);
        }
        motions.AddMember(JValue(group, a), list, a);
    }
    d.AddMember("motions", motions, a);

    JValue expressions(rapidjson::kArrayType);
    if (const JValue* list = optionalMember(rig.doc, "expressions")) {
        for (const JValue& e : list->GetArray()) {
            std::string name = textAt(e, "name", "expressions");
            JValue entry(rapidjson::kObjectType);
            entry.AddMember("name", str(name), a);
            entry.AddMember("file", str(expressionFile(name)), a);
            expressions.PushBack(entry, a);
        }
    }
    d.AddMember("expressions", expressions, a);
    // These keys appear only when the rig has the section; optionalMember counts a null section as
    // absent.
    if (optionalMember(rig.doc, "physics")) d.AddMember("physics", str(physicsFile(rig)), a);
    if (optionalMember(rig.doc, "pose")) d.AddMember("pose", str(poseFile(rig)), a);
    JValue hits(rapidjson::kArrayType);
    for (const HitArea& h : rig.hitAreas) {
        JValue e(rapidjson::kObjectType);
        e.AddMember("name", str(h.name), a);
        e.AddMember("id", str(h.id), a);
        hits.PushBack(e, a);
    }
    d.AddMember("hit_areas", hits, a);
    // The pose shows the first part of each group; the others start hidden.
    JValue parts(rapidjson::kArrayType);
    if (const JValue* pose = optionalMember(rig.doc, "pose")) {
        for (const JValue& g : pose->GetArray()) {
            const JValue* list = optionalMember(g, "group");
            if (!list || !list->IsArray()) continue;
            // A group of three parts gives the values 1, 0, 0. hiddenParts in the model builder
            // makes the same choice for the model's own visibility flags, so the two must change
            // together.
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                JValue e(rapidjson::kObjectType);
                e.AddMember("id", str(text((*list)[i], "pose")), a);
                e.AddMember("val", i == 0 ? 1 : 0, a);
                parts.PushBack(e, a);
            }
        }
    }
    d.AddMember("init_parts_visible", parts, a);
    if (const JValue* layout = optionalMember(rig.doc, "layout"))
        d.AddMember("layout", copyOf(*layout, a), a);
    return pretty(d);
}

std::string physicsJson(const Rig& rig) {
    const JValue& p = member(rig.doc, "physics", "rig");
    // Only this array's presence and type are checked; the section is otherwise written as the rig
    // has it.
    if (!member(p, "physics_hair", "physics").IsArray())
        throw BuildError("physics.physics_hair: not an array");
    return pretty(p);
}

// Rewrites the plain ids of the rig as objects: a group ["A", "B"] becomes [{"id": "A"}, {"id":
// "B"}] in "parts_visible", with the order kept.
std::string poseJson(const Rig& rig) {
    JDoc d;
    d.SetObject();
    auto& a = d.GetAllocator();
    JValue groups(rapidjson::kArrayType);
    const JValue& pose = member(rig.doc, "pose", "rig");
    if (!pose.IsArray()) throw BuildError("pose: not an array");
    for (const JValue& g : pose.GetArray()) {
        const JValue& list = arrayAt(g, "group", "pose");
        JValue out(rapidjson::kArrayType);
        for (const JValue& id : list.GetArray()) {
            JValue e(rapidjson::kObjectType);
            e.AddMember("id", JValue(text(id, "pose.group").c_str(), a), a);
            out.PushBack(e, a);
        }
        JValue entry(rapidjson::kObjectType);
        entry.AddMember("group", out, a);
        groups.PushBack(entry, a);
    }
    d.AddMember("parts_visible", groups, a);
    return pretty(d);
}

std::vector<std::pair<std::string, std::string>> expressionFiles(const Rig& rig) {
    std::vector<std::pair<std::string, std::string>> out;
    const JValue* list = optionalMember(rig.doc, "expressions");
    if (!list) return out;
    if (!list->IsArray()) throw BuildError("expressions: not an array");
    for (const JValue& e : list->GetArray()) {
        std::string name = textAt(e, "name", "expressions");
        JDoc d;
        d.SetObject();
        auto& a = d.GetAllocator();
        // Fractions are cut off: 250.7 is written as 250.
        d.AddMember("fade_in", int(numberAt(e, "fade_in", "expressions." + name)), a);
        d.AddMember("fade_out", int(numberAt(e, "fade_out", "expressions." + name)), a);
        JValue params(rapidjson::kArrayType);
        for (const JValue& p : arrayAt(e, "params", "expressions." + name).GetArray()) {
            std::string id = textAt(p, "id", "expressions." + name);
            if (rig.findParam(id) < 0)
                throw BuildError("expression " + name + ": unknown parameter " + id);
            // The whole object is copied, so fields beside the id pass through as the rig gives
            // them.
            params.PushBack(JValue(p, a), a);
        }
        d.AddMember("params", params, a);
        out.emplace_back(expressionFile(name), pretty(d));
    }
    return out;
}

}  // namespace charagen
