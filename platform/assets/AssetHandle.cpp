/*
 * Loads assets out of bundles and hands them to callers through counted handles. An AssetProvider
 * steps the BundleLoaders it needs on each update; each loader obtains its bundle from the source
 * the play mode names and opens a reader on it. Once all have succeeded, the provider decodes its
 * assets through the last loader, which resolves references into the other bundles, and then
 * completes. Handles follow the provider's completion and read results from it only while they are
 * valid. Decoded objects are cached in the loader and destroyed by Unload.
 */
#include "platform/assets/AssetHandle.h"

#include <algorithm>
#include <filesystem>

#include "platform/assets/PackageInternal.h"
#include "platform/assets/ResourcePackage.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Console.h"
#include "platform/rt/Exception.h"

namespace vorn::assets {

// ---- handles ----

HandleBase::HandleBase(Ref<AssetProvider> provider, std::string location, const rt::Type* type)
    : provider_(std::move(provider)), location_(std::move(location)), type_(type) {
    // Balanced by the single decrement in ReleaseHandle, which the destructor also calls.
    ++provider_->handleCount;
    MarkProcessing();
}

// The constructor only marks the handle as processing; it completes through this call. A provider
// that has already finished is passed on at once instead of being subscribed to.
void HandleBase::Bind() {
    if (provider_->IsDone()) {
        OnProviderDone();
    } else {
        // The callback holds a plain this pointer, so ReleaseHandle has to disconnect it before
        // the handle dies.
        providerDone_ = provider_->Completed().Connect([this](task::AsyncOperation&) { OnProviderDone(); });
    }
}

HandleBase::~HandleBase() { ReleaseHandle(); }

void HandleBase::OnProviderDone() {
    if (provider_->Status() == EOperationStatus::Succeed)
        Succeed();
    else
        Fail(provider_->Error());
}

bool HandleBase::IsValid() const { return !released_ && provider_ && provider_->Package() != nullptr; }

// The gate for all result accessors: null while loading, after a failure, after release or once
// the provider has no package, which they turn into an empty result.
AssetProvider* HandleBase::LiveProvider() const {
    if (!IsValid() || provider_->Status() != EOperationStatus::Succeed) return nullptr;
    return provider_.Get();
}

void HandleBase::ReleaseHandle() {
    // Makes repeated calls harmless, including the one from the destructor after an explicit
    // release; the counter must drop only once per handle.
    if (released_) return;
    released_ = true;
    // The local reference keeps the provider alive until the function ends, although the handle
    // itself no longer has one.
    Ref<AssetProvider> provider = std::move(provider_);
    providerDone_.Disconnect();
    --provider->handleCount;
    // Code waiting on an unfinished handle would otherwise never be told, because the provider's
    // callback is now disconnected.
    if (!IsDone()) Fail("the handle was released before its load finished");
}

AssetHandle::AssetHandle(Ref<AssetProvider> provider, std::string location, const rt::Type* type)
    : HandleBase(std::move(provider), std::move(location), type) {}

SubAssetsHandle::SubAssetsHandle(Ref<AssetProvider> provider, std::string location, const rt::Type* type)
    : HandleBase(std::move(provider), std::move(location), type) {}

AllAssetsHandle::AllAssetsHandle(Ref<AssetProvider> provider, std::string location, const rt::Type* type)
    : HandleBase(std::move(provider), std::move(location), type) {}

Ref<engine::Object> AssetHandle::AssetObject() const {
    auto* p = LiveProvider();
    return p ? p->asset : Ref<engine::Object>();
}

std::vector<Ref<engine::Object>> SubAssetsHandle::SubAssetObjects() const {
    auto* p = LiveProvider();
    return p ? p->subAssets : std::vector<Ref<engine::Object>>{};
}

// Returns the first sub-asset with exactly this name; a null type accepts any type, otherwise
// subclasses of the type match too.
Ref<engine::Object> SubAssetsHandle::GetSubAssetObject(std::string_view name, const rt::Type* type) const {
    auto* p = LiveProvider();
    if (!p) return {};
    for (const auto& sub : p->subAssets) {
        if (!sub || sub->Name() != name) continue;
        if (type && !sub->GetType()->IsAssignableTo(type)) continue;
        return sub;
    }
    return {};
}

std::optional<std::vector<Ref<engine::Object>>> AllAssetsHandle::AllAssetObjects() const {
    auto* p = LiveProvider();
    // Nullopt means there is no result to read, which differs from an empty list.
    if (!p) return std::nullopt;
    return p->allAssets;
}

// ---- bundle loader ----

BundleLoader::BundleLoader(Ref<PlayModeImpl> mode, BundleInfo bundle)
    : mode_(std::move(mode)), bundle_(std::move(bundle)) {
    MarkProcessing();
}

BundleLoader::~BundleLoader() = default;

void BundleLoader::OnAbort() { fetch_.Reset(); }

// Returns false while a download is running, to be called again on the next update, and true once
// reader_ is set. The calls to itself after Join poll the new fetch at once and do not repeat
// endlessly, since only one refetch is allowed.
bool BundleLoader::LoadFromCache() {
    if (fetch_) {
        if (!fetch_->Poll()) return false;
        // Moved out so that fetch_ is empty again before a possible refetch stores a new one.
        Ref<detail::BundleFetch> fetch = std::move(fetch_);
        if (!fetch->Succeeded())
            throw IOException("bundle file " + bundle_.file + " could not be fetched: " + fetch->Error());
    } else {
        std::error_code ec;
        const auto size = std::filesystem::file_size(mode_->Cache().BundlePath(bundle_), ec);
        // Only existence and size are compared here, which is cheap: a 600-byte file for a
        // 1000-byte bundle is fetched again. Wrong bytes of the right size surface in
        // ReadLocalBundle below.
        if (ec || size != bundle_.size) {
            // Not downloaded yet: fetch it into the cache now (joining a download already under way).
            fetch_ = detail::BundleFetch::Join(mode_, bundle_, {});
            return LoadFromCache();
        }
    }
    try {
        reader_ = mode_->ReadLocalBundle(bundle_);
    } catch (const BundleMismatchException& e) {
        // A damaged cache file (its size right, its bytes not) was just deleted: fetch it again, once.
        if (refetched_) throw;
        // Set before the new fetch, so a second mismatch is rethrown instead of starting a
        // download loop.
        refetched_ = true;
        engine::Console::Warning(std::string(e.what()) + "; fetching it again");
        fetch_ = detail::BundleFetch::Join(mode_, bundle_, {});
        return LoadFromCache();
    }
    return true;
}

void BundleLoader::OnUpdate() {
    switch (mode_->SourceOf(bundle_)) {
        case BundleSource::Simulated:
            LoadSimulated();
            break;
        case BundleSource::Builtin:
        case BundleSource::Delivery:
            // Unlike the cache case, a mismatch here is not answered with a download; the
            // exception leaves this method.
            reader_ = mode_->ReadLocalBundle(bundle_);
            break;
        case BundleSource::Cache:
            // Returning skips Succeed below, so the loader stays in progress until a later update.
            if (!LoadFromCache()) return;
            break;
        case BundleSource::Remote: {
            // Looked up by content hash; a hit needs no download.
            std::shared_ptr<const Bytes> stored = mode_->FindWebCache(bundle_.sha256);
            if (!stored) {
                // Created once, then polled on each update until it finishes.
                if (!fetch_) fetch_ = detail::BundleFetch::ToMemory(mode_, bundle_, {});
                if (!fetch_->Poll()) return;
                Ref<detail::BundleFetch> fetch = std::move(fetch_);
                if (!fetch->Succeeded())
                    throw IOException("bundle file " + bundle_.file + " could not be fetched: " + fetch->Error());
                stored = fetch->TakeBytes();
                mode_->PutWebCache(bundle_.sha256, stored);
            }
            reader_ = mode_->DecodeStoredBundle(bundle_, *stored);
            // Whoever checks them again (code) finds them here also when the web file cache is off.
            stored_ = std::move(stored);
            break;
        }
    }
    Succeed();
}

// Packs the loose files of the bundle into an in-memory bundle and opens that with the ordinary
// reader, so GetAsset works the same way for simulated and real bundles.
void BundleLoader::LoadSimulated() {
    const auto& manifest = mode_->ActiveManifest();
    BundleWriter writer(bundle_.name);
    for (const AssetInfo* info : manifest->AssetsOfBundle(bundle_.name)) {
        const auto file = mode_->SimulatedFile(*info);
        Bytes payload = ReadFileBytes(file, MaxBundleFileBytes);
        BundleEntry entry;
        entry.name = info->name;
        entry.location = info->location;
        entry.kind = info->type;
        if (info->type == AssetKind::Settings) {
            const auto json =
                ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()),
                                 "settings asset", MaxSettingsJsonBytes, MaxJsonDepth);
            entry.settingsType = RequireString(json, "type", "settings asset", file.string(), 512);
            // The payload shrinks to the fields alone, as the type moves into the entry. A file
            // with type T and fields {"a":1} yields settingsType T and payload {"a":1}; without
            // fields the payload is {}.
            const std::string fields = json.contains("fields") ? json["fields"].dump() : std::string("{}");
            payload.assign(fields.begin(), fields.end());
        } else if (info->type == AssetKind::SpriteAtlas) {
            // The sprite list lies beside the image under the same stem: hero.png is paired with
            // hero.atlas.json.
            const auto atlasFile = file.parent_path() / (file.stem().string() + ".atlas.json");
            const auto json = ParseBoundedJson(ReadFileText(atlasFile, MaxSettingsJsonBytes), "atlas",
                                               MaxSettingsJsonBytes, MaxJsonDepth);
            const auto& sprites = RequireMember(json, "sprites", "atlas", atlasFile.string());
            if (!sprites.is_array()) throw FormatException("atlas: sprites is not an array: " + atlasFile.string());
            for (const auto& s : sprites) {
                SpriteRect r;
                r.name = RequireString(s, "name", "atlas", atlasFile.string(), 255);
                r.x = static_cast<std::uint32_t>(RequireUnsigned(s, "x", "atlas", r.name, UINT32_MAX));
                r.y = static_cast<std::uint32_t>(RequireUnsigned(s, "y", "atlas", r.name, UINT32_MAX));
                r.width = static_cast<std::uint32_t>(RequireUnsigned(s, "width", "atlas", r.name, UINT32_MAX));
                r.height = static_cast<std::uint32_t>(RequireUnsigned(s, "height", "atlas", r.name, UINT32_MAX));
                entry.sprites.push_back(std::move(r));
            }
        }
        writer.Add(std::move(entry), payload);
    }
    reader_ = BundleReader::FromBytes(writer.Finish());
}

// Decodes an asset at most once per loader and returns the cached result afterwards, so repeated
// requests and references share one object. The loaded list must contain the loaders of the
// bundles that the asset refers to.
const BundleLoader::Decoded& BundleLoader::GetAsset(const AssetInfo& asset,
                                                    const std::vector<Ref<BundleLoader>>& loaded) {
    if (auto it = decoded_.find(asset.location); it != decoded_.end()) return it->second;
    if (!reader_) throw InvalidOperationException("bundle " + bundle_.name + " is not loaded");
    const BundleEntry* entry = reader_->FindByLocation(asset.location);
    if (!entry) throw KeyNotFoundException("bundle " + bundle_.name + " does not hold " + asset.location);
    if (entry->kind != asset.type)
        throw FormatException("asset " + asset.location + " is " + std::string(AssetKindName(entry->kind)) +
                              " in its bundle but " + std::string(AssetKindName(asset.type)) + " in the manifest");
    // Holds the locations now being decoded. If A refers to B and B back to A, the second request
    // for A is found here and throws instead of recursing without end.
    if (std::find(decoding_.begin(), decoding_.end(), asset.location) != decoding_.end())
        throw FormatException("asset " + asset.location + " references itself");
    // A settings asset may reference assets of this bundle or of its dependencies.
    const AssetReferenceResolver resolver = [this, &loaded](const std::string& location) -> ReferencedAsset {
        const auto& manifest = mode_->ActiveManifest();
        const AssetInfo* target = manifest ? manifest->FindAsset(location) : nullptr;
        if (!target) throw FormatException("the package holds no asset at \"" + location + "\"");
        // Checked against the manifest before looking for a loader, so an undeclared dependency
        // fails even if its bundle happens to be loaded.
        bool reachable = false;
        for (const BundleInfo* b : manifest->BundleWithDependencies(bundle_.name))
            reachable |= b->name == target->bundle;
        if (!reachable)
            throw FormatException("the asset \"" + location + "\" is in bundle " + target->bundle + ", which is not " +
                                  bundle_.name + " or one of its dependencies");
        // No loader is returned for an asset of this same bundle; for another bundle the reference
        // comes with the loader that owns it.
        if (target->bundle == bundle_.name) return {GetAsset(*target, loaded).asset, nullptr};
        for (const Ref<BundleLoader>& other : loaded)
            if (other->Bundle().name == target->bundle && other->Status() == EOperationStatus::Succeed)
                return {other->GetAsset(*target, loaded).asset, other};
        throw InvalidOperationException("bundle " + target->bundle + " is not loaded");
    };
    decoding_.push_back(asset.location);
    Decoded decoded;
    try {
        // The resolver captures the loaded list by reference, so it must not be used after this
        // call returns.
        decoded.asset = DecodeAsset(*entry, reader_->Payload(*entry), &decoded.subAssets, &resolver);
    } catch (...) {
        // Removed on failure too, otherwise a later attempt would be mistaken for a circular
        // reference.
        decoding_.pop_back();
        throw;
    }
    decoding_.pop_back();
    return decoded_.emplace(asset.location, std::move(decoded)).first->second;
}

// Destroys the decoded objects even if references to them remain elsewhere. Afterwards GetAsset
// throws, since both the cache and the reader are gone.
void BundleLoader::Unload() {
    for (auto& [location, decoded] : decoded_) {
        for (auto& sub : decoded.subAssets) engine::Object::DestroyImmediate(sub.Get());
        // The texture is reached through the atlas, so it has to go before the atlas itself.
        if (auto* atlas = dynamic_cast<SpriteAtlas*>(decoded.asset.Get()))
            engine::Object::DestroyImmediate(atlas->GetTexture().Get());
        engine::Object::DestroyImmediate(decoded.asset.Get());
    }
    decoded_.clear();
    reader_.reset();
    stored_.reset();
}

// ---- provider ----

AssetProvider::AssetProvider(ResourcePackage* package, ProviderKind kind, AssetInfo asset,
                             std::vector<Ref<BundleLoader>> bundles)
    : package_(package), kind_(kind), info_(std::move(asset)), bundles_(std::move(bundles)) {}

AssetProvider::~AssetProvider() = default;

void AssetProvider::OnAbort() {
    for (auto& b : bundles_) b->Abort();
}

void AssetProvider::OnUpdate() {
    std::size_t done = 0;
    for (auto& b : bundles_) {
        // Each unfinished bundle gets one step per update, so the bundles advance side by side.
        if (!b->IsDone()) b->Step();
        if (b->IsDone()) ++done;
    }
    // The extra 1 reserves a share for decoding: with three bundles, two done give 2/4 = 0.5 and
    // all three give 0.75.
    if (!bundles_.empty()) SetOperationProgress(static_cast<float>(done) / static_cast<float>(bundles_.size() + 1));
    // Waits for every bundle, even if one has already failed; the first failure in list order is
    // then reported.
    if (done < bundles_.size()) return;
    for (auto& b : bundles_)
        if (b->Status() != EOperationStatus::Succeed) {
            Fail("cannot load bundle " + b->Bundle().name + ": " + b->Error());
            return;
        }
    // The list must be non-empty and end with the bundle that holds the requested asset; its
    // dependencies come before it.
    BundleLoader& own = *bundles_.back();
    switch (kind_) {
        case ProviderKind::Asset:
            asset = own.GetAsset(info_, bundles_).asset;
            break;
        case ProviderKind::SubAssets:
            subAssets = own.GetAsset(info_, bundles_).subAssets;
            break;
        case ProviderKind::AllAssets: {
            std::vector<Ref<engine::Object>> all;
            for (const auto& info : bundleAssets) all.push_back(own.GetAsset(info, bundles_).asset);
            // Assigned only when every asset has decoded, so an exception midway leaves no partial
            // list.
            allAssets = std::move(all);
            break;
        }
    }
    // Must follow the assignments above, because handles are told of the completion and may then
    // read these fields.
    Succeed();
}

}  // namespace vorn::assets
