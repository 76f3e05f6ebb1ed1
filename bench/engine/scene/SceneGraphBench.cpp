// Costs of the scene graph per node: visiting a tree of 10,000 nodes (cached transforms, transforms
// recomputed, children re-sorted, and only the matrix-stack work a visit does), drawing 10,000 colour
// layers, and a director frame with 10,000 per-frame updates or timers against calling the same
// updates in a plain loop. Each figure is per node ("per_node", in seconds); compare figures within
// one run.

#include "bench/support/BenchGL.h"

#include "engine/core/gl/GL.h"
#include "engine/core/math/Matrix4.h"
#include "engine/core/math/MatrixStack.h"
#include "engine/scene/director/Director.h"
#include "engine/scene/node/LayerColor.h"
#include "engine/scene/node/Node.h"
#include "engine/scene/node/Scene.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

constexpr int kNodes = 10000;
constexpr int kBranches = 100; // the tree: a root, 100 branches, 99 leaves under each

void perNode(benchmark::State& state, int nodes) {
    state.SetItemsProcessed(state.iterations() * nodes);
    state.counters["per_node"] = benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

// A node that counts its updates and timer calls.
class CountingNode : public Node {
public:
    void update(float) override { ++updates; }
    void tick(float) { ++ticks; }
    long updates = 0;
    long ticks = 0;
};

// A tree of kNodes nodes, each slightly moved and turned, so every transform does real work.
template <class NodeType> Node* buildTree(std::vector<Node*>* all = nullptr) {
    auto* root = new NodeType();
    if (all)
        all->push_back(root);
    int made = 1;
    for (int b = 0; b < kBranches && made < kNodes; ++b) {
        auto* branch = new NodeType();
        branch->setPosition(Point(static_cast<float>(b), 1.0f));
        branch->setRotation(static_cast<float>(b));
        root->addChild(branch);
        branch->release();
        if (all)
            all->push_back(branch);
        ++made;
        for (int l = 0; l < kNodes / kBranches - 1 && made < kNodes; ++l) {
            auto* leaf = new NodeType();
            leaf->setPosition(Point(1.0f, static_cast<float>(l)));
            leaf->setScale(1.01f);
            branch->addChildWithZ(leaf, l % 3 - 1);
            leaf->release();
            if (all)
                all->push_back(leaf);
            ++made;
        }
    }
    return root;
}

void BM_VisitCachedTransforms(benchmark::State& state) {
    Node* root = buildTree<Node>();
    root->visit();
    for (auto _ : state)
        root->visit();
    perNode(state, kNodes);
    root->release();
}
BENCHMARK(BM_VisitCachedTransforms);

void BM_VisitRecomputedTransforms(benchmark::State& state) {
    std::vector<Node*> all;
    Node* root = buildTree<Node>(&all);
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.5f;
        for (Node* node : all)
            node->setRotation(angle);
        root->visit();
    }
    perNode(state, kNodes);
    root->release();
}
BENCHMARK(BM_VisitRecomputedTransforms);

void BM_VisitResortedChildren(benchmark::State& state) {
    std::vector<Node*> all;
    Node* root = buildTree<Node>(&all);
    root->visit();
    for (auto _ : state) {
        // Every leaf moves on top of its equals: every branch sorts again.
        for (size_t i = kBranches + 1; i < all.size(); i += 1)
            all[i]->setZOrder(all[i]->getZOrder());
        root->visit();
    }
    perNode(state, kNodes);
    root->release();
}
BENCHMARK(BM_VisitResortedChildren);

// The matrix-stack work of a visit alone: push, the node's matrix multiplied on, pop.
void BM_MatrixStackOnly(benchmark::State& state) {
    Matrix4 m;
    affineTransformToMatrix(affineTransformMake(0.9f, 0.1f, -0.1f, 0.9f, 3.0f, 4.0f), &m);
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) {
            pushMatrix();
            Matrix4 converted;
            affineTransformToMatrix(affineTransformMake(0.9f, 0.1f, -0.1f, 0.9f, 3.0f, 4.0f), &converted);
            multiplyMatrix(&converted);
            popMatrix();
        }
        benchmark::ClobberMemory();
    }
    perNode(state, kNodes);
}
BENCHMARK(BM_MatrixStackOnly);

// A director frame whose scene holds kNodes nodes with a per-frame update (or a timer), hidden so
// that the frame's cost is the scheduler's.
void frameWithScheduledNodes(benchmark::State& state, bool timers) {
    Director* director = Director::instance();
    Scene* scene = Scene::create();
    auto* holder = Node::create();
    holder->setVisible(false);
    scene->addChild(holder);
    std::vector<CountingNode*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        auto* node = new CountingNode();
        holder->addChild(node);
        node->release();
        if (timers)
            node->schedule(static_cast<ScheduleSelector>(&CountingNode::tick));
        else
            node->scheduleUpdate();
        nodes.push_back(node);
    }
    director->runWithScene(scene);
    const float dt = 1.0f / 60.0f;
    director->mainLoop(&dt);
    director->mainLoop(&dt);
    for (auto _ : state)
        director->mainLoop(&dt);
    perNode(state, kNodes);
    if (nodes.front()->updates + nodes.front()->ticks < static_cast<long>(state.iterations()))
        state.SkipWithError("the nodes were not called every frame");
    director->end();
    director->mainLoop(nullptr);
}

void BM_FrameWithScheduledUpdates(benchmark::State& state) {
    frameWithScheduledNodes(state, false);
}
BENCHMARK(BM_FrameWithScheduledUpdates);

void BM_FrameWithTimers(benchmark::State& state) {
    frameWithScheduledNodes(state, true);
}
BENCHMARK(BM_FrameWithTimers);

// The same updates called in a plain loop: what the scheduler adds is the difference.
void BM_UpdatesInAPlainLoop(benchmark::State& state) {
    std::vector<Node*> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(new CountingNode());
    for (auto _ : state) {
        for (Node* node : nodes)
            node->update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    perNode(state, kNodes);
    for (Node* node : nodes)
        node->release();
    Director* director = Director::instance();
    director->end();
    director->mainLoop(nullptr);
}
BENCHMARK(BM_UpdatesInAPlainLoop);

// kNodes colour layers of 2 × 2 points drawn by one frame (GL through Mesa; needs a display).
void BM_DrawColourLayers(benchmark::State& state) {
    bench::GLWindow window;
    if (!window.isOpen()) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::useOffscreenView();
    Director* director = Director::instance();
    Scene* scene = Scene::create();
    for (int i = 0; i < kNodes; ++i) {
        LayerColor* layer = LayerColor::createWithSize(Color4B{255, 0, 0, 255}, 2, 2);
        layer->setPosition(Point(static_cast<float>(i % 60), static_cast<float>(i / 60 % 60)));
        scene->addChild(layer);
    }
    director->runWithScene(scene);
    const float dt = 1.0f / 60.0f;
    director->mainLoop(&dt);
    unsigned char pixel[4];
    for (auto _ : state) {
        director->mainLoop(&dt);
        // Waits for the renderer, so that the rasterising is counted too.
        gl.readPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
    perNode(state, kNodes);
    director->end();
    director->mainLoop(nullptr);
}
BENCHMARK(BM_DrawColourLayers)->Unit(benchmark::kMillisecond);

} // namespace
