#pragma once

namespace q {

// Installs the magnets, fans, force objects, gravity changers and time scapes in the object factory
// and their list operations in the world (ElementLists).
void registerForceClasses();

} // namespace q
