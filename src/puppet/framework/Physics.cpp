/*
 * Builds pendulums from a JSON document and moves them all along one clock. Loading walks the list
 * in file order, sets up each pendulum, attaches its sources and targets, and only then adds it to
 * the owned list. Each later update hands every pendulum the same elapsed time, counted from the
 * construction of the Physics object.
 */
#include "puppet/framework/Physics.h"

#include "puppet/core/json/Value.h"
#include "puppet/core/physics/PhysicsHair.h"
#include "puppet/core/util/UtDebug.h"
#include "puppet/core/util/UtSystem.h"
#include "puppet/framework/JsonDocument.h"
#include "puppet/framework/JsonLookup.h"

namespace puppet::framework {

namespace {

PhysicsHair::Src srcKind(Value& ptype) {
    if (ptype.equals("x")) return PhysicsHair::SRC_TO_X;
    if (ptype.equals("y")) return PhysicsHair::SRC_TO_Y;
    if (ptype.equals("angle")) return PhysicsHair::SRC_TO_G_ANGLE;
    UtDebug::error("Invalid parameter:PhysicsHair.Src");
    return PhysicsHair::SRC_TO_X;
}

PhysicsHair::Target targetKind(Value& ptype) {
    if (ptype.equals("angle")) return PhysicsHair::TARGET_FROM_ANGLE;
    if (ptype.equals("angle_v")) return PhysicsHair::TARGET_FROM_ANGLE_V;
    UtDebug::error("Invalid parameter:PhysicsHair.Target");
    return PhysicsHair::TARGET_FROM_ANGLE;
}

// A value that is not an array counts as empty, so the loops in load skip it instead of indexing
// into it.
int sizeOf(Value& v) {
    return v.isArray() ? v.size() : 0;
}

}  // namespace

Physics::Physics() : startTimeMSec(UtSystem::getUserTimeMSec()) {}

Physics::~Physics() {
    for (PhysicsHair* p : pendulums) delete p;
}

// The caller owns the result. A parsed document whose "physics_hair" is not an array still gives
// an object, just one without pendulums.
Physics* Physics::load(const void* bytes, int size) {
    JsonDocument doc(bytes, size);
    if (!doc.ok()) return nullptr;
    auto* physics = new Physics();
    Value& list = lookup(doc.root(), "physics_hair");
    for (int i = 0, n = sizeOf(list); i < n; ++i) {
        Value& entry = list[i];
        auto* hair = new PhysicsHair();
        Value& setup = lookup(entry, "setup");
        hair->setup(float(lookup(setup, "length").toDouble(0)),
                    float(lookup(setup, "regist").toDouble(0)),
                    float(lookup(setup, "mass").toDouble(0)));

        Value& src = lookup(entry, "src");
        for (int j = 0, m = sizeOf(src); j < m; ++j) {
            Value& s = src[j];
            const std::string& id = physics->idCopies.emplace_back(textOf(lookup(s, "id")));
            PhysicsHair::Src kind = srcKind(lookup(s, "ptype"));
            hair->addSrcParam(kind, id.c_str(), float(lookup(s, "scale").toDouble(0)),
                              float(lookup(s, "weight").toDouble(0)));
        }
        Value& targets = lookup(entry, "targets");
        for (int j = 0, m = sizeOf(targets); j < m; ++j) {
            Value& t = targets[j];
            const std::string& id = physics->idCopies.emplace_back(textOf(lookup(t, "id")));
            PhysicsHair::Target kind = targetKind(lookup(t, "ptype"));
            hair->addTargetParam(kind, id.c_str(), float(lookup(t, "scale").toDouble(0)),
                                 float(lookup(t, "weight").toDouble(0)));
        }
        // From here the destructor of Physics frees the pendulum.
        physics->pendulums.push_back(hair);
    }
    return physics;
}

void Physics::updateParam(puppet::APuppetModel* model) {
    // The clock is read once per call so that all pendulums see the same time. The value is the
    // total since construction, not the step since the last call: made at 5000 and updated at 5033
    // and 5066, it passes 33 and then 66.
    long long t = UtSystem::getUserTimeMSec() - startTimeMSec;
    for (PhysicsHair* p : pendulums) p->update(model, t);
}

}  // namespace puppet::framework
