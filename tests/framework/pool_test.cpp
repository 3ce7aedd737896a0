// Type registries (Pool, Controllers), the cached lookups of BaseBehaviour and ComponentMap.
#include "dispatcher_support.h"
#include "framework/BaseBehaviour.h"
#include "framework/ComponentMap.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"

using namespace fwtest;
using Tarn::AnyRef;
using Tarn::Controllers;
using Tarn::Pool;

namespace {

using Registry = Fixture;

// Being an engine component is what keeps Pool::Get from building one on demand.
class Group : public engine::Component {};
class Marker : public engine::Component {};
// Gives the tests a component on which to call the lookups of BaseBehaviour.
class Lookup : public BaseBehaviour {};
// A plain record whose id shows which factory call made it.
struct Note {
    int id = 0;
};

TEST_F(Registry, PoolMakesRecordsOnceAndReplacedRecordsStayReadable) {
    Tarn::Game* a = Pool::Get<Tarn::Game>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Pool::Get<Tarn::Game>(), a);
    a->levelVer = 3;

    auto other = std::make_shared<Tarn::Game>();
    // Replacing the entry must not free the old record, because callers keep the raw pointers they
    // got from Get.
    Pool::Set<Tarn::Game>(other);
    EXPECT_EQ(Pool::Get<Tarn::Game>(), other.get());
    EXPECT_EQ(a->levelVer, 3);  // an earlier reader still holds a live record

    // A null raw pointer, an empty shared pointer and an empty AnyRef are each refused with the
    // same error, and the pooled entry stays as it was. The log count adds up over the test.
    Pool::Set<Tarn::PlayerSecret>(static_cast<Tarn::PlayerSecret*>(nullptr));
    EXPECT_EQ(log.Count("Cannot set null object to Pool"), 1);
    Tarn::PlayerSecret* kept = Pool::Get<Tarn::PlayerSecret>();
    Pool::Set<Tarn::PlayerSecret>(std::shared_ptr<Tarn::PlayerSecret>());
    EXPECT_EQ(Pool::Get<Tarn::PlayerSecret>(), kept);
    EXPECT_EQ(log.Count("Cannot set null object to Pool"), 2);

    Pool::Set(nullptr, AnyRef());
    EXPECT_EQ(log.Count("Cannot set null object to Pool"), 3);
}

TEST_F(Registry, PoolEntryOfAnotherTypeOrNullReadsAsNullWithoutMakingOne) {
    Tarn::PlayerSecret secret;
    // The untyped Set stores the value without matching it against its key. Get compares the types
    // and answers null on a mismatch.
    Pool::Set(&typeid(Tarn::Game), AnyRef::Borrow(&secret));
    EXPECT_EQ(Pool::Get<Tarn::Game>(), nullptr);
    // An entry that holds null still counts as an entry, so Get does not make a record. The second
    // read shows that the first one did not create it either.
    Pool::Set(&typeid(Note), AnyRef::Borrow<Note>(nullptr));
    EXPECT_EQ(Pool::Get<Note>(), nullptr);
    EXPECT_EQ(Pool::Get<Note>(), nullptr);
}

TEST_F(Registry, PoolHoldsSceneGroupsWithoutMakingThem) {
    EXPECT_EQ(Pool::Get<Group>(), nullptr);  // a component is never made outside the scene
    auto* g = scene().CreateObject("G")->Add<Group>();
    Pool::Set<Group>(g);
    EXPECT_EQ(Pool::Get<Group>(), g);
    // Entries are found by exact type, so asking for the base class does not reach the Group.
    EXPECT_EQ(Pool::Get<engine::Component>(), nullptr);  // stored under Group only
    scene().DestroyImmediate(g->entity());
    // A destroyed component reads as null instead of a dangling pointer.
    EXPECT_EQ(Pool::Get<Group>(), nullptr);
}

TEST_F(Registry, GetCreateCallsTheFactoryEveryTimeAndStoresNothing) {
    int calls = 0;
    Pool::SetCreate<Note>([&] {
        ++calls;
        return AnyRef::Own(std::make_shared<Note>(Note{calls}));
    });
    EXPECT_EQ(Pool::GetCreate<Note>()->id, 1);
    EXPECT_EQ(Pool::GetCreate<Note>()->id, 2);
    // The factory returns a Note under the key of Game, and the type check turns that into null.
    Pool::SetCreate<Tarn::Game>([] { return AnyRef::Own(std::make_shared<Note>()); });
    EXPECT_EQ(Pool::GetCreate<Tarn::Game>(), nullptr);
    Pool::ClearAllCreate();
    // With the factories cleared, a default record is made instead: its id is 0 and the call count
    // stays at 2.
    EXPECT_EQ(Pool::GetCreate<Note>()->id, 0);
    EXPECT_EQ(calls, 2);
}

TEST_F(Registry, ControllersStoreNullWithAnErrorAndForgetDestroyedOnes) {
    Controllers::Add<Probe>(nullptr);
    EXPECT_EQ(log.Count("add null controller"), 1);
    // The null is reported but still stored, so Has is true while Get gives null.
    EXPECT_TRUE(Controllers::Has<Probe>());
    EXPECT_EQ(Controllers::Get<Probe>(), nullptr);

    Probe* p = AddProbe(nullptr, "P");
    Controllers::Add(p);
    EXPECT_EQ(Controllers::Get<Probe>(), p);
    // Find matches by a base type, while Get asks for the registered type itself.
    EXPECT_EQ(Controllers::Find<Tarn::IEventListener>(), p);
    Probe* q = AddProbe(nullptr, "Q");
    Controllers::Add(q);
    EXPECT_EQ(Controllers::Get<Probe>(), q);
    scene().DestroyImmediate(q->entity());
    // Adding Q replaced P, and destroying Q does not bring P back.
    EXPECT_EQ(Controllers::Get<Probe>(), nullptr);
}

TEST_F(Registry, LookupsRecordTheirFirstAnswerEvenNull) {
    auto* holder = scene().CreateObject("Holder")->Add<Lookup>();
    // No Marker exists yet, so these three calls record null. The ones made after the markers are
    // added must still answer from those records.
    EXPECT_EQ(BaseBehaviour::SingleFind<Marker>(), nullptr);
    EXPECT_EQ(holder->SingleGet<Marker>(), nullptr);
    EXPECT_EQ(holder->SingleGetChild<Marker>(), nullptr);

    auto* own = holder->entity()->Add<Marker>();
    engine::Entity* hidden = scene().CreateInactive("Hidden", holder->entity());
    hidden->Add<Marker>();
    EXPECT_EQ(BaseBehaviour::SingleFind<Marker>(), nullptr);
    EXPECT_EQ(holder->SingleGet<Marker>(), nullptr);
    EXPECT_EQ(holder->SingleGetChild<Marker>(true), nullptr);

    holder->SingleClear<Marker>();  // only the scene-wide record is searched again
    EXPECT_EQ(BaseBehaviour::SingleFind<Marker>(), own);
    EXPECT_EQ(holder->SingleGet<Marker>(), nullptr);

    // A new holder has no records of its own, so its first search really runs and, with true,
    // includes inactive children.
    auto* fresh = scene().CreateObject("Fresh")->Add<Lookup>();
    auto* child = scene().CreateInactive("Child", fresh->entity())->Add<Marker>();
    EXPECT_EQ(fresh->SingleGetChild<Marker>(true), child);
    EXPECT_EQ(fresh->SingleGetChild<Marker>(false), child);  // recorded, whatever the flag
    // The scene-wide record is static and would outlast this test, so it is cleared at the end.
    holder->SingleClear<Marker>();
}

TEST_F(Registry, CreateIfNotExistMakesOncePerName) {
    auto* holder = scene().CreateObject("Holder")->Add<Lookup>();
    int made = 0;
    auto make = [&] {
        ++made;
        return std::make_shared<Note>(Note{made});
    };
    Note* a = holder->SingleCreateIfNotExist(make);
    // The default name is the full type name, so passing that name finds the record made without
    // one.
    Note* b = holder->SingleCreateIfNotExist(make, Tarn::FullTypeName<Note>());
    Note* c = holder->SingleCreateIfNotExist("other", make);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(Tarn::FullTypeName<Tarn::Game>(), "Tarn::Game");

    // Clears the record under the default name only, so make runs a third time there while "other"
    // still gives c.
    holder->SingleClear<Note>();
    EXPECT_NE(holder->SingleCreateIfNotExist(make), nullptr);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(holder->SingleCreateIfNotExist("other", make), c);
}

TEST(ComponentMapTest, RecyclesRemovedComponentsAndRefreshesIdCaches) {
    Tarn::ComponentMap<Note> map;
    Note* n1 = map.AddNew(1);
    map.AddNew(2);
    map.AddNew(3);
    // Reading the ids here fills the cached copies, so the reads after Remove show that the caches
    // are refreshed.
    EXPECT_EQ(map.GetArrayObjID(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(map.GetListObjID(), (std::vector<int>{1, 2, 3}));

    map.Remove(42);  // missing: nothing
    EXPECT_EQ(map.size(), 3u);
    // Marks the component so that it can be recognised when it comes back under id 9.
    n1->id = 7;
    map.Remove(1);
    EXPECT_FALSE(map.IsContain(1));
    EXPECT_EQ(map.GetArrayObjID(), (std::vector<int>{2, 3}));
    Note* reused = map.AddNew(9);
    EXPECT_EQ(reused, n1);
    EXPECT_EQ(map.Get(9).id, 7);  // recycled as it was

    EXPECT_THROW(map.AddNew(9), std::invalid_argument);
    EXPECT_THROW(map.Get(1), std::out_of_range);

    map.RemoveAll();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(map.GetArrayObjID().empty());
    // Four adds needed just three components because id 9 reused the first one, so three are free
    // at the end.
    EXPECT_EQ(map.pool().freeCount(), 3u);
}

}  // namespace
