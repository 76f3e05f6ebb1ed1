#pragma once

#include "game/objects/core/GameObject.h"
#include "services/util/XmlAttributes.h"

#include <cstdint>

// The full-screen tint that covers the world while time stands still. The level elements' toner
// provides it (WorldServices::makeTimeStopOverlay); the world lists it like any toner and fades it
// in and out tick by tick. Its opacity is the object's own (GameObject::setOpacity).
class TimeStopOverlay : public q::GameObject {
public:
    // Blend factors as GL names them.
    static constexpr uint32_t kSourceAlpha = 0x0302;
    static constexpr uint32_t kDestinationColor = 0x0306;
    static constexpr uint32_t kOneMinusConstantAlpha = 0x8004;

    int32_t typeId() const override { return q::ObjectType::Toner; }

    virtual void setColor(Color3B colour) = 0;
    // The two colours of the tint by colour id, and how far it has gone from the first to the
    // second (0..1).
    virtual void setColorA(int32_t colourId) = 0;
    virtual void setColorB(int32_t colourId) = 0;
    virtual void setBlend(float t) = 0;
    virtual void setBlendMode(int32_t mode) = 0;
    virtual void setBlendFunctions(uint32_t source, uint32_t destination) = 0;
};
