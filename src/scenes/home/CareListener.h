#pragma once

// What the care rules set off on the home screen. The home screen implements it; tests and
// kiraru-ctl record it. Every method has an empty default so a caller overrides only what it
// shows.
class CareListener {
  public:
    virtual ~CareListener() = default;

    // HP or EXP changed: the home screen runs reViewScreen(), which also initialises a character
    // without EXP and runs the slot update (CareModel::reViewScreenSettings does that part).
    virtual void refreshLabels() {}
    // The sparkle after a feeding, strength 0 to 3.
    virtual void playPartC(int strength) { (void)strength; }
    // A level was gained: the level-up banner, and the EXP meter held full for 10 updates.
    virtual void startLevelUp() {}
    // Bonus buns were placed with sound: the bonus banner.
    virtual void startBonus() {}
};
