// The properties of the scenery and of a few single objects: the colours, blend and draw order of
// fillers, toners and label boxes; the label's text look; the eyes; the blow vacuum's width, the
// angular force's torque, the zeroing of an angle source, the interval trigger's restart flag; and
// the objects tied to a multiplayer start or a co-op checkpoint. The label's text (388), the
// background's colour choice (148) and the eyes' entry (47) are the scenery library's own handlers.
#include "engine/scene/sprites/Sprite.h"
#include "game/elements/forces/BlowVacuum.h"
#include "game/elements/forces/ForceObject.h"
#include "game/elements/markers/Checkpoint.h"
#include "game/elements/markers/MultiplayerStart.h"
#include "game/elements/scenery/BlackFiller.h"
#include "game/elements/scenery/Eyes.h"
#include "game/elements/scenery/LabelObject.h"
#include "game/elements/scenery/Toner.h"
#include "game/logic/Trigger.h"
#include "game/logic/ValueSourceMeasure.h"
#include "game/objects/core/GameObject.h"
#include "game/world/sim/PropertyBindings.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace q {

namespace {

// ---- Fillers, toners and label boxes ----

// The filler a colour row edits: the object itself, or the box of a label; null for a toner.
BlackFiller* sceneryFiller(GameObject& object) {
    // The object itself is tried before a label's box, and background() may give null, so a label
    // without a box counts as having no filler at all.
    if (auto* filler = dynamic_cast<BlackFiller*>(&object)) {
        return filler;
    }
    if (auto* label = dynamic_cast<LabelObject*>(&object)) {
        return label->background();
    }
    return nullptr;
}

// Borrows the lookup above so the two overloads cannot drift apart. The const_cast is only for the
// call: nothing is written on the way, and the result goes back out as const.
const BlackFiller* sceneryFiller(const GameObject& object) {
    return sceneryFiller(const_cast<GameObject&>(object));
}

// Null for anything that is not a toner, which lets the colour setters use it as the second branch
// after sceneryFiller.
Toner* sceneryToner(GameObject& object) {
    return dynamic_cast<Toner*>(&object);
}

const Toner* sceneryToner(const GameObject& object) {
    return dynamic_cast<const Toner*>(&object);
}

// Owner test of the colour and blend rows 147, 158, 159, 149, 155, 156 and 157. It holds exactly
// when colourMember and the setters below find a filler or a toner to work on, so a label passes
// only while it has a box.
bool ownsColours(const GameObject& object) {
    return sceneryFiller(object) || sceneryToner(object);
}

// Takes in labels through their box. The functions of row 399 dereference sceneryFiller without a
// check, so they depend on this test having passed first.
bool ownsFillerBox(const GameObject& object) {
    return sceneryFiller(object) != nullptr;
}

// Looks at the object alone and never at a label's box, because row 371 casts the object itself to
// BlackFiller. Using ownsFillerBox there would let a label through to a wrong cast.
bool ownsOwnFiller(const GameObject& object) {
    return dynamic_cast<const BlackFiller*>(&object) != nullptr;
}

// Rows 219 and 220 dereference sceneryToner without a check and rely on this test.
bool ownsToner(const GameObject& object) {
    return sceneryToner(object) != nullptr;
}

// A colour member read from the filler or the toner, whichever the object is.
template <typename FillerRead, typename TonerRead>
float colourMember(const GameObject& object, FillerRead fillerRead, TonerRead tonerRead) {
    // The filler is asked first here and in every setter below, so a read and a write of the same
    // property land on the same object. Both results are cast to float because the two getters may
    // differ in type, while a row has a single float signature.
    if (const BlackFiller* filler = sceneryFiller(object)) {
        return static_cast<float>(fillerRead(*filler));
    }
    if (const Toner* toner = sceneryToner(object)) {
        return static_cast<float>(tonerRead(*toner));
    }
    return 0.0f;
}

float colourA(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.colorId1(); }, [](const Toner& t) { return t.colorIdA(); });
}

// Row 147 is a WholeNumber, so the float arrives already truncated and the cast drops nothing. Its
// default bounds of ±1.0e9 also lie inside the int32 range, which keeps the conversion defined.
void setColourA(GameObject& o, float id) {
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setColorId1(static_cast<int32_t>(id));
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setColorA(static_cast<int32_t>(id));
    }
}

float colourB(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.colorId2(); }, [](const Toner& t) { return t.colorIdB(); });
}

// Follows setColourA with the second colour. The else-if means one object gets one write, the
// filler's if there is one.
void setColourB(GameObject& o, float id) {
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setColorId2(static_cast<int32_t>(id));
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setColorB(static_cast<int32_t>(id));
    }
}

float colourBlend(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.colorMix(); }, [](const Toner& t) { return t.blend(); });
}

// The blend is a Number and is passed on uncast, fractions included. Row 159 sets no bounds of its
// own, so anything tighter than ±1.0e9 has to come from the property's definition or from the
// setters called here.
void setColourBlend(GameObject& o, float t) {
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setColorMix(t);
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setBlend(t);
    }
}

float blendPreset(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.blendMode(); }, [](const Toner& t) { return t.blendMode(); });
}

// A toner's preset counts only while its custom flag is clear.
void setBlendPreset(GameObject& o, float mode) {
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setBlendMode(static_cast<int32_t>(mode));
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setBlendPreset(static_cast<int32_t>(mode));
    }
}

// Both lambdas turn the bool into 1 or 0, the form in which a Flag row reads.
float customBlendFlag(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.customBlend() ? 1 : 0; },
        [](const Toner& t) { return t.customBlend() ? 1 : 0; });
}

// A filler takes the flag and both factors in one call, so its present factors are read back and
// handed in again; otherwise toggling the flag would replace them. With factors 5 and 7 stored, a
// value of 1 calls setCustomBlend(true, 5, 7). A toner has a setter for the flag alone.
void setCustomBlendFlag(GameObject& o, float on) {
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setCustomBlend(on != 0.0f, filler->customSource(), filler->customDestination());
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setCustomBlend(on != 0.0f);
    }
}

float customSourceFactor(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.customSource(); },
        [](const Toner& t) { return t.customSource(); });
}

// A toner shows a new factor only while its custom flag is set.
void setCustomSourceFactor(GameObject& o, float factor) {
    // Only the source factor is new; the flag and the destination go back in as they were. A
    // filler whose flag is clear therefore takes the new factor without being switched to custom
    // blending.
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setCustomBlend(filler->customBlend(), static_cast<int32_t>(factor),
                               filler->customDestination());
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setBlendSource(static_cast<int32_t>(factor));
    }
}

float customDestinationFactor(const GameObject& o) {
    return colourMember(
        o, [](const BlackFiller& f) { return f.customDestination(); },
        [](const Toner& t) { return t.customDestination(); });
}

// The counterpart of setCustomSourceFactor: here the flag and the source factor are carried over
// and the destination is replaced. Row 157 keeps the value between 0 and kLargestBlendFactor
// before it gets here.
void setCustomDestinationFactor(GameObject& o, float factor) {
    if (BlackFiller* filler = sceneryFiller(o)) {
        filler->setCustomBlend(filler->customBlend(), filler->customSource(), static_cast<int32_t>(factor));
    } else if (Toner* toner = sceneryToner(o)) {
        toner->setBlendDestination(static_cast<int32_t>(factor));
    }
}

// ---- Labels ----

LabelObject& sceneryLabel(GameObject& o) {
    // An unchecked cast, valid only for an object that has passed ownsLabel. A row that uses
    // sceneryLabel must therefore name ownsLabel, or a narrower test, as its owner.
    return static_cast<LabelObject&>(o);
}

const LabelObject& sceneryLabel(const GameObject& o) {
    return static_cast<const LabelObject&>(o);
}

// The dynamic_cast also accepts classes derived from LabelObject, for which the static casts above
// hold as well.
bool ownsLabel(const GameObject& o) {
    return dynamic_cast<const LabelObject*>(&o) != nullptr;
}

// ---- Eyes ----

bool ownsEyes(const GameObject& o) {
    // Every eye row, 42 to 46, 48, 49 and 154, names this test, and the unchecked casts in
    // sceneryEyes depend on it.
    return dynamic_cast<const Eyes*>(&o) != nullptr;
}

Eyes& sceneryEyes(GameObject& o) {
    return static_cast<Eyes&>(o);
}

const Eyes& sceneryEyes(const GameObject& o) {
    return static_cast<const Eyes&>(o);
}

// Eye 0 is the left sprite and any other number the right; the rows use 0 and 1. The eye is a
// template argument rather than a parameter so that each instance has the plain signature a row's
// function pointer needs. The sprite can be null, which the callers check for.
template <int Eye> engine::Sprite* eyeSprite(const GameObject& o) {
    return Eye == 0 ? sceneryEyes(o).leftEye() : sceneryEyes(o).rightEye();
}

// An eye without a sprite reads as hidden, the same 0 as a sprite that is present but not visible.
template <int Eye> float eyeShown(const GameObject& o) {
    const engine::Sprite* sprite = eyeSprite<Eye>(o);
    return sprite && sprite->isVisible() ? 1.0f : 0.0f;
}

// Without a sprite the write is dropped and nothing remembers it, so eyeShown goes on reading 0
// afterwards.
template <int Eye> void showEye(GameObject& o, float on) {
    if (engine::Sprite* sprite = eyeSprite<Eye>(o)) {
        sprite->setVisible(on != 0.0f);
    }
}

// The scale is asked of the Eyes object by index and not of the sprite, so unlike visibility and
// rotation it needs no null check here.
template <int Eye> float eyeScale(const GameObject& o) {
    return sceneryEyes(o).eyeScale(Eye);
}

template <int Eye> void setEyeScale(GameObject& o, float scale) {
    sceneryEyes(o).setEyeScale(Eye, scale);
}

// A missing sprite reads as 0 degrees, which looks the same as an eye that is not turned.
template <int Eye> float eyeRotation(const GameObject& o) {
    const engine::Sprite* sprite = eyeSprite<Eye>(o);
    return sprite ? sprite->getRotation() : 0.0f;
}

// The angle goes straight to the sprite and is not wrapped to one turn. Rows 48 and 49 only bound
// it to ±36000, a hundred full turns either way.
template <int Eye> void setEyeRotation(GameObject& o, float degrees) {
    if (engine::Sprite* sprite = eyeSprite<Eye>(o)) {
        sprite->setRotation(degrees);
    }
}

// ---- Single objects ----

bool ownsBlowVacuum(const GameObject& o) {
    return dynamic_cast<const BlowVacuum*>(&o) != nullptr;
}

bool ownsForce(const GameObject& o) {
    return dynamic_cast<const ForceObject*>(&o) != nullptr;
}

// zeroAngleSource casts without a check, so row 374 has to keep this test as its owner.
bool ownsAngleSource(const GameObject& o) {
    return dynamic_cast<const SignalSystem::ValueSourceAngle*>(&o) != nullptr;
}

bool ownsIntervalTrigger(const GameObject& o) {
    return dynamic_cast<const SignalSystem::TriggerInterval*>(&o) != nullptr;
}

// Makes the source read 0 with its two objects where they stand: the offset is measured without
// itself and taken away. The objects are measured even while the source is switched off; a source
// without both objects is left alone.
void zeroAngleSource(GameObject& o, float) {
    auto& source = static_cast<SignalSystem::ValueSourceAngle&>(o);
    if (!source.objectA || !source.objectB) {
        return;
    }
    // Both fields are overwritten by the measurement below, so they are kept to be put back
    // afterwards.
    const bool wasEnabled = source.enabled;
    const float wasValue = source.value;
    source.enabled = true;
    // The old offset has to go before measuring. Left in, it would be part of the reading, and the
    // new offset would cancel the already shifted angle instead of the raw one.
    source.offset = 0.0f;
    source.computeValue();
    const float degrees = source.value;
    source.enabled = wasEnabled;
    // The value is in degrees and the offset in radians, hence the factor. A reading of 90 stores
    // -90 × π / 180, about -1.5708, which takes the 90 away again. A NaN or infinite reading
    // stores 0 so that it cannot stay behind in the offset.
    source.offset = std::isfinite(degrees) ? -degrees * 3.14159265358979f / 180.0f : 0.0f;
    // An enabled source is computed again so that its value already includes the new offset. A
    // disabled one gets its earlier value back, which leaves the offset as the only lasting
    // change.
    if (wasEnabled) {
        source.computeValue();
    } else {
        source.value = wasValue;
    }
}

// ---- The objects tied to a start ----

bool ownsTiedObjects(const GameObject& o) {
    // The type id picks which class is tested, so an object with the MultiplayerStart id is never
    // tried as a checkpoint. tiedObjects branches the same way; keep the two in step, or an owned
    // object could yield no list.
    return o.typeId() == ObjectType::MultiplayerStart ? dynamic_cast<const MultiplayerStart*>(&o) != nullptr
                                                      : dynamic_cast<const Checkpoint*>(&o) != nullptr;
}

// Points at the vector inside the object itself, so the link handlers edit it in place and the
// pointer lasts no longer than the object. It is null only for objects that ownsTiedObjects turns
// down.
std::vector<GameObject*>* tiedObjects(GameObject& o) {
    if (o.typeId() == ObjectType::MultiplayerStart) {
        auto* start = dynamic_cast<MultiplayerStart*>(&o);
        return start ? &start->linkedObjects : nullptr;
    }
    auto* checkpoint = dynamic_cast<Checkpoint*>(&o);
    return checkpoint ? &checkpoint->linkedObjects : nullptr;
}

// GL blend factors are small enums; the stored number goes to the level file and to GL.
constexpr float kLargestBlendFactor = 65535.0f;

// Fields a row leaves out take the defaults of ValuePropertyRow: a Number, no variant, bounds of
// ±1.0e9. The array size must be raised with each new row; a size larger than the list would add
// rows with id 0 and null functions, while a smaller one does not compile. The lambdas capture
// nothing, which is what lets them convert to the function pointers.
const std::array<ValuePropertyRow, 27> kSceneryValueRows = {{
    {.id = 147,
     .owns = ownsColours,
     .read = colourA,
     .write = setColourA,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 158,
     .owns = ownsColours,
     .read = colourB,
     .write = setColourB,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 159, .owns = ownsColours, .read = colourBlend, .write = setColourBlend},
    {.id = 149,
     .owns = ownsColours,
     .read = blendPreset,
     .write = setBlendPreset,
     .kind = PropertyValueKind::WholeNumber},
    {.id = 155,
     .owns = ownsColours,
     .read = customBlendFlag,
     .write = setCustomBlendFlag,
     .kind = PropertyValueKind::Flag},
    {.id = 156,
     .owns = ownsColours,
     .read = customSourceFactor,
     .write = setCustomSourceFactor,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = kLargestBlendFactor},
    {.id = 157,
     .owns = ownsColours,
     .read = customDestinationFactor,
     .write = setCustomDestinationFactor,
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = kLargestBlendFactor},
    {.id = 399,
     .owns = ownsFillerBox,
     .read = [](const GameObject& o) { return sceneryFiller(o)->inFront() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { sceneryFiller(o)->setInFront(on != 0.0f); },
     .kind = PropertyValueKind::Flag,
     .variant = PropertyVariant::ChangeOnly},
    {.id = 219,
     .owns = ownsToner,
     .read = [](const GameObject& o) { return sceneryToner(o)->inFront() ? 1.0f : 0.0f; },
     .write = [](GameObject& o, float on) { sceneryToner(o)->setInFront(on != 0.0f); },
     .kind = PropertyValueKind::Flag,
     .variant = PropertyVariant::ChangeOnly},
    // Any kind but 0 is a circle.
    {.id = 371,
     .owns = ownsOwnFiller,
     .read =
         [](const GameObject& o) {
             // ownsOwnFiller has matched the class by now, so a static cast is enough.
             return static_cast<float>(static_cast<const BlackFiller&>(o).shapeKind());
         },
     .write =
         [](GameObject& o, float kind) {
             // The number is reduced to one of two shapes before it is stored: 0 gives Rectangle,
             // while 1, 5 or -1 all give Circle.
             static_cast<BlackFiller&>(o).setShapeKind(kind != 0.0f ? BlackFiller::Circle
                                                                    : BlackFiller::Rectangle);
         },
     .kind = PropertyValueKind::WholeNumber},
    {.id = 220,
     .owns = ownsToner,
     .read = customBlendFlag,
     .write = [](GameObject& o, float on) { sceneryToner(o)->storeCustomBlendFlag(on != 0.0f); },
     .kind = PropertyValueKind::Flag},
    // The label node is drawn at size × 7.5; a size past the definition's range is no text size.
    {.id = 389,
     .owns = ownsLabel,
     .read = [](const GameObject& o) { return sceneryLabel(o).fontSize(); },
     .write = [](GameObject& o, float size) { sceneryLabel(o).setFontSize(size); },
     .lowest = 0.0f,
     .highest = 100.0f},
    {.id = 390,
     .owns = ownsLabel,
     .read = [](const GameObject& o) { return static_cast<float>(sceneryLabel(o).colorId()); },
     .write = [](GameObject& o, float id) { sceneryLabel(o).setColorId(static_cast<int32_t>(id)); },
     .kind = PropertyValueKind::WholeNumber},
    {.id = 391,
     .owns = ownsLabel,
     .read = [](const GameObject& o) { return sceneryLabel(o).textOpacity(); },
     .write = [](GameObject& o, float opacity) { sceneryLabel(o).setTextOpacity(opacity); },
     .lowest = 0.0f,
     .highest = 1.0f},
    {.id = 392,
     .owns = ownsLabel,
     .read = [](const GameObject& o) { return static_cast<float>(sceneryLabel(o).alignment()); },
     .write = [](GameObject& o,
                 float alignment) { sceneryLabel(o).setAlignment(static_cast<int32_t>(alignment)); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = 0.0f,
     .highest = 2.0f},
    // The blow vacuum has no area node of its own: the editor draws the area from the width.
    {.id = 185,
     .owns = ownsBlowVacuum,
     .read = [](const GameObject& o) { return static_cast<const BlowVacuum&>(o).blowWidth; },
     .write = [](GameObject& o, float width) { static_cast<BlowVacuum&>(o).blowWidth = width; },
     .lowest = 0.0f,
     .highest = 1000.0f},
    {.id = 395,
     .owns = ownsForce,
     .read = [](const GameObject& o) { return static_cast<const ForceObject&>(o).torque; },
     .write = [](GameObject& o, float torque) { static_cast<ForceObject&>(o).torque = torque; },
     .lowest = -1.0e6f,
     .highest = 1.0e6f},
    {.id = 374,
     .owns = ownsAngleSource,
     .read = [](const GameObject&) { return 0.0f; },
     .write = zeroAngleSource,
     .variant = PropertyVariant::AlwaysRefresh},
    {.id = 99,
     .owns = ownsIntervalTrigger,
     .read =
         [](const GameObject& o) {
             // Flags travel as floats: the bool becomes 1 or 0 here, and the write turns it back
             // by comparing with 0.
             return static_cast<const SignalSystem::TriggerInterval&>(o).resetAtCheckpoint ? 1.0f : 0.0f;
         },
     .write = [](GameObject& o,
                 float on) { static_cast<SignalSystem::TriggerInterval&>(o).resetAtCheckpoint = on != 0.0f; },
     .kind = PropertyValueKind::Flag},
    // Without a body (in play) the spacing moves the sprites only.
    {.id = 42,
     .owns = ownsEyes,
     .read = [](const GameObject& o) { return sceneryEyes(o).spacing(); },
     .write = [](GameObject& o, float metres) { sceneryEyes(o).setSpacing(metres); },
     .lowest = -1000.0f,
     .highest = 1000.0f},
    {.id = 43, .owns = ownsEyes, .read = eyeShown<0>, .write = showEye<0>, .kind = PropertyValueKind::Flag},
    {.id = 44, .owns = ownsEyes, .read = eyeShown<1>, .write = showEye<1>, .kind = PropertyValueKind::Flag},
    {.id = 45,
     .owns = ownsEyes,
     .read = eyeScale<0>,
     .write = setEyeScale<0>,
     .lowest = 0.0f,
     .highest = 100.0f},
    {.id = 46,
     .owns = ownsEyes,
     .read = eyeScale<1>,
     .write = setEyeScale<1>,
     .lowest = 0.0f,
     .highest = 100.0f},
    {.id = 48,
     .owns = ownsEyes,
     .read = eyeRotation<0>,
     .write = setEyeRotation<0>,
     .lowest = -36000.0f,
     .highest = 36000.0f},
    {.id = 49,
     .owns = ownsEyes,
     .read = eyeRotation<1>,
     .write = setEyeRotation<1>,
     .lowest = -36000.0f,
     .highest = 36000.0f},
    {.id = 154,
     .owns = ownsEyes,
     .read = [](const GameObject& o) { return static_cast<float>(sceneryEyes(o).blinkSeed()); },
     .write = [](GameObject& o, float seed) { sceneryEyes(o).setBlinkSeed(static_cast<int32_t>(seed)); },
     .kind = PropertyValueKind::WholeNumber,
     .lowest = static_cast<float>(-Eyes::kSeedRange),
     .highest = static_cast<float>(Eyes::kSeedRange)},
}};

// An ObjectList row needs only its list accessor; the functions for the other two shapes stay
// null.
const std::array<LinkPropertyRow, 1> kSceneryLinkRows = {{
    {.id = 407, .owns = ownsTiedObjects, .shape = LinkShape::ObjectList, .list = tiedObjects},
}};

} // namespace

// The returned spans point into the two tables above and copy nothing. Those tables have static
// storage, which meets the rule that installed rows outlive the handler tables using them.
PropertyRowFamily sceneryPropertyRows() {
    return {kSceneryValueRows, kSceneryLinkRows};
}

} // namespace q
