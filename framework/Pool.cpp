/*
 * Holds the shared state behind the Pool templates: entries by type, factories by type, retired
 * owners and an index from pointer-type names to types. Stores go through Put, which keeps
 * entries, index and retired owners in step. Find reads an entry by type, while FindStored first
 * turns a name into a type and then uses Find.
 */
#include "framework/Pool.h"

#include "engine/core/Log.h"

namespace Tarn {
namespace {

struct PoolState {
    std::unordered_map<std::type_index, AnyRef> dict;
    std::unordered_map<std::type_index, Pool::Factory> dictCreate;
    std::vector<std::shared_ptr<void>> retired;  // replaced owned records, kept for old readers
    // typeid(T*)'s name -> typeid(T) for entries stored under their own type, for Lookup.
    std::unordered_map<std::string, std::type_index> byStored;
};

PoolState& State() {
    static PoolState s;
    return s;
}

}  // namespace

void Pool::LogNull() { engine::Log::Error("Cannot set null object to Pool"); }

void Pool::Set(const std::type_info* type, AnyRef obj) {
    if (!type) return LogNull();
    Put(*type, std::move(obj));
}

void Pool::Put(std::type_index type, AnyRef obj) {
    auto& s = State();
    // Must run before obj is moved from. An entry filed under a type other than its own gets no
    // name here.
    if (obj.type() && std::type_index(*obj.type()) == type) s.byStored.insert_or_assign(obj.storedPointer()->name(), type);
    auto it = s.dict.find(type);
    if (it == s.dict.end()) {
        s.dict.emplace(type, std::move(obj));
        return;
    }
    // Keeping the old owner leaves raw pointers from earlier Get calls valid; borrowed entries
    // have no owner to keep.
    if (it->second.owner()) s.retired.push_back(it->second.owner());
    it->second = std::move(obj);
}

const AnyRef* Pool::Find(std::type_index type) {
    auto& d = State().dict;
    auto it = d.find(type);
    return it == d.end() ? nullptr : &it->second;
}

const AnyRef* Pool::FindStored(const std::string& pointerName) {
    auto& s = State();
    auto it = s.byStored.find(pointerName);
    return it == s.byStored.end() ? nullptr : Find(it->second);
}

const Pool::Factory* Pool::FindFactory(std::type_index type) {
    auto& d = State().dictCreate;
    auto it = d.find(type);
    return it == d.end() ? nullptr : &it->second;
}

std::unordered_map<std::type_index, Pool::Factory>& Pool::Factories() { return State().dictCreate; }

void Pool::ClearAll() {
    ClearAllSingle();
    ClearAllCreate();
}

// Drops the pool's ownership of current and retired records, so pointers from Get may dangle
// afterwards; factories stay registered.
void Pool::ClearAllSingle() {
    State().dict.clear();
    State().retired.clear();
    State().byStored.clear();
}

void Pool::ClearAllCreate() { State().dictCreate.clear(); }

}  // namespace Tarn
