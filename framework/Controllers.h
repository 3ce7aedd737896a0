#pragma once
// Static registry of controllers, one per type. Entries are never removed; one for a destroyed
// controller reads as null until another controller of that type registers.
#include <string>
#include <typeindex>
#include <unordered_map>

#include "framework/Pool.h"

namespace Tarn {

class Controllers {
public:
    // Stores controller under T, replacing any earlier entry. Null is logged ("add null
    // controller") and still stored.
    template <class T>
    static void Add(T* controller) {
        if (!controller) LogNull();
        Dict()[typeid(T)] = AnyRef::Borrow<T>(controller);
        ByStored().insert_or_assign(typeid(T*).name(), typeid(T));
    }
    // The entry under T when there is one and it is a T; otherwise null.
    template <class T>
    static T* Get() {
        auto& d = Dict();
        auto it = d.find(typeid(T));
        return it == d.end() ? nullptr : it->second.template As<T>();
    }
    // The controller under T, for callers that only declare T (the framework reaching the services
    // facade): found by typeid(T*), which needs no complete T.
    template <class T>
    static T* Lookup() {
        const AnyRef* e = FindStored(typeid(T*).name());
        return e ? e->template AsStored<T>() : nullptr;
    }
    // The first registered controller that is an I (for interfaces a controller of a higher layer
    // implements, so lower layers reach it without naming its type). Null when none is.
    template <class I>
    static I* Find() {
        for (auto& [type, entry] : Dict())
            if (I* p = entry.template As<I>()) return p;
        return nullptr;
    }
    // Whether anything (even null) was stored under T.
    template <class T>
    static bool Has() {
        return Dict().count(typeid(T)) != 0;
    }
    // Forgets every entry. The game never calls it; tests start from an empty registry with it.
    static void Clear() {
        Dict().clear();
        ByStored().clear();
    }

private:
    static void LogNull();
    static std::unordered_map<std::type_index, AnyRef>& Dict();
    // typeid(T*)'s name -> typeid(T): by name, as AnyRef::AsStored compares.
    static std::unordered_map<std::string, std::type_index>& ByStored();
    static const AnyRef* FindStored(const std::string& pointerName);
};

}  // namespace Tarn
