/*
 * Test doubles for the storage tests. TempDir makes a uniquely named folder and deletes it with
 * everything in it when destroyed; readFile and writeFile move whole files as bytes.
 * ScriptedDialogs and ScriptedHttp record each request, take the answer from a script the test
 * fills, and deliver it by posting to the event loop, so callbacks run only when the test drains
 * or advances that loop. ManualProvider keeps its data in memory and calls its callbacks directly:
 * saves finish at once with autoComplete, otherwise they wait in a first-in, first-out queue until
 * completeSave finishes the oldest.
 */
#pragma once
// Shared pieces of the storage tests: a private temporary folder, scripted
// answers for the dialog and HTTP seams, and a storage place whose saves the
// test completes by hand.
#include "platform/event_loop.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/http_client.hpp"
#include "storage/storage_error.hpp"
#include "storage/storage_provider.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quavel::storage::testing {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random_device draws joined into the name make a clash with another run's folder
        // unlikely.
        path_ = std::filesystem::temp_directory_path() / ("quavel-storage-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        // Sorted so tests can compare the listing with a fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty bytes.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    // trunc replaces any earlier content entirely.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Answers each dialog with the next scripted result, on the loop.
class ScriptedDialogs : public platform::FileDialogs {
public:
    explicit ScriptedDialogs(platform::EventLoop& loop) : loop_(loop) {}
    bool available() const override { return available_; }
    void show(const platform::FileDialogRequest& request, Done done) override {
        requests.push_back(request);
        platform::FileDialogResult result;
        // With the script used up, the answer is a default-constructed FileDialogResult.
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        // The result is copied into the posted task, so it arrives on a later loop turn, never
        // inside show.
        loop_.post([done = std::move(done), result] { done(result); });
    }
    void choose(std::string path) { answers.push_back({platform::FileDialogResult::Status::Chosen, std::move(path), {}}); }
    void cancel() { answers.push_back({platform::FileDialogResult::Status::Cancelled, {}, {}}); }
    void refuse() { answers.push_back({platform::FileDialogResult::Status::Refused, {}, {}}); }
    void fail(std::string why) { answers.push_back({platform::FileDialogResult::Status::Failed, {}, std::move(why)}); }

    std::deque<platform::FileDialogResult> answers;
    std::vector<platform::FileDialogRequest> requests;
    bool available_ = true;

private:
    platform::EventLoop& loop_;
};

// Answers requests from a script keyed by method and path; records them all.
class ScriptedHttp : public platform::HttpClient {
public:
    explicit ScriptedHttp(platform::EventLoop& loop) : loop_(loop) {}
    void send(platform::HttpRequest request, Done done) override {
        requests.push_back(request);
        platform::HttpResult result;
        // The script key is the method, a space and the full URL; an unscripted request gets the
        // network error "connection refused" and no response.
        auto it = answers.find(request.method + " " + request.url);
        if (it == answers.end())
            result.networkError = "connection refused";
        else
            result.response = it->second;
        loop_.post([done = std::move(done), result] { done(result); });
    }
    void answer(const std::string& methodAndUrl, int status, std::string body) {
        platform::HttpResponse response;
        response.status = status;
        response.body = std::move(body);
        // A second answer for the same method and URL replaces the first.
        answers[methodAndUrl] = response;
    }
    std::size_t count(const std::string& method, const std::string& url) const {
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
            return r.method == method && r.url == url;
        }));
    }

    std::map<std::string, platform::HttpResponse> answers;
    std::vector<platform::HttpRequest> requests;

private:
    platform::EventLoop& loop_;
};

// A storage place held in memory whose saves finish when the test says so
// (or at once, with `autoComplete`), so overlapping edits can be staged.
class ManualProvider : public StorageProvider {
public:
    std::string id() const override { return providerId; }
    std::string label() const override { return "Manual"; }
    std::optional<std::int64_t> lastModified() const override { return std::nullopt; }
    bool isAvailable() const override { return true; }
    StorageLocation getLocation() const override { return {providerId, "Manual", "/manual/" + name, name}; }
    // Every attempt is recorded, and a non-empty connectFailure makes it fail with that text as a
    // StorageError.
    void connect(ConnectMode mode, Done done) override {
        connects.push_back(mode);
        if (connectFailure.empty())
            done(succeeded());
        else
            done(failedWith(std::make_exception_ptr(StorageError(connectFailure))));
    }
    void load(Completion<std::optional<Bytes>> done) override {
        // Returns whatever the last successful save stored, or nothing before any.
        done(Result<std::optional<Bytes>>::success(stored));
    }
    void save(std::shared_ptr<const Bytes> bytes, Done done) override {
        // saveCalls counts every call, including saves left pending and saves that fail.
        ++saveCalls;
        if (autoComplete) {
            finish(std::move(bytes), std::move(done));
            return;
        }
        pending.emplace_back(std::move(bytes), std::move(done));
    }
    void disconnect(Done done) override {
        ++disconnects;
        done(succeeded());
    }
    // Finishes the oldest pending save.
    void completeSave() {
        // Needs at least one pending save.
        auto [bytes, done] = std::move(pending.front());
        pending.pop_front();
        finish(std::move(bytes), std::move(done));
    }

    std::string providerId = "manual";
    std::string name = "ledger.sqlite";
    bool autoComplete = true;
    std::string saveFailure; // non-empty: saves fail with this text
    std::optional<Bytes> stored;
    std::vector<Bytes> saves;
    int saveCalls = 0;
    int disconnects = 0;
    std::string connectFailure;
    std::vector<ConnectMode> connects;
    std::deque<std::pair<std::shared_ptr<const Bytes>, Done>> pending;

private:
    void finish(std::shared_ptr<const Bytes> bytes, Done done) {
        // A failing save leaves `stored` and `saves` untouched, so both reflect successful saves
        // only.
        if (!saveFailure.empty()) {
            done(failedWith(std::make_exception_ptr(StorageError(saveFailure))));
            return;
        }
        stored = *bytes;
        saves.push_back(*bytes);
        done(succeeded());
    }
};

} // namespace quavel::storage::testing
