// The object and checkpoint limits of the editor and the notices they show: soft warnings near a
// limit, the hard texts at it and for every refusal.
#include "EditorSceneFixture.h"

#include "editor/popups/EditorWarningLayer.h"
#include "engine/core/containers/Array.h"
#include "engine/scene/text/LabelBMFont.h"
#include "game/objects/core/ObjectTypes.h"

#include <string>
#include <vector>

namespace {

// A plain object without a body, or anything else of the type: it only counts.
class Counted : public q::GameObject {
public:
    // Defaults to the plain base type; a braced type, as for `checkpointCopy`, makes the object
    // report itself as something else without building a real one.
    explicit Counted(int32_t type = q::ObjectType::Base) : m_type(type) {}
    int32_t typeId() const override { return m_type; }

private:
    int32_t m_type;
};

// The tests call the controller's checks directly. These return true for a refusal and leave a
// notice layer in the scene, which `takeNotice` reads and clears.
class EditorLimitsGlTest : public EditorSceneFixture {
protected:
    // The level's object list holds exactly `count` objects: plain ones are added or, newest first,
    // taken away again.
    void fillTo(int32_t count) {
        // At most one of the two loops does any work. Each relies on its call changing
        // `m_levelObjects` at once; otherwise it would not end. Going from 10000 to 9995 skips the
        // first loop and removes five objects.
        while (static_cast<int32_t>(world->m_levelObjects.size()) < count) {
            world->addObject(new Counted(), true, false);
        }
        while (static_cast<int32_t>(world->m_levelObjects.size()) > count) {
            world->removeObject(world->m_levelObjects.back(), true);
        }
    }
    // The level holds `count` checkpoints (the sample level starts with three).
    void checkpointsTo(int32_t count) {
        // This only adds: asked for fewer checkpoints than the level has, it does nothing, so the
        // tests remove the surplus themselves.
        while (static_cast<int32_t>(world->checkpoints().list().size()) < count) {
            addCheckpoint();
        }
    }
    void addCheckpoint() {
        auto* checkpoint = new q::Checkpoint(World::instance());
        // The x grows with the number already there, so no two added checkpoints share a place:
        // with three in the level the next stands at 15, the one after at 16.
        const float x = 12.0f + static_cast<float>(world->checkpoints().list().size());
        checkpoint->setPlacementAll(q::Position{x, 2.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
        world->addObject(checkpoint, true, false);
    }
    // Every entry is the same pointer to a fixture member, so ten objects are ten times `&filler`.
    // That is enough for checks that go by number and type; the entries are not in the level and
    // must not be added to it or deleted.
    std::vector<q::GameObject*> objects(int32_t count, int32_t type) {
        std::vector<q::GameObject*> made;
        for (int32_t i = 0; i < count; ++i) {
            made.push_back(type == q::ObjectType::Checkpoint ? static_cast<q::GameObject*>(&checkpointCopy)
                                                             : static_cast<q::GameObject*>(&filler));
        }
        return made;
    }
    // The notice on screen ("" without one) as "title | message"; it goes, so that the next may come.
    std::string takeNotice() {
        // A missing child and a child of another class both end as null here, so both read as no
        // notice.
        auto* warning = dynamic_cast<EditorWarningLayer*>(scene->findChildByTag(EditorWarningLayer::kTag));
        if (!warning) {
            return "";
        }
        auto text = [](engine::Node* node) {
            auto* label = dynamic_cast<engine::LabelBMFont*>(node);
            // A missing label or one of another class gives "?", which fails the comparison with a
            // readable text instead of crashing.
            return label ? label->getText() : std::string("?");
        };
        // The text is copied out before the layer goes, since the labels are the layer's own.
        const std::string notice = text(warning->titleLabel()) + " | " + text(warning->messageLabel());
        scene->removeChildWithCleanup(warning, true);
        return notice;
    }

    Counted filler;
    Counted checkpointCopy{q::ObjectType::Checkpoint};
    // The texts, once the fixture has loaded them.
    static std::string softObjects() { return localizedText("EDITOR_WARNING_OBJECT_LIMIT_WARNING_TITLE"); }
    static std::string hardObjects() {
        // Joined with the same " | " as in `takeNotice`, so that title and message are compared in
        // one go.
        return localizedText("EDITOR_WARNING_OBJECT_LIMIT_TITLE") + " | " +
               localizedText("EDITOR_WARNING_OBJECT_LIMIT_MESSAGE");
    }
    static std::string hardCheckpoints() {
        return localizedText("EDITOR_WARNING_CHECKPOINT_LIMIT_TITLE") + " | " +
               localizedText("EDITOR_WARNING_CHECKPOINT_LIMIT_MESSAGE");
    }
};

TEST_F(EditorLimitsGlTest, ObjectsNearAndAtTheLimit) {
    ASSERT_NE(start(), nullptr);
    // The number in the message includes the object about to be added: 9950 in the level and one
    // duplicate give 9951.
    const std::string soft9951 = softObjects() + " | This level holds 9951 of at most 10000 objects.";
    struct Case {
        const char* name;
        int32_t levelObjects;
        int32_t added; // objects duplicated, or with `catalogue` one object of the catalogue
        bool catalogue;
        // Reaching the limit is still allowed, passing it is not: 9999 + 1 = 10000 goes through
        // with the hard text, 9995 + 10 = 10005 is refused.
        bool refused;
        std::string notice;
    } cases[] = {
        {"a duplicate past 9900", 9950, 1, false, false, soft9951},
        {"one object of the catalogue past 9900", 9950, 1, true, false, ""},
        {"a duplicate reaching the limit", 9999, 1, false, false, hardObjects()},
        {"one object of the catalogue at the limit", 10000, 1, true, true, hardObjects()},
        {"ten duplicates past the limit are refused whole", 9995, 10, false, true, hardObjects()},
        {"a duplicate far below", 100, 1, false, false, ""},
    };
    for (const Case& c : cases) {
        // Sets the exact number anew for each row, so a row does not depend on what the one before
        // left behind.
        fillTo(c.levelObjects);
        // The catalogue check takes only a type and asks about one object of it; the duplicate
        // check takes the list of objects to be copied.
        const bool refused = c.catalogue
                                 ? controller->checkCatalogueLimit(q::ObjectType::Obstacle)
                                 : controller->checkObjectLimit(objects(c.added, q::ObjectType::Base), true);
        EXPECT_EQ(refused, c.refused) << c.name;
        EXPECT_EQ(takeNotice(), c.notice) << c.name;
        if (!c.catalogue) {
            // The same question without warnings must give the same answer. It comes after
            // `takeNotice`, so a notice found now could only stem from this call.
            EXPECT_EQ(controller->checkObjectLimit(objects(c.added, q::ObjectType::Base), false), c.refused)
                << c.name;
            EXPECT_EQ(takeNotice(), "") << c.name << ": without warnings nothing shows";
        }
    }
}

TEST_F(EditorLimitsGlTest, CheckpointsWarnOnceThenAtTheLimitAndRefuseWithTheHardTexts) {
    ASSERT_NE(start(), nullptr);
    const std::string soft31 = localizedText("EDITOR_WARNING_CHECKPOINT_LIMIT_WARNING_TITLE") +
                               " | This level has 31 of at most 35 checkpoints.";
    // Adds 27 to the sample level's three, so the first step below asks about the 31st.
    checkpointsTo(30);
    struct Step {
        const char* name;
        bool refused;
        std::string notice;
    } steps[] = {
        {"the 31st", false, soft31},
        {"the 32nd", false, ""},
        {"the 33rd", false, ""},
        {"the 34th", false, ""},
        {"the 35th", false, hardCheckpoints()},
        {"the 36th", true, hardCheckpoints()},
    };
    for (const Step& step : steps) {
        // The check comes before the checkpoint is placed: "the 35th" is asked with 34 in the
        // level and accepted, though already with the hard texts.
        const bool refused = controller->checkCatalogueLimit(q::ObjectType::Checkpoint);
        EXPECT_EQ(refused, step.refused) << step.name;
        EXPECT_EQ(takeNotice(), step.notice) << step.name;
        // Only accepted steps place a checkpoint. Five of the six do, so the level goes from 30 to
        // 35 and the refused one leaves it there.
        if (!refused) {
            addCheckpoint();
        }
    }
    // Three duplicated checkpoints on 33 would make 36: refused with the hard texts although the
    // soft warning was shown before.
    while (world->checkpoints().list().size() > 33) {
        // Takes two away, from 35 to 33.
        world->removeObject(world->checkpoints().list().back(), true);
    }
    EXPECT_TRUE(controller->checkObjectLimit(objects(3, q::ObjectType::Checkpoint), true));
    EXPECT_EQ(takeNotice(), hardCheckpoints());

    // A new level shows the soft warning again.
    controller->levelReplaced(true, false);
    while (world->checkpoints().list().size() > 30) {
        // From 33 back to 30, so that the next check again asks about the 31st and must give the
        // very text of the first step.
        world->removeObject(world->checkpoints().list().back(), true);
    }
    EXPECT_FALSE(controller->checkCatalogueLimit(q::ObjectType::Checkpoint));
    EXPECT_EQ(takeNotice(), soft31);
}

TEST_F(EditorLimitsGlTest, OneNoticeAtATimeAndSavedGroupsAreRefused) {
    ASSERT_NE(start(), nullptr);
    fillTo(9950);
    // This notice is left on screen on purpose: the refusal below has to meet it.
    EXPECT_FALSE(controller->checkObjectLimit(objects(1, q::ObjectType::Base), true));
    auto* first = scene->findChildByTag(EditorWarningLayer::kTag);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getZOrder(), EditorWarningLayer::kZOrder);
    fillTo(10000);
    EXPECT_TRUE(controller->checkCatalogueLimit(q::ObjectType::Obstacle));
    EXPECT_EQ(scene->findChildByTag(EditorWarningLayer::kTag), first) << "the first notice stays alone";
    // `findChildByTag` gives just one child, so a second notice with the same tag would go unseen;
    // the children are therefore counted one by one.
    int notices = 0;
    engine::Array* children = scene->getChildren();
    for (uint32_t i = 0; children && i < children->count(); ++i) {
        notices +=
            static_cast<engine::Node*>(children->objectAtIndex(i))->getTag() == EditorWarningLayer::kTag ? 1
                                                                                                         : 0;
    }
    EXPECT_EQ(notices, 1);
    takeNotice();
    fillTo(9950);
    // Refused at 9950 objects, so the limit is not the reason, and no notice appears.
    EXPECT_TRUE(controller->checkCatalogueLimit(q::ObjectType::GroupIcon))
        << "no favourites: no saved groups";
    EXPECT_EQ(takeNotice(), "");
    // 9950 + 50 is exactly the 10000 allowed; one more is refused.
    EXPECT_TRUE(ObjectGroupSelection::cloneWithinLimit(objects(50, q::ObjectType::Base)));
    EXPECT_FALSE(ObjectGroupSelection::cloneWithinLimit(objects(51, q::ObjectType::Base)));
    EXPECT_EQ(takeNotice(), "") << "the selection's clone check shows nothing";
}

} // namespace
