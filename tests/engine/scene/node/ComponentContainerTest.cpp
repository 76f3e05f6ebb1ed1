/*
 * Checks how a node takes in, updates and lets go of its components, with names as the keys. Each
 * component writes its enter, exit, update and destruction to the fixture's log, so the tests can
 * compare both the calls and their order. Reference counts matter throughout: a test that releases
 * its own reference leaves the node as the owner, and removal then destroys the component at once.
 */
#include "tests/support/SceneTestSupport.h"

#include "engine/core/runtime/Scheduler.h"
#include "engine/scene/node/Component.h"

using namespace engine;

namespace {

// A component that notes what happens to it.
class RecordingComponent : public Component {
public:
    RecordingComponent(std::string name, Log* log) : Component(std::move(name)), log(log) {}
    // The name belongs to the base class, which is still whole while this destructor runs, so it
    // can be read here.
    ~RecordingComponent() override { log->push_back(getName() + " destroyed"); }

    void onEnter() override { log->push_back(getName() + " enter"); }
    void onExit() override { log->push_back(getName() + " exit"); }
    void update(float dt) override { log->push_back(formatText((getName() + " update %g").c_str(), dt)); }

    Log* log;
};

class ComponentContainerTest : public SceneGraphTest {
protected:
    // A component owned by the test until it releases it.
    RecordingComponent* make(const char* name) { return new RecordingComponent(name, &log); }
};

TEST_F(ComponentContainerTest, NameInUseIsRefusedAndTheFirstStays) {
    Node* node = Node::create();
    RecordingComponent* first = make("mover");
    RecordingComponent* second = make("mover");
    EXPECT_TRUE(node->addComponent(first));
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(second->getOwner(), nullptr);
    // A single entry: the refused component gets neither an owner nor an enter call, and the
    // update below reaches only the first.
    EXPECT_EQ(log, (Log{"mover enter"}));
    log.clear();

    node->update(0.5f);
    EXPECT_EQ(log, (Log{"mover update 0.5"}));
    second->release();
    first->release();
}

TEST_F(ComponentContainerTest, RemovalLetsTheComponentExitAndGo) {
    Node* node = Node::create();
    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    node->addComponent(a);
    node->addComponent(b);
    // With these references gone the node alone holds both components, so a removal shows as an
    // exit followed by the destruction.
    a->release();
    b->release();
    log.clear();

    EXPECT_FALSE(node->removeComponentByName("missing"));
    EXPECT_TRUE(node->removeComponentByName("a"));
    EXPECT_EQ(log, (Log{"a exit", "a destroyed"}));
    log.clear();

    RecordingComponent* stranger = make("b"); // same name, not the stored one
    // The call returns true although this object was never added, and the empty log shows that the
    // stored "b" neither exited nor died.
    EXPECT_TRUE(node->removeComponent(stranger));
    EXPECT_TRUE(log.empty());
    stranger->release();
    // Releasing the stranger logs its own destruction, which must not count in the next check.
    log.clear();

    // The extra reference lets b outlive its removal, so its owner can still be read and the log
    // holds the exit alone.
    b->retain();
    EXPECT_TRUE(node->removeComponent(b));
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(log, (Log{"b exit"}));
    b->release();
}

// A node that never had a component reports failure for both kinds of removal, and its update
// passes without a call.
TEST_F(ComponentContainerTest, WithoutComponentsRemovalFails) {
    Node* node = Node::create();
    RecordingComponent* component = make("a");
    EXPECT_FALSE(node->removeComponent(component));
    EXPECT_FALSE(node->removeComponentByName("a"));
    node->update(1.0f);
    EXPECT_TRUE(log.empty());
    component->release();
}

TEST_F(ComponentContainerTest, RemovingAllUnschedulesTheOwnersUpdate) {
    auto* scene = Scene::create();
    director()->runWithScene(scene);
    // Puts the scene in place before the node is added, so that the scheduled update arrives with
    // the frames below.
    frame();
    Node* node = Node::create();
    scene->addChild(node);
    RecordingComponent* a = make("a");
    RecordingComponent* b = make("b");
    node->addComponent(a);
    node->addComponent(b);
    a->release();
    b->release();
    log.clear();
    node->scheduleUpdate();
    frame(0.25f);
    EXPECT_EQ(log, (Log{"a update 0.25", "b update 0.25"})); // in the order they were added
    log.clear();

    node->removeAllComponents();
    // Each component exits and is destroyed before the next one exits.
    EXPECT_EQ(log, (Log{"a exit", "a destroyed", "b exit", "b destroyed"}));
    log.clear();
    frame(0.25f);
    EXPECT_TRUE(log.empty());
}

// The components go with their node, exiting first.
TEST_F(ComponentContainerTest, NodeDestructionRemovesItsComponents) {
    // Made with new and not with create(), so the release below drops the last reference and
    // destroys the node at once.
    auto* node = new Node();
    RecordingComponent* a = make("a");
    node->addComponent(a);
    a->release();
    log.clear();
    node->release();
    EXPECT_EQ(log, (Log{"a exit", "a destroyed"}));
}

} // namespace
