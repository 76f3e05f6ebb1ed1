#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/GameObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for every class: answers the pair it was made for.
class PairObject : public q::GameObject {
public:
    PairObject(int32_t type, int32_t kind) : m_type(type), m_kind(kind) {}
    int32_t typeId() const override { return m_type; }
    int32_t kind() const override { return m_kind; }

private:
    int32_t m_type;
    int32_t m_kind;
};

class ObjectFactoryTest : public testing::Test {
protected:
    void SetUp() override {
        for (int32_t type = 0; type <= 40; ++type) {
            const bool kinds =
                type == 1 || type == 11 || type == 12 || type == 13 || type == 16 || type == 18;
            q::registerObjectCreator(
                type, [type, kinds](World*, int32_t kind) { return new PairObject(type, kinds ? kind : 0); });
        }
    }
    void TearDown() override { q::clearObjectCreators(); }
};

TEST_F(ObjectFactoryTest, PairsOutsideTheTableGiveNothing) {
    for (auto [type, kind] : {std::pair{1, 12},
                              {12, 9},
                              {16, 4},
                              {6, 0},
                              {14, 0},
                              {17, 0},
                              {30, 0},
                              {33, 0},
                              {37, 0},
                              {11, 5},
                              {13, 10},
                              {18, 3},
                              {-1, 0},
                              {12, 11}}) {
        EXPECT_EQ(q::objectFactoryCreate(nullptr, type, kind), nullptr) << type << "/" << kind;
    }
}

TEST_F(ObjectFactoryTest, KnownPairsReachTheirCreatorAndSingleClassTypesIgnoreTheKind) {
    std::unique_ptr<q::GameObject> obstacle(q::objectFactoryCreate(nullptr, 2, 5));
    ASSERT_NE(obstacle, nullptr);
    EXPECT_EQ(obstacle->typeId(), 2);
    EXPECT_EQ(obstacle->kind(), 0);
    std::unique_ptr<q::GameObject> event(q::objectFactoryCreate(nullptr, 12, 10));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind(), 10);
}

// Runs without the fixture, so no creator is registered for type 7 and the result must be null.
TEST(ObjectFactoryWithoutCreators, ATypeWhoseClassIsNotInstalledGivesNothing) {
    EXPECT_EQ(q::objectFactoryCreate(nullptr, 7, 0), nullptr);
}

} // namespace
