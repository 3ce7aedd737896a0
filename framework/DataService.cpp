/*
 * Carries the key-value interface over to the preference stores, converts JSON, and loads images
 * from the resource folders. The plain module talks to engine::Prefs, while both secure modules
 * read and write values through SecurityPrefsStore, the editor one under prefixed keys. Secure
 * entries are themselves preferences, under names given by PreferenceName, so one helper can copy
 * the raw entry of any of the three modules. Records take the string path: IDataService turns them
 * into text with its JSON module and calls SetString.
 */
#include "framework/DataService.h"

#include <chrono>

#include "engine/platform/FileWrite.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Resources.h"
#include "framework/SecurityPrefsStore.h"

namespace Tarn {

// ---- JSON

std::string LibraryJsonModule::Write(const engine::Json& tree) const { return tree.dump(); }
std::optional<engine::Json> LibraryJsonModule::Read(const std::string& text) const { return engine::ParseJson(text); }

namespace {
// Walks the tree in place and turns null object members into "". The tree holds no field types, so
// a null that stood for a number or an object becomes "" too.
void NullStringsToEmpty(engine::Json& j) {
    if (j.is_object()) {
        for (auto& [name, value] : j.items()) {
            if (value.is_null()) value = "";
            else NullStringsToEmpty(value);
        }
    } else if (j.is_array()) {
        // A null element is neither object nor array, so it stays null: {"a":null,"b":[null]}
        // becomes {"a":"","b":[null]}.
        for (auto& value : j) NullStringsToEmpty(value);
    }
}
}  // namespace

std::string EngineJsonModule::Write(const engine::Json& tree) const {
    // Only a null root gives empty text, which FromJson reads back as no record.
    if (tree.is_null()) return {};
    // The caller's tree is const, so the nulls are replaced in a copy.
    engine::Json copy = tree;
    NullStringsToEmpty(copy);
    return copy.dump();
}
std::optional<engine::Json> EngineJsonModule::Read(const std::string& text) const { return engine::ParseJson(text); }

namespace {
// The preference `name`'s stored text, written beside the preference file as KEY.corrupt-<seconds>.
std::filesystem::path KeepAside(const std::string& key, const std::string& name, std::string* error) {
    // Leaves *error untouched, so an empty path without error text means nothing was stored;
    // LoadData words its warning by that difference.
    if (!engine::Prefs::HasKey(name)) return {};
    // Prefs is read directly, so a secure entry is copied in its stored form, without the checks
    // it may just have failed.
    const std::string stored = engine::Prefs::GetString(name, "");
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    const std::filesystem::path folder = engine::Prefs::Store().file().parent_path();
    // The name uses the caller's key, not the preference name: PlayerData at second 1700000000
    // gives PlayerData.corrupt-1700000000.
    const std::string base = key + ".corrupt-" + std::to_string(stamp);
    std::filesystem::path copy = folder / base;
    std::error_code ec;
    // A second copy within the same second gets -1, the next -2, so earlier copies are not
    // overwritten. With the error_code form a failing check gives false instead of throwing, which
    // ends the loop and leaves the write to report the trouble.
    for (int n = 1; std::filesystem::exists(copy, ec); ++n) copy = folder / (base + "-" + std::to_string(n));
    if (!engine::WriteFileAtomic(copy, stored, error)) return {};
    return copy;
}
}  // namespace

// ---- plain store

void PrefsStoreModule::SetInt(const std::string& key, int value) { engine::Prefs::SetInt(key, value); }
void PrefsStoreModule::SetBool(const std::string& key, bool value) { engine::Prefs::SetInt(key, value ? 1 : 0); }
void PrefsStoreModule::SetFloat(const std::string& key, float value) { engine::Prefs::SetFloat(key, value); }
void PrefsStoreModule::SetString(const std::string& key, const std::string& value) { engine::Prefs::SetString(key, value); }
int PrefsStoreModule::GetInt(const std::string& key, int defaultValue) { return engine::Prefs::GetInt(key, defaultValue); }
bool PrefsStoreModule::GetBool(const std::string& key, bool defaultValue) {
    // Asks for -1 as the default so that BoolFromInt can tell an absent key from a stored 0. A
    // stored -1 therefore also reads as absent.
    return BoolFromInt(engine::Prefs::GetInt(key, -1), defaultValue);
}
float PrefsStoreModule::GetFloat(const std::string& key, float defaultValue) { return engine::Prefs::GetFloat(key, defaultValue); }
std::string PrefsStoreModule::GetString(const std::string& key, const std::string& defaultValue) {
    return engine::Prefs::GetString(key, defaultValue);
}
// The result of the save is dropped here, as the interface returns nothing; DataController learns
// of a refused write from Prefs::SaveRefused.
void PrefsStoreModule::Save() { engine::Prefs::Save(); }
void PrefsStoreModule::Load(std::function<void()>) {}
bool PrefsStoreModule::HasKey(const std::string& key) { return engine::Prefs::HasKey(key); }
std::filesystem::path PrefsStoreModule::KeepStoredEntryAside(const std::string& key, std::string* error) {
    return KeepAside(key, key, error);
}

// ---- device secure store

void SecurePrefsStoreModule::SetInt(const std::string& key, int value) { SecurityPrefsStore::SetInt(key, value); }
// Bools share the int entries, so GetInt on the same key gives 1 or 0.
void SecurePrefsStoreModule::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }
void SecurePrefsStoreModule::SetFloat(const std::string& key, float value) { SecurityPrefsStore::SetFloat(key, value); }
void SecurePrefsStoreModule::SetString(const std::string& key, const std::string& value) {
    SecurityPrefsStore::SetString(key, value);
}
int SecurePrefsStoreModule::GetInt(const std::string& key, int defaultValue) {
    return SecurityPrefsStore::GetInt(key, defaultValue);
}
bool SecurePrefsStoreModule::GetBool(const std::string& key, bool defaultValue) {
    return BoolFromInt(GetInt(key, -1), defaultValue);
}
float SecurePrefsStoreModule::GetFloat(const std::string& key, float defaultValue) {
    return SecurityPrefsStore::GetFloat(key, defaultValue);
}
std::string SecurePrefsStoreModule::GetString(const std::string& key, const std::string& defaultValue) {
    return SecurityPrefsStore::GetString(key, defaultValue);
}
void SecurePrefsStoreModule::Save() { SecurityPrefsStore::Save(); }
void SecurePrefsStoreModule::Load(std::function<void()>) {}
bool SecurePrefsStoreModule::HasKey(const std::string& key) { return SecurityPrefsStore::HasKey(key); }
bool SecurePrefsStoreModule::HasStoredEntry(const std::string& key) { return SecurityPrefsStore::HasStoredEntry(key); }
std::filesystem::path SecurePrefsStoreModule::KeepStoredEntryAside(const std::string& key, std::string* error) {
    // The preference is looked up under its PreferenceName, while the copy is named after the
    // plain key.
    return KeepAside(key, SecurityPrefsStore::PreferenceName(key), error);
}

// ---- editor secure store

namespace {
// Each call to SecurityPrefsStore here must apply this exactly once: "PlayerData" becomes
// "Editor.PlayerData". An access without it would reach the device store's entry.
std::string EditorKey(const std::string& key) { return SecurePrefsStoreUtilModule::kKeyPrefix + key; }
}  // namespace

void SecurePrefsStoreUtilModule::SetInt(const std::string& key, int value) { SecurityPrefsStore::SetInt(EditorKey(key), value); }
// Passes the bare key, because SetInt adds the prefix; adding it here too would store under
// "Editor.Editor.".
void SecurePrefsStoreUtilModule::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }
void SecurePrefsStoreUtilModule::SetFloat(const std::string& key, float value) {
    SecurityPrefsStore::SetFloat(EditorKey(key), value);
}
void SecurePrefsStoreUtilModule::SetString(const std::string& key, const std::string& value) {
    SecurityPrefsStore::SetString(EditorKey(key), value);
}
int SecurePrefsStoreUtilModule::GetInt(const std::string& key, int defaultValue) {
    return SecurityPrefsStore::GetInt(EditorKey(key), defaultValue);
}
bool SecurePrefsStoreUtilModule::GetBool(const std::string& key, bool defaultValue) {
    // The bare key again, as this class's GetInt adds the prefix.
    return BoolFromInt(GetInt(key, -1), defaultValue);
}
float SecurePrefsStoreUtilModule::GetFloat(const std::string& key, float defaultValue) {
    return SecurityPrefsStore::GetFloat(EditorKey(key), defaultValue);
}
std::string SecurePrefsStoreUtilModule::GetString(const std::string& key, const std::string& defaultValue) {
    return SecurityPrefsStore::GetString(EditorKey(key), defaultValue);
}
void SecurePrefsStoreUtilModule::Save() { engine::Prefs::Save(); }
void SecurePrefsStoreUtilModule::Load(std::function<void()>) {}
bool SecurePrefsStoreUtilModule::HasKey(const std::string& key) { return SecurityPrefsStore::HasKey(EditorKey(key)); }
bool SecurePrefsStoreUtilModule::HasStoredEntry(const std::string& key) {
    return SecurityPrefsStore::HasStoredEntry(EditorKey(key));
}
std::filesystem::path SecurePrefsStoreUtilModule::KeepStoredEntryAside(const std::string& key, std::string* error) {
    // The prefix goes into the lookup only, so an editor copy is named like a device copy, and the
    // numbering in KeepAside keeps the two apart.
    return KeepAside(key, SecurityPrefsStore::PreferenceName(EditorKey(key)), error);
}

// ---- loaders

std::shared_ptr<Texture2D> BinaryLoadResource::LoadTexture2D(const std::string& path) {
    if (path.empty()) return nullptr;
    auto bytes = engine::Resources::LoadBytes(path);
    if (!bytes) return nullptr;
    // The 1 by 1 size is only a start for LoadImage to fill; when decoding fails the caller gets
    // null, not this blank image.
    auto image = std::make_shared<Texture2D>(1, 1);
    if (!image->LoadImage(*bytes)) return nullptr;
    return image;
}

std::shared_ptr<Texture2D> EngineLoadResource::LoadTexture2D(const std::string& path) {
    if (path.empty()) return nullptr;
    // The path is given without its extension, and these are the ones accepted.
    auto file = engine::Resources::Find(path, {".png", ".jpg", ".jpeg", ".tga", ".bmp"});
    if (!file) return nullptr;
    auto image = engine::LoadImageFile(*file);
    // A file that is found but does not decode gives null, just like a missing one, so callers
    // cannot tell the two apart.
    if (!image) return nullptr;
    return std::make_shared<Texture2D>(std::move(*image));
}

}  // namespace Tarn
