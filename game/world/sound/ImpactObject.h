#pragma once

#include <cstdint>

// What the impact sounds need of a level object: its kind, its serial number (the key of a pair),
// an obstacle's sound material (0-4) and bounding radius, an avatar's bounce level (0 not bouncy)
// and form id.
class ImpactObject {
public:
    enum class Kind { Other, Avatar, Obstacle, Edge };

    virtual ~ImpactObject() = default;
    virtual Kind impactKind() const = 0;
    virtual uint32_t serialNumber() const = 0;
    virtual int32_t soundMaterial() const { return 0; }
    virtual float boundingRadius() const { return 0.0f; }
    virtual int32_t bounceLevel() const { return 0; }
    virtual int32_t formId() const { return 0; }
};
