#pragma once

#include <string>
#include <vector>

namespace puppet {
class APuppetModel;
class PhysicsHair;
}  // namespace puppet

namespace puppet::framework {

// The pendulums of a physics file, each driven by model parameters and writing others:
//   {"physics_hair": [{"setup": {"length", "regist", "mass"},
//                      "src": [{"id", "ptype": "x"|"y"|"angle", "scale", "weight"}],
//                      "targets": [{"id", "ptype": "angle"|"angle_v", "scale", "weight"}]}]}
// An unknown "ptype" is logged as an error and read as the first kind.
class Physics {
  public:
    Physics();
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // Null when the bytes hold no JSON document or malformed JSON (the reader logs the line).
    static Physics* load(const void* bytes, int size);

    // Moves every pendulum to the user clock (milliseconds since this object was made).
    void updateParam(puppet::APuppetModel* model);

    int getPendulumCount() const { return int(pendulums.size()); }
    puppet::PhysicsHair* getPendulum(int i) const { return pendulums[size_t(i)]; }

  private:
    std::vector<puppet::PhysicsHair*> pendulums;  // owned
    // Every parameter id read from the file; the pendulums are given these copies.
    std::vector<std::string> idCopies;
    long long startTimeMSec;
};

}  // namespace puppet::framework
