/*
 * Supplies the loaders for the scene graph's node classes and registers them under the class names
 * that documents use. A loader makes an empty node, then receives its parsed properties one at a
 * time through applyProperty. An override handles the pairs of type and name it knows and, as a
 * rule, passes the rest to the loader it derives from, ending at LayoutNodeLoader. A result of
 * true means that the name was understood, even if nothing changed; false marks it as unknown. The
 * loaders here have no fields, so all they work on comes in as arguments.
 */
#include "ui/reader/LayoutSceneLoaders.h"

#include "engine/core/base/EngineHooks.h"
#include "engine/core/files/FileUtils.h"
#include "engine/scene/menus/Menu.h"
#include "engine/scene/menus/MenuItemImage.h"
#include "engine/scene/node/Layer.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/LayerGradient.h"
#include "engine/scene/node/RGBAProtocol.h"
#include "engine/scene/particles/ParticleSystemQuad.h"
#include "engine/scene/sprites/Sprite.h"
#include "engine/scene/text/LabelBMFont.h"
#include "engine/scene/text/LabelTTF.h"
#include "engine/scene/textures/BlendProtocol.h"
#include "engine/scene/textures/Color4F.h"
#include "ui/reader/LayoutLoaderRegistry.h"
#include "ui/reader/LayoutNodeLoader.h"
#include "ui/reader/LayoutReader.h"

namespace engine::ui {

namespace {

// Opacity, colour and blend function through the node's colour and blend interfaces.
bool applyColourProperty(Node* node, uint32_t type, const std::string& name, const LayoutParsedValue& value) {
    // Type and name must both match. The result tells only whether this is one of the three colour
    // properties, not whether it took effect: "opacity" on a node that is no RGBAProtocol changes
    // nothing, yet returns true and so does not count as unknown.
    if (type == kLayoutByte && name == "opacity") {
        if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
            rgba->setOpacity(value.byte);
        return true;
    }
    if (type == kLayoutColor3 && name == "color") {
        if (auto* rgba = dynamic_cast<RGBAProtocol*>(node))
            rgba->setColor(value.color);
        return true;
    }
    if (type == kLayoutBlendFunc && name == "blendFunc") {
        if (auto* blend = dynamic_cast<BlendProtocol*>(node))
            blend->setBlendFunc(value.blend);
        return true;
    }
    // What false leads to is up to the caller: the sprite and label loaders go on to
    // LayoutNodeLoader, while LayerColorLoader returns it as its own answer.
    return false;
}

// The base of the other layer loaders, so the names it accepts also work on colour layers,
// gradients and menus. The casts to Layer are unchecked; a loader derived from this one must
// create a node that is a Layer.
class LayerLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return Layer::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        if (type == kLayoutCheck) {
            if (name == "isTouchEnabled") {
                static_cast<Layer*>(node)->setTouchEnabled(value.flag);
                return true;
            }
            if (name == "isAccelerometerEnabled") {
                static_cast<Layer*>(node)->setAccelerometerEnabled(value.flag);
                return true;
            }
            // These names are accepted without effect; returning true keeps them from being
            // treated as unknown.
            if (name == "isMouseEnabled" || name == "isKeyboardEnabled")
                return true;
        }
        return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
    }
};

class LayerColorLoader : public LayerLoader {
protected:
    // Starts out black with an alpha of 0, so the layer's colour stays invisible until the
    // document raises its opacity.
    Node* createNode(Node*, LayoutReader*) override { return LayerColor::create(Color4B{0, 0, 0, 0}); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        // For these three types the answer is final. A name that applyColourProperty does not
        // know, such as "startColor", gives false at once and is never offered to LayerLoader or
        // LayoutNodeLoader, so a new byte, colour or blend property added to those would not reach
        // this class.
        if (type == kLayoutColor3 || type == kLayoutByte || type == kLayoutBlendFunc)
            return applyColourProperty(node, type, name, value);
        return LayerLoader::applyProperty(node, parent, type, name, value, reader);
    }
};

// Derives from LayerLoader and not from LayerColorLoader, so colours and opacities are taken here
// only under their start and end names; a plain "color" or "opacity" goes on down the chain.
class LayerGradientLoader : public LayerLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return LayerGradient::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* layer = static_cast<LayerGradient*>(node);
        if (type == kLayoutColor3 && name == "startColor")
            layer->setStartColor(value.color);
        else if (type == kLayoutColor3 && name == "endColor")
            layer->setEndColor(value.color);
        else if (type == kLayoutByte && name == "startOpacity")
            layer->setStartOpacity(value.byte);
        else if (type == kLayoutByte && name == "endOpacity")
            layer->setEndOpacity(value.byte);
        else if (type == kLayoutPoint && name == "vector")
            layer->setVector(value.point);
        else if (type == kLayoutBlendFunc && name == "blendFunc")
            layer->setBlendFunc(value.blend);
        else
            return LayerLoader::applyProperty(node, parent, type, name, value, reader);
        // Reached by the branches that set something; the last one has already returned the base
        // loader's answer.
        return true;
    }
};

// Only the creation differs from a plain layer. Children are not filtered here: readNode finds out
// after adding a child whether the menu took it, and stops animating one that was refused.
class MenuLoader : public LayerLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return Menu::create(); }
};

class SpriteLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return Sprite::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* sprite = static_cast<Sprite*>(node);
        if (type == kLayoutSpriteFrame && name == "displayFrame") {
            // A frame that could not be found leaves the sprite as it was, but the name still
            // counts as understood.
            if (value.frame)
                sprite->setDisplayFrame(value.frame);
            return true;
        }
        // One property carries both axes, flag for x and flagY for y, and both are set each time,
        // so a false also undoes an earlier flip.
        if (type == kLayoutFlip && name == "flip") {
            sprite->setFlipX(value.flag);
            sprite->setFlipY(value.flagY);
            return true;
        }
        // A false here still lets LayoutNodeLoader try the name, so other byte and colour
        // properties are not cut off as they are in LayerColorLoader.
        if (applyColourProperty(node, type, name, value))
            return true;
        return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
    }
};

class LabelBMFontLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return LabelBMFont::createEmpty(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* label = static_cast<LabelBMFont*>(node);
        // Fetched for each property, so the hooks in place while the document loads are the ones
        // that count.
        const EngineHooks& hooks = engineHooks();
        // If there is no hook and the document's font does not resolve either, the label keeps the
        // font it had. The root path and the name are joined without a separator, so a folder has
        // to bring its own slash: "ui/" and "big.fnt" give "ui/big.fnt".
        if (type == kLayoutFontFile && name == "fntFile") {
            // The font of the current language, whatever the document names; without the game's
            // localisation, the document's font when it names a data file.
            if (hooks.localizedFontFile)
                label->setFntFile(hooks.localizedFontFile());
            else if (!FileUtils::instance()->resolveDataName(reader->rootPath() + value.text).empty())
                label->setFntFile(reader->rootPath() + value.text);
            return true;
        }
        // Without the localizedText hook the key itself becomes the visible text.
        if (type == kLayoutText && name == "string") {
            // The document holds a localisation key.
            label->setText(hooks.localizedText ? hooks.localizedText(value.text) : value.text);
            return true;
        }
        if (applyColourProperty(node, type, name, value))
            return true;
        return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
    }
};

// Unlike the bitmap font label, this one shows the document's text as it stands, with no
// localisation lookup. In its chain the call to applyColourProperty is a test that also does the
// work: when it returns true the property has been dealt with.
class LabelTTFLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return LabelTTF::createEmpty(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* label = static_cast<LabelTTF*>(node);
        // The value is not looked at, but the property still matters: a record without "fontName"
        // never gets here, and its label keeps the font it was created with.
        if (type == kLayoutFontTTF && name == "fontName")
            label->setFontName(kLayoutTrueTypeFont);
        else if (type == kLayoutText && name == "string")
            label->setText(value.text);
        else if (type == kLayoutFloatScale && name == "fontSize")
            label->setFontSize(value.number);
        else if (type == kLayoutIntegerLabelled && name == "horizontalAlignment")
            label->setHorizontalAlignment(value.integer);
        else if (type == kLayoutIntegerLabelled && name == "verticalAlignment")
            label->setVerticalAlignment(value.integer);
        else if (type == kLayoutSize && name == "dimensions")
            label->setDimensions(value.size);
        else if (applyColourProperty(node, type, name, value))
            return true;
        else
            return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
        return true;
    }
};

// Makes the placeholder for an embedded document, whose tree arrives ready built in
// value.embedded. Position, scale and the like are applied to the placeholder as to other nodes,
// and readNode copies them to the embedded root once all properties are done, so it makes no
// difference where "ccbFile" stands among them.
class LayoutFileLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return LayoutFile::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        if (type == kLayoutFile && name == "ccbFile") {
            // A null root is passed on as well; readNode then leaves the placeholder in the tree.
            if (auto* file = dynamic_cast<LayoutFile*>(node))
                file->setEmbeddedRoot(value.embedded);
            return true;
        }
        return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
    }
};

class MenuItemImageLoader : public LayoutNodeLoader {
protected:
    Node* createNode(Node*, LayoutReader*) override { return MenuItemImage::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* item = static_cast<MenuItemImage*>(node);
        if (type == kLayoutCheck && name == "isEnabled") {
            item->setEnabled(value.flag);
        } else if (type == kLayoutBlock && name == "block") {
            // Target and handler are set together, and only when a handler was found; otherwise
            // the item keeps what it had.
            if (value.menuHandler)
                item->setTarget(value.target, value.menuHandler);
        } else if (type == kLayoutSpriteFrame && name == "normalSpriteFrame") {
            // The three frames are independent: one that is not found leaves its own state
            // unchanged and does not stop the others.
            if (value.frame)
                item->setNormalSpriteFrame(value.frame);
        } else if (type == kLayoutSpriteFrame && name == "selectedSpriteFrame") {
            if (value.frame)
                item->setSelectedSpriteFrame(value.frame);
        } else if (type == kLayoutSpriteFrame && name == "disabledSpriteFrame") {
            if (value.frame)
                item->setDisabledSpriteFrame(value.frame);
        } else {
            return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
        }
        return true;
    }
};

class ParticleSystemQuadLoader : public LayoutNodeLoader {
protected:
    // Particle counts a document may ask for; more is taken as damage and ignored.
    static constexpr int32_t kMaxParticles = 100000;

    Node* createNode(Node*, LayoutReader*) override { return ParticleSystemQuad::create(); }
    bool applyProperty(Node* node, Node* parent, uint32_t type, const std::string& name,
                       const LayoutParsedValue& value, LayoutReader* reader) override {
        auto* system = static_cast<ParticleSystemQuad*>(node);
        using Pair = void (ParticleSystem::*)(float);
        // Ties a property name to the two setters it feeds. Pair is the type of a single setter
        // that takes one float, so each row holds two of them.
        struct VarSetter {
            const char* name;
            Pair value;
            Pair variance;
        };
        // Built on the first call and shared by later ones. A further property with a variance
        // needs only a row here, provided that both its setters belong to ParticleSystem and take
        // a float.
        static const VarSetter kVars[] = {
            {"life", &ParticleSystem::setLife, &ParticleSystem::setLifeVar},
            {"startSize", &ParticleSystem::setStartSize, &ParticleSystem::setStartSizeVar},
            {"endSize", &ParticleSystem::setEndSize, &ParticleSystem::setEndSizeVar},
            {"startSpin", &ParticleSystem::setStartSpin, &ParticleSystem::setStartSpinVar},
            {"endSpin", &ParticleSystem::setEndSpin, &ParticleSystem::setEndSpinVar},
            {"angle", &ParticleSystem::setAngle, &ParticleSystem::setAngleVar},
            {"speed", &ParticleSystem::setSpeed, &ParticleSystem::setSpeedVar},
            {"tangentialAccel", &ParticleSystem::setTangentialAccel, &ParticleSystem::setTangentialAccelVar},
            {"radialAccel", &ParticleSystem::setRadialAccel, &ParticleSystem::setRadialAccelVar},
            {"startRadius", &ParticleSystem::setStartRadius, &ParticleSystem::setStartRadiusVar},
            {"endRadius", &ParticleSystem::setEndRadius, &ParticleSystem::setEndRadiusVar},
            {"rotatePerSecond", &ParticleSystem::setRotatePerSecond, &ParticleSystem::setRotatePerSecondVar},
        };
        // The value travels in x and its variance in y: "life" with 2 and 0.5 calls setLife(2) and
        // setLifeVar(0.5). A name missing from the table falls through to LayoutNodeLoader, since
        // no branch below takes this type.
        if (type == kLayoutFloatVar) {
            for (const VarSetter& setter : kVars) {
                if (name == setter.name) {
                    (system->*setter.value)(value.x);
                    (system->*setter.variance)(value.y);
                    return true;
                }
            }
        }
        if (type == kLayoutIntegerLabelled && name == "emitterMode")
            system->setEmitterMode(value.integer);
        else if (type == kLayoutPoint && name == "posVar")
            system->setPosVar(value.point);
        else if (type == kLayoutPoint && name == "gravity")
            system->setGravity(value.point);
        else if (type == kLayoutFloat && name == "emissionRate")
            system->setEmissionRate(value.number);
        else if (type == kLayoutFloat && name == "duration")
            system->setDuration(value.number);
        else if (type == kLayoutInteger && name == "totalParticles") {
            // The range is tested on the signed number, before the cast, which would turn -1 into
            // 4294967295. Both 0 and 100000 are accepted; 100001 leaves the count unchanged.
            if (value.integer >= 0 && value.integer <= kMaxParticles)
                system->setTotalParticles(static_cast<uint32_t>(value.integer));
        } else if (type == kLayoutColor4Var && (name == "startColor" || name == "endColor")) {
            // The first four floats are the colour and the last four its variance: 1, 0.5, 0, 1,
            // 0.1, 0, 0, 0 gives the colour (1, 0.5, 0, 1) with a variance of 0.1 on the first
            // channel alone.
            const Color4F color{value.floats[0], value.floats[1], value.floats[2], value.floats[3]};
            const Color4F variance{value.floats[4], value.floats[5], value.floats[6], value.floats[7]};
            if (name == "startColor") {
                system->setStartColor(color);
                system->setStartColorVar(variance);
            } else {
                // The outer condition lets in just two names, so this branch is "endColor".
                system->setEndColor(color);
                system->setEndColorVar(variance);
            }
        } else if (type == kLayoutTexture && name == "texture") {
            if (value.texture)
                system->setTexture(value.texture);
        } else if (type == kLayoutBlendFunc && name == "blendFunc")
            system->setBlendFunc(value.blend);
        else
            return LayoutNodeLoader::applyProperty(node, parent, type, name, value, reader);
        return true;
    }
};

} // namespace

// The strings must match the class names written in the documents, whatever the C++ types are
// called. readNode gives up on a record whose class has no loader, and its children are then not
// read either.
void registerSceneGraphLoaders(LayoutLoaderRegistry* registry) {
    registry->registerNew<LayoutNodeLoader>("CCNode");
    registry->registerNew<LayerLoader>("CCLayer");
    registry->registerNew<LayerColorLoader>("CCLayerColor");
    registry->registerNew<LayerGradientLoader>("CCLayerGradient");
    registry->registerNew<SpriteLoader>("CCSprite");
    registry->registerNew<LabelBMFontLoader>("CCLabelBMFont");
    registry->registerNew<LabelTTFLoader>("CCLabelTTF");
    // Loaders should stay free of per-node state: handling this node's properties can read a whole
    // nested document, which may need the same loaders again before the outer call has returned.
    registry->registerNew<LayoutFileLoader>("CCBFile");
    registry->registerNew<MenuLoader>("CCMenu");
    registry->registerNew<MenuItemImageLoader>("CCMenuItemImage");
    registry->registerNew<ParticleSystemQuadLoader>("CCParticleSystemQuad");
}

} // namespace engine::ui
