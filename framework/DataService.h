#pragma once
// Key-value storage over the preference store (plain and encrypting), JSON conversion of
// records, and image loading from the resource folders.
//
// Records. A record declares its fields once, in the order they are written:
//     struct PlayerSecret { std::optional<std::string> lastVersion; int level = 1; ... };
//     TARN_JSON_FIELDS(PlayerSecret, lastVersion, level, ...)    // engine/platform/Json.h
// Strings that may be null are std::optional<std::string> (JSON null when empty). Reading fills
// a default-constructed record; members missing from the text keep their defaults.
//
// Reference and value records. Store and read a record by std::shared_ptr<T> to get reference
// semantics: a missing, "null", empty or unreadable entry gives back the very default pointer
// that was passed in (std::optional<T> counts as nullable too). Any other T is
// a value type: GetObject returns the converted text, or T{} when there is none, and ignores the
// default.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/core/Log.h"
#include "engine/platform/Image.h"
#include "engine/platform/Json.h"

namespace Tarn {

namespace detail {
template <class T> struct Nullable : std::false_type {};
template <class T> struct Nullable<std::shared_ptr<T>> : std::true_type { using Element = T; };
template <class T> struct Nullable<std::optional<T>> : std::true_type { using Element = T; };
}  // namespace detail

class IJsonService {
public:
    virtual ~IJsonService() = default;

    template <class T>
    std::string ToJson(const T& obj) const {
        if constexpr (detail::Nullable<T>::value) {
            if (!obj) return Write(engine::Json(nullptr));
            return Write(engine::Json(*obj));
        } else if constexpr (std::is_pointer_v<T>) {
            if (!obj) return Write(engine::Json(nullptr));
            return Write(engine::Json(*obj));
        } else {
            return Write(engine::Json(obj));
        }
    }

    // Nullable T: null for empty text, JSON null or unreadable text. Value T: T{} in those cases.
    template <class T>
    T FromJson(const std::string& json) const {
        if constexpr (detail::Nullable<T>::value) {
            using E = typename detail::Nullable<T>::Element;
            auto tree = ReadTree(json);
            if (!tree || tree->is_null()) return T{};
            try {
                if constexpr (std::is_same_v<T, std::shared_ptr<E>>) return std::make_shared<E>(tree->template get<E>());
                else return T(tree->template get<E>());
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("Could not read JSON: ") + e.what());
                return T{};
            }
        } else {
            auto tree = ReadTree(json);
            if (!tree || tree->is_null()) return T{};
            try {
                return tree->template get<T>();
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("Could not read JSON: ") + e.what());
                return T{};
            }
        }
    }

    // The text form of a tree, and the tree of a text (nullopt when it is not JSON).
    virtual std::string Write(const engine::Json& tree) const = 0;
    virtual std::optional<engine::Json> Read(const std::string& text) const = 0;

private:
    std::optional<engine::Json> ReadTree(const std::string& json) const {
        if (json.empty()) return std::nullopt;
        auto tree = Read(json);
        if (!tree) engine::Log::Error("Could not read JSON: not a JSON text");
        return tree;
    }
};

// The general JSON library's defaults: compact text, members in declared order, null as null.
class LibraryJsonModule : public IJsonService {
public:
    std::string Write(const engine::Json& tree) const override;
    std::optional<engine::Json> Read(const std::string& text) const override;
};

// The engine's built-in utility's habits: a null object writes as empty text and null string
// members as "". No code binds it.
class EngineJsonModule : public IJsonService {
public:
    std::string Write(const engine::Json& tree) const override;
    std::optional<engine::Json> Read(const std::string& text) const override;
};

class IDataService {
public:
    explicit IDataService(std::shared_ptr<IJsonService> json) : jsonService(std::move(json)) {}
    virtual ~IDataService() = default;

    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetBool(const std::string& key, bool value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    template <class T>
    void SetObject(const std::string& key, const T& value) {
        SetString(key, jsonService->ToJson(value));
    }
    virtual int GetInt(const std::string& key, int defaultValue) = 0;
    virtual bool GetBool(const std::string& key, bool defaultValue) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
    template <class T>
    T GetObject(const std::string& key, T defaultValue) {
        const std::string text = GetString(key, "");
        if constexpr (detail::Nullable<T>::value) {
            T result = jsonService->FromJson<T>(text);
            return result ? result : defaultValue;
        } else {
            return jsonService->FromJson<T>(text);
        }
    }
    virtual void Save() = 0;
    // Does nothing in every implementation (the stores are usable at once); never calls back.
    virtual void Load(std::function<void()> callback) = 0;
    virtual bool HasKey(const std::string& key) = 0;
    // Whether an entry is stored under the key even if it does not read (a tampered or damaged
    // secure entry reads as absent, so HasKey is false for it).
    virtual bool HasStoredEntry(const std::string& key) { return HasKey(key); }
    // Copies the entry under the key, exactly as stored, to KEY.corrupt-<seconds>[-n] beside the
    // preference file, so an entry that does not read survives the next save for a look later.
    // The copy's path; empty when nothing is stored (or the store keeps no entries), or with the
    // reason in *error when it could not be written.
    virtual std::filesystem::path KeepStoredEntryAside(const std::string& key, std::string* error = nullptr) {
        (void)key, (void)error;
        return {};
    }

    std::shared_ptr<IJsonService> jsonService;

protected:
    // The shared bool rule: -1 (absent) -> default, 0 -> false, anything else -> true.
    static bool BoolFromInt(int stored, bool defaultValue) { return stored == -1 ? defaultValue : stored != 0; }
};

// The plain store: keys are the preference names.
class PrefsStoreModule : public IDataService {
public:
    explicit PrefsStoreModule(std::shared_ptr<IJsonService> json) : IDataService(std::move(json)) {}
    void SetInt(const std::string& key, int value) override;
    void SetBool(const std::string& key, bool value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue) override;
    bool GetBool(const std::string& key, bool defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void Save() override;
    void Load(std::function<void()> callback) override;
    bool HasKey(const std::string& key) override;
    std::filesystem::path KeepStoredEntryAside(const std::string& key, std::string* error = nullptr) override;
};

// The device secure store: everything through SecurityPrefsStore.
class SecurePrefsStoreModule : public IDataService {
public:
    explicit SecurePrefsStoreModule(std::shared_ptr<IJsonService> json) : IDataService(std::move(json)) {}
    void SetInt(const std::string& key, int value) override;
    void SetBool(const std::string& key, bool value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue) override;
    bool GetBool(const std::string& key, bool defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void Save() override;
    void Load(std::function<void()> callback) override;
    bool HasKey(const std::string& key) override;
    bool HasStoredEntry(const std::string& key) override;
    std::filesystem::path KeepStoredEntryAside(const std::string& key, std::string* error = nullptr) override;
};

// The editor secure store: the same encryption, but its entries live under their own names
// (key prefix "Editor."), so editor data never mixes with device data.
class SecurePrefsStoreUtilModule : public IDataService {
public:
    static constexpr const char* kKeyPrefix = "Editor.";
    explicit SecurePrefsStoreUtilModule(std::shared_ptr<IJsonService> json) : IDataService(std::move(json)) {}
    void SetInt(const std::string& key, int value) override;
    void SetBool(const std::string& key, bool value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    int GetInt(const std::string& key, int defaultValue) override;
    bool GetBool(const std::string& key, bool defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void Save() override;
    void Load(std::function<void()> callback) override;
    bool HasKey(const std::string& key) override;
    bool HasStoredEntry(const std::string& key) override;
    std::filesystem::path KeepStoredEntryAside(const std::string& key, std::string* error = nullptr) override;
};

using Texture2D = engine::Bitmap;

class ILoadResourceService {
public:
    virtual ~ILoadResourceService() = default;
    // The image at `path` in the resource folders, or null.
    virtual std::shared_ptr<Texture2D> LoadTexture2D(const std::string& path) = 0;
};

// Decodes the binary asset "<path>.bytes" (PNG or JPEG) into a fresh image. No code binds it.
class BinaryLoadResource : public ILoadResourceService {
public:
    std::shared_ptr<Texture2D> LoadTexture2D(const std::string& path) override;
};

// The image asset "<path>.png" / ".jpg" / ".jpeg" / ".tga" / ".bmp". No code binds it.
class EngineLoadResource : public ILoadResourceService {
public:
    std::shared_ptr<Texture2D> LoadTexture2D(const std::string& path) override;
};

}  // namespace Tarn
