#pragma once
// Type-keyed registries of shared objects. Entries outlive scene loads.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace Tarn {

// One registry entry: a pointer that remembers the type it was stored as.
// - Scene objects (anything derived from engine::Object) are held without ownership and tracked
//   through their life cell, so an entry for a destroyed object reads as null; the lookup is a
//   dynamic_cast, so an object is found under any of its bases.
// - Plain records are either owned (shared_ptr, e.g. records the pool creates) or borrowed (a raw
//   pointer to something the scene or an asset owns). They are found only under the exact type
//   they were stored as.
// A null entry (stored null) is a real entry: As<T>() gives null for it.
class AnyRef {
public:
    AnyRef() = default;

    template <class T>
    static AnyRef Borrow(T* p) {
        AnyRef r;
        r.m_Type = &typeid(T);
        r.m_Stored = &typeid(T*);
        r.m_Ptr = const_cast<void*>(static_cast<const void*>(p));
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            r.m_IsObject = true;
            if (p) {
                r.m_Object = const_cast<engine::Object*>(static_cast<const engine::Object*>(p));
                r.m_Cell = r.m_Object->LifeCell();
            }
        }
        return r;
    }
    template <class T>
    static AnyRef Own(std::shared_ptr<T> p) {
        AnyRef r = Borrow<T>(p.get());
        r.m_Owner = std::move(p);
        return r;
    }

    template <class T>
    T* As() const {
        if (!m_Ptr) return nullptr;
        if (m_IsObject) {
            if (!m_Cell || !*m_Cell) return nullptr;  // destroyed
            if constexpr (std::is_polymorphic_v<T> || std::is_base_of_v<engine::Object, T>)
                return dynamic_cast<T*>(m_Object);
            else
                return nullptr;
        }
        if (*m_Type == typeid(T)) return static_cast<T*>(m_Ptr);
        return nullptr;
    }

    // The entry when it was stored as exactly a T. T may be only declared where this is used: the
    // check names T* alone, and the pointer is the one stored, so no member of T is reached.
    template <class T>
    T* AsStored() const {
        // By name: where T is only declared, some runtimes (the browser's) give typeid(T*) an object
        // of its own that compares unequal to the one made where T is complete.
        return m_Stored && std::strcmp(m_Stored->name(), typeid(T*).name()) == 0 ? static_cast<T*>(get()) : nullptr;
    }

    // True when something (possibly null) was stored; a default AnyRef is "no entry".
    const std::type_info* type() const { return m_Type; }
    // The pointer type it was stored as (typeid(T*)), null for a default AnyRef.
    const std::type_info* storedPointer() const { return m_Stored; }
    // The stored pointer, null once a tracked scene object is gone.
    void* get() const {
        if (!m_Ptr) return nullptr;
        if (m_IsObject && (!m_Cell || !*m_Cell)) return nullptr;
        return m_Ptr;
    }
    const std::shared_ptr<void>& owner() const { return m_Owner; }

private:
    std::shared_ptr<void> m_Owner;
    void* m_Ptr = nullptr;
    const std::type_info* m_Type = nullptr;
    const std::type_info* m_Stored = nullptr;
    engine::Object* m_Object = nullptr;
    std::shared_ptr<engine::Object*> m_Cell;
    bool m_IsObject = false;
};

// Static registry of one object per type: the groups, the configuration, the run and player
// records, the services record. Plain records are made on their first Get; scene groups must be
// Set before anyone reads them.
//
// Pointers handed out by Get stay valid for the whole run even after the entry is replaced: a
// replaced owned record is retired, not freed (readers that took the default player record before
// the load keep reading it). Only ClearAll/ClearAllSingle free records.
class Pool {
public:
    using Factory = std::function<AnyRef()>;

    // Stores t under T (borrowed: the caller or the scene owns it). Null logs an error and keeps
    // the earlier entry.
    template <class T>
    static void Set(T* t) {
        if (!t) return LogNull();
        Put(typeid(T), AnyRef::Borrow<T>(t));
    }
    // Stores t under T and keeps it alive.
    template <class T>
    static void Set(std::shared_ptr<T> t) {
        if (!t) return LogNull();
        Put(typeid(T), AnyRef::Own<T>(std::move(t)));
    }
    // Stores obj (may be null) under type; a null type logs an error.
    static void Set(const std::type_info* type, AnyRef obj);
    // Stores obj under the type it carries (a default AnyRef logs the null error).
    static void Set(AnyRef obj) { Set(obj.type(), std::move(obj)); }

    // The entry under T (null when it is not a T); with no entry, makes a T with its default
    // constructor, stores and returns it. Scene components are never made here (a component
    // outside the scene would be a broken object): without an entry they give null.
    template <class T>
    static T* Get() {
        if (const AnyRef* e = Find(typeid(T))) return e->As<T>();
        if constexpr (std::is_default_constructible_v<T> && !std::is_base_of_v<engine::Object, T>) {
            auto made = std::make_shared<T>();
            T* raw = made.get();
            Put(typeid(T), AnyRef::Own<T>(std::move(made)));
            return raw;
        } else {
            return nullptr;
        }
    }

    // Get as a shared pointer: sharing ownership when the pool owns the entry, a non-owning
    // pointer for borrowed entries. For handing a pooled record to code that takes shared_ptr.
    template <class T>
    static std::shared_ptr<T> GetShared() {
        T* p = Get<T>();
        if (!p) return nullptr;
        const AnyRef* e = Find(typeid(T));
        return std::shared_ptr<T>(e ? e->owner() : std::shared_ptr<void>(), p);
    }

    // A fresh object on every call: from the factory registered for T (null when its result is
    // not a T), else a default-constructed T. Nothing is stored.
    template <class T>
    static std::shared_ptr<T> GetCreate() {
        if (const Factory* f = FindFactory(typeid(T)); f && *f) {
            AnyRef r = (*f)();
            T* p = r.As<T>();
            if (!p) return nullptr;
            return std::shared_ptr<T>(r.owner(), p);
        }
        if constexpr (std::is_default_constructible_v<T>) return std::make_shared<T>();
        else return nullptr;
    }
    template <class T>
    static void SetCreate(Factory factory) {
        Factories()[typeid(T)] = std::move(factory);
    }

    // The entry under T when it was stored as a T, for callers that only declare T (the framework
    // reaching the records and groups of the layers above it). Unlike Get, nothing is ever made.
    template <class T>
    static T* Lookup() {
        const AnyRef* e = FindStored(typeid(T*).name());
        return e ? e->template AsStored<T>() : nullptr;
    }

    static void ClearAll();
    static void ClearAllSingle();
    static void ClearAllCreate();

private:
    static void LogNull();
    static void Put(std::type_index type, AnyRef obj);
    static const AnyRef* Find(std::type_index type);
    static const AnyRef* FindStored(const std::string& pointerName);
    static const Factory* FindFactory(std::type_index type);
    static std::unordered_map<std::type_index, Factory>& Factories();
};

}  // namespace Tarn
