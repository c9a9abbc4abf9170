/*
 * Holds the analytics instances in memory, one per selector, each with its queued records, user
 * profile, account and running event timers. A recording call checks its arguments, fetches the
 * instance through Get, changes that state and queues one JSON record. Get loads the saved profile
 * on first use, so set-once and add build on values from earlier runs. Flush is the only step that
 * writes to disk: it appends the queued records to the log, then replaces the profile file. The
 * instance map has no lock, so callers must not use it from several threads at once.
 */
#include "platform/analytics/Analytics.h"

#include <ctime>
#include <fstream>
#include <map>
#include <optional>

#include "platform/engine/Application.h"
#include "platform/rt/BoundedJson.h"
#include "platform/rt/Exception.h"
#include "platform/rt/Time.h"

namespace vorn::analytics {
namespace {

// 1u << 20 is 1048576 bytes; a larger profile file is treated like a missing one.
constexpr std::uintmax_t kMaxProfileBytes = 1u << 20;

struct Instance {
    std::vector<nlohmann::json> pending;
    nlohmann::json profile = nlohmann::json::object();
    bool profileLoaded = false;
    std::optional<std::string> accountId;
    AutoTrackEventType autoTrack = AutoTrackEventType::None;
    std::map<std::string, double> timedEvents;  // event → realtime start
};

// References into a std::map survive later insertions, so an Instance& from Get stays valid until
// Reset.
std::map<std::string, Instance>& Instances() {
    static std::map<std::string, Instance> m;
    return m;
}

std::filesystem::path Folder() {
    return std::filesystem::path(engine::Application::PersistentDataPath()) / "Analytics";
}

// The selector becomes part of a file name, so separators and dots are refused; the empty selector
// passes, since the loop has nothing to check.
void CheckSelector(const std::string& appId) {
    if (appId.size() > 64) throw ArgumentException("analytics instance name is too long");
    for (char c : appId) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) throw ArgumentException("analytics instance name is not a plain name: " + appId);
    }
}

std::string FileStem(const std::string& appId) { return appId.empty() ? "default" : appId; }

// The saved profile; an unreadable or broken one starts empty.
nlohmann::json ReadProfile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // Checked before reading, so an oversized file is never loaded; a missing file, as on a first
    // run, ends here too through ec.
    if (ec || size > kMaxProfileBytes) return nlohmann::json::object();
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        nlohmann::json j = vorn::ParseBoundedJson(text, file.string(), kMaxProfileBytes, 32);
        return j.is_object() ? j : nlohmann::json::object();
    } catch (const FormatException&) {
        return nlohmann::json::object();
    }
}

// Creates the instance on first use, even when the caller only wants to read, and reads its
// profile file once. Later changes to that file are not seen until Reset.
Instance& Get(const std::string& appId) {
    CheckSelector(appId);
    auto& all = Instances();
    auto it = all.find(appId);
    if (it == all.end()) it = all.emplace(appId, Instance{}).first;
    Instance& inst = it->second;
    if (!inst.profileLoaded) {
        inst.profile = ReadProfile(Folder() / (FileStem(appId) + ".profile.json"));
        inst.profileLoaded = true;
    }
    return inst;
}

void RequireObject(const nlohmann::json& properties) {
    if (!properties.is_object()) throw ArgumentException("analytics properties must be a JSON object");
}

void Queue(Instance& inst, const char* type, nlohmann::json record) {
    nlohmann::json line = nlohmann::json::object();
    line["type"] = type;
    // The time is that of the call, not of the flush.
    line["time"] = Analytics::FormatTime(std::chrono::system_clock::now());
    if (inst.accountId) line["account_id"] = *inst.accountId;
    // Copied last, so a record key equal to one of the fields above would replace it.
    for (auto& [k, v] : record.items()) line[k] = v;
    inst.pending.push_back(std::move(line));
}

}  // namespace

void Analytics::UserSet(const nlohmann::json& properties, const std::string& appId) {
    // Checked ahead of Get, so a bad argument neither creates an instance nor touches the disk.
    RequireObject(properties);
    Instance& inst = Get(appId);
    for (auto& [k, v] : properties.items()) inst.profile[k] = v;
    Queue(inst, "user_set", {{"properties", properties}});
}

void Analytics::UserSetOnce(const nlohmann::json& properties, const std::string& appId) {
    RequireObject(properties);
    Instance& inst = Get(appId);
    for (auto& [k, v] : properties.items())
        if (!inst.profile.contains(k)) inst.profile[k] = v;
    // The record carries all the given properties, also those the profile skipped. With channel
    // already set, a call giving channel and level adds only level to the profile but logs both.
    Queue(inst, "user_setOnce", {{"properties", properties}});
}

void Analytics::UserAdd(const nlohmann::json& properties, const std::string& appId) {
    RequireObject(properties);
    // All values are checked before the first is added, so one bad value leaves the whole profile
    // unchanged.
    for (auto& [k, v] : properties.items())
        if (!v.is_number()) throw ArgumentException("analytics user_add needs numbers: " + k);
    Instance& inst = Get(appId);
    for (auto& [k, v] : properties.items()) {
        auto old = inst.profile.find(k);
        const bool has = old != inst.profile.end() && old->is_number();
        // Two integers keep an integer sum (2 + 3 gives 5), while a fraction on either side gives
        // a double (2 + 0.5 gives 2.5). A missing or non-numeric old value is replaced by the new
        // number.
        if (has && old->is_number_integer() && v.is_number_integer())
            *old = old->get<long long>() + v.get<long long>();
        else if (has)
            *old = old->get<double>() + v.get<double>();
        else
            inst.profile[k] = v;
    }
    Queue(inst, "user_add", {{"properties", properties}});
}

void Analytics::Track(const std::string& eventName, const nlohmann::json& properties, const std::string& appId) {
    RequireObject(properties);
    if (eventName.empty()) throw ArgumentException("analytics event name is empty");
    Instance& inst = Get(appId);
    nlohmann::json props = properties;
    // A timer serves one Track and is then erased. Started at 10.0 and tracked at 11.25, the event
    // gets a duration of 1.25, which overrides a "#duration" passed by the caller.
    if (auto it = inst.timedEvents.find(eventName); it != inst.timedEvents.end()) {
        props["#duration"] = engine::Time::RealtimeSinceStartup() - it->second;
        inst.timedEvents.erase(it);
    }
    Queue(inst, "track", {{"event", eventName}, {"properties", std::move(props)}});
}

void Analytics::TimeEvent(const std::string& eventName, const std::string& appId) {
    // A second call for the same event restarts its timer.
    Get(appId).timedEvents[eventName] = engine::Time::RealtimeSinceStartup();
}

void Analytics::Login(const std::string& accountId, const std::string& appId) {
    if (accountId.empty()) throw ArgumentException("analytics account id is empty");
    Instance& inst = Get(appId);
    // Set before queuing, so the login record already carries the id; records queued earlier stay
    // without it.
    inst.accountId = accountId;
    Queue(inst, "login", nlohmann::json::object());
}

void Analytics::Flush(const std::string& appId) {
    Instance& inst = Get(appId);
    const auto folder = Folder();
    std::filesystem::create_directories(folder);
    const std::string stem = FileStem(appId);
    {
        std::ofstream out(folder / (stem + ".jsonl"), std::ios::binary | std::ios::app);
        for (const auto& line : inst.pending) out << line.dump() << '\n';
        // The stream buffers its output, so a write error may only show after this flush.
        out.flush();
        if (!out) throw IOException("cannot write " + (folder / (stem + ".jsonl")).string());
    }
    // Reached only when the log was written; after an exception the records stay queued for the
    // next Flush.
    inst.pending.clear();
    const auto profile = folder / (stem + ".profile.json");
    // The profile is written to a temporary file whose stream is closed at the end of the block,
    // then renamed over the old one, so an error thrown while writing leaves the previous profile
    // in place.
    const auto temp = folder / (stem + ".profile.json.tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << inst.profile.dump();
        if (!out) throw IOException("cannot write " + temp.string());
    }
    std::filesystem::rename(temp, profile);
}

void Analytics::EnableAutoTrack(AutoTrackEventType events, const std::string& appId) {
    Instance& inst = Get(appId);
    // Replaces the earlier flags instead of adding to them.
    inst.autoTrack = events;
    nlohmann::json names = nlohmann::json::array();
    // Only the single-bit flags are listed: AppStart | AppClick is recorded as flags 5 with two
    // names, and All as 255 with eight.
    for (auto flag : {AutoTrackEventType::AppStart, AutoTrackEventType::AppEnd, AutoTrackEventType::AppClick,
                      AutoTrackEventType::AppViewScreen, AutoTrackEventType::AppCrash, AutoTrackEventType::AppInstall,
                      AutoTrackEventType::AppSceneLoad, AutoTrackEventType::AppSceneUnload})
        if (HasFlag(events, flag)) names.push_back(rt::EnumName(flag));
    Queue(inst, "auto_track", {{"flags", static_cast<int>(events)}, {"events", std::move(names)}});
}

AutoTrackEventType Analytics::AutoTrackEvents(const std::string& appId) { return Get(appId).autoTrack; }

nlohmann::json Analytics::UserProperties(const std::string& appId) { return Get(appId).profile; }

std::size_t Analytics::PendingCount(const std::string& appId) { return Get(appId).pending.size(); }

// Builds the path without creating the instance or the file, so the file may not exist yet.
std::filesystem::path Analytics::LogFile(const std::string& appId) {
    CheckSelector(appId);
    return Folder() / (FileStem(appId) + ".jsonl");
}

std::string Analytics::FormatTime(std::chrono::system_clock::time_point time) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long long millis = ms % 1000;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1
    // ms, corrected to -1 s and 999 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    char out[40];
    std::snprintf(out, sizeof out, "%s.%03lld", buffer, millis);
    return out;
}

void Analytics::Reset() { Instances().clear(); }

}  // namespace vorn::analytics
