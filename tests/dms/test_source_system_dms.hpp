#pragma once
// A small DMS for the reader tests, on the loopback HTTP stand-in: a sorted table of points answering
// reads (plain ones echo their tag; queries select by path prefix and patterns, page by limit and offset
// and say where the next page starts) and storing writes. It records every request body it gets.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/plc_general.hpp"
#include "dms/value_text.hpp"
#include "fake_http_server.hpp"

namespace kodrun::dms::test_dms {

using Json = nlohmann::ordered_json;
using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;

struct Point {
    Json value;
    std::string type;
    // The extra information "name".
    std::string name;
};

class PlantDms {
  public:
    PlantDms() : server_([this](const FakeRequest& request) { return Answer(request); }) {
        Put("System:Project", "C:\\Plants\\Hall7");
    }

    // The DMS type follows the value unless given.
    void Put(const std::string& path, Json value, std::string type = "", std::string name = "") {
        if (type.empty()) type = TypeOf(value);
        std::lock_guard lock(mutex_);
        points_[path] = Point{std::move(value), std::move(type), std::move(name)};
    }
    // A plant object: its "OBJECT" and "Vers_" points, and its "Program" point when a program is given.
    void PutObject(const std::string& path, const std::string& type, const std::string& version,
                   const std::string& program = "", const std::string& name = "") {
        Put(path + ":OBJECT", type, "string", name);
        Put(path + ":Vers_", version);
        if (!program.empty()) Put(path + ":Program", program);
    }
    void Remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        points_.erase(path);
    }
    // The DMS's own limit of results per answer, whatever a query asks for.
    void SetMaxResults(size_t count) {
        std::lock_guard lock(mutex_);
        max_results_ = count;
    }
    void RefuseWritesTo(const std::string& path, const std::string& message) {
        std::lock_guard lock(mutex_);
        refused_writes_[path] = message;
    }

    std::string Endpoint() const { return server_.BaseUrl() + "/json_data"; }
    catalogue::SourceSystem Source() const { return {"", Endpoint()}; }
    FakeHttpServer& Server() { return server_; }

    // The bodies of the requests so far, parsed; the project read of Init included.
    std::vector<Json> Requests() const {
        std::vector<Json> parsed;
        for (const FakeRequest& request : server_.Requests()) {
            parsed.push_back(Json::parse(request.body, nullptr, false));
        }
        return parsed;
    }

  private:
    static std::string TypeOf(const Json& value) {
        if (value.is_string()) return "string";
        if (value.is_boolean()) return "bool";
        if (value.is_number_integer()) return "int";
        return value.is_number() ? "double" : "";
    }

    static bool Asks(const Json& get, const char* info) {
        const Json& names = get.value("showExtInfos", Json());
        return names.is_array() && std::find(names.begin(), names.end(), info) != names.end();
    }

    Json Result(const std::string& path, const Point& point, const Json& get) const {
        Json result = {{"code", "ok"}, {"path", path}, {"value", point.value}, {"type", point.type}};
        Json infos = Json::object();
        if (Asks(get, "name")) infos["name"] = point.name;
        if (Asks(get, "accType")) infos["accType"] = point.type;
        if (!infos.empty()) result["extInfos"] = infos;
        if (get.contains("tag")) result["tag"] = get["tag"];
        return result;
    }

    void Query(const Json& get, Json& results) const {
        const std::string base = get.value("path", "");
        const Json& query = get["query"];
        const std::regex path_pattern(query.value("regExPath", ""));
        const std::regex value_pattern(query.value("regExValue", ""));
        const size_t offset = query.value("offset", size_t{0});
        const size_t limit = std::min<size_t>(query.value("limit", max_results_), max_results_);
        const size_t end = limit > std::numeric_limits<size_t>::max() - offset ? limit : offset + limit;
        size_t matched = 0;
        for (const auto& [path, point] : points_) {
            const bool below = base.empty() || path.rfind(base + ":", 0) == 0;
            if (!below || !std::regex_search(path, path_pattern) ||
                !std::regex_search(FormatAnyValue(point.value), value_pattern)) {
                continue;
            }
            if (matched >= offset && matched < end) results.push_back(Result(path, point, get));
            ++matched;
        }
        if (!results.empty() && end < matched) results.back()["nextOffset"] = end;
    }

    FakeResponse Answer(const FakeRequest& request) {
        const Json body = Json::parse(request.body, nullptr, false);
        if (!body.is_object()) return {400, "", false};
        std::lock_guard lock(mutex_);
        Json answer = Json::object();
        if (body.contains("get")) {
            Json& results = answer["get"] = Json::array();
            for (const Json& get : body["get"]) {
                if (get.contains("query")) {
                    Query(get, results);
                    continue;
                }
                const std::string path = get.value("path", "");
                const auto found = points_.find(path);
                if (found != points_.end()) {
                    results.push_back(Result(path, found->second, get));
                } else {
                    Json missing = {{"code", "error"}, {"message", "datapoint not found"}, {"path", path}};
                    if (get.contains("tag")) missing["tag"] = get["tag"];
                    results.push_back(missing);
                }
            }
        }
        if (body.contains("set")) {
            Json& results = answer["set"] = Json::array();
            for (const Json& set : body["set"]) {
                const std::string path = set.value("path", "");
                if (const auto refused = refused_writes_.find(path); refused != refused_writes_.end()) {
                    results.push_back({{"code", "error"}, {"message", refused->second}, {"path", path}});
                    continue;
                }
                points_[path] = Point{set["value"], set.value("type", ""), ""};
                results.push_back({{"code", "ok"}, {"path", path}, {"value", set["value"]}});
            }
        }
        return {200, answer.dump(), false};
    }

    mutable std::mutex mutex_;
    std::map<std::string, Point> points_;
    size_t max_results_ = std::numeric_limits<size_t>::max();
    std::map<std::string, std::string> refused_writes_;
    // Last, so that it stops answering before the table goes.
    FakeHttpServer server_;
};

}  // namespace kodrun::dms::test_dms
