#pragma once
// Base of the game's scene components: cached, type-keyed lookups of components on the object,
// below it, in the whole scene, and of lazily created objects. A lookup is done once and its
// result recorded, null included; later calls return the record.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "framework/Pool.h"

namespace Tarn {
// Readable full name of a type, e.g. "Tarn::Game".
std::string FullTypeName(const std::type_info& type);
template <class T>
std::string FullTypeName() {
    return FullTypeName(typeid(T));
}
}  // namespace Tarn

class BaseBehaviour : public engine::Component {
public:
    // Scene-wide search for one active T, done once per T for the whole run (scene loads too).
    template <class T>
    static T* SingleFind() {
        auto& d = FindDictionary();
        auto it = d.find(typeid(T));
        if (it == d.end()) {
            T* found = nullptr;
            if (auto* rt = engine::Runtime::Current()) found = rt->scene().template FindFirst<T>();
            it = d.emplace(typeid(T), Tarn::AnyRef::Borrow<T>(found)).first;
        }
        return it->second.template As<T>();
    }

    // A T on this component's own object, looked up once.
    template <class T>
    T* SingleGet() {
        auto it = GetDictionary.find(typeid(T));
        if (it == GetDictionary.end())
            it = GetDictionary.emplace(typeid(T), Tarn::AnyRef::Borrow<T>(entity()->Get<T>())).first;
        return it->second.template As<T>();
    }

    // A T on this object or below it, looked up once; later calls ignore includeInactive.
    template <class T>
    T* SingleGetChild(bool includeInactive = false) {
        auto it = GetChildDictionary.find(typeid(T));
        if (it == GetChildDictionary.end())
            it = GetChildDictionary
                     .emplace(typeid(T),
                              Tarn::AnyRef::Borrow<T>(entity()->FindInTree<T>(includeInactive)))
                     .first;
        return it->second.template As<T>();
    }

    // The object recorded under customName (the full type name when empty), made by createFunc on
    // the first call. createFunc may return a T* (scene objects, borrowed) or a shared_ptr /
    // unique_ptr (owned by this component).
    template <class F>
    auto SingleCreateIfNotExist(F&& createFunc, std::string_view customName = {}) {
        using R = std::decay_t<std::invoke_result_t<F>>;
        using T = typename Created<R>::type;
        std::string name = customName.empty() ? Tarn::FullTypeName<T>() : std::string(customName);
        auto it = CreateIfNotExistDictionary.find(name);
        if (it == CreateIfNotExistDictionary.end())
            it = CreateIfNotExistDictionary.emplace(name, Created<R>::Wrap(createFunc())).first;
        return it->second.template As<T>();
    }
    template <class F>
    auto SingleCreateIfNotExist(std::string_view customName, F&& createFunc) {
        return SingleCreateIfNotExist(std::forward<F>(createFunc), customName);
    }

    // Forgets the lazily created T (under its full type name) and the scene-wide record for T.
    template <class T>
    void SingleClear() {
        CreateIfNotExistDictionary.erase(Tarn::FullTypeName<T>());
        FindDictionary().erase(typeid(T));
    }

    // Own active flag of this component's object: what every IsActive() of the game answers.
    bool IsOwnActive() const { return entity() && entity()->ownActive(); }

protected:
    static std::unordered_map<std::type_index, Tarn::AnyRef>& FindDictionary();
    std::unordered_map<std::type_index, Tarn::AnyRef> GetDictionary;
    std::unordered_map<std::type_index, Tarn::AnyRef> GetChildDictionary;
    std::unordered_map<std::string, Tarn::AnyRef> CreateIfNotExistDictionary;

private:
    template <class R>
    struct Created;
    template <class U>
    struct Created<U*> {
        using type = U;
        static Tarn::AnyRef Wrap(U* p) { return Tarn::AnyRef::Borrow<U>(p); }
    };
    template <class U>
    struct Created<std::shared_ptr<U>> {
        using type = U;
        static Tarn::AnyRef Wrap(std::shared_ptr<U> p) { return Tarn::AnyRef::Own<U>(std::move(p)); }
    };
    template <class U>
    struct Created<std::unique_ptr<U>> {
        using type = U;
        static Tarn::AnyRef Wrap(std::unique_ptr<U> p) { return Tarn::AnyRef::Own<U>(std::shared_ptr<U>(std::move(p))); }
    };
};
