#pragma once

namespace q {

class Obstacle;

// Old levels turned obstacle 31 with a motor and a looping sound of its own. Rebuilds that from
// level objects in the obstacle's world: a hidden group of the obstacle, a motor pin holding it at
// its place, a sound event following it, and an object-info source and two operations that drive
// the sound's first parameter from the obstacle's turning speed. The obstacle loses its dead delay
// and kills only while it turns.
void convertLegacyMotor(Obstacle& obstacle);

} // namespace q
