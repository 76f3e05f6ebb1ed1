#pragma once

namespace q {

// Installs the portal and the laser in the object factory, the portal partner finder of object
// groups, and the world's portal and laser work (pairing, removal, reset, tick and display).
void registerLaserClasses();

} // namespace q
