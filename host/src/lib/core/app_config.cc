/*
 * Parses the JSON application configuration into AppConfig and keeps one copy built from the
 * compiled-in text, with the project version added after parsing. Required keys are read with at()
 * and optional ones with value() and a default. Any parse or type failure is caught and returned
 * as a single error.
 */
#include "app_config.h"

#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

namespace quenfold {

extern const std::string_view kAppConfigJson;
extern const std::string_view kAppVersion;

Result<AppConfig> parse_app_config(std::string_view json_text) {
  try {
    const auto j = nlohmann::json::parse(json_text);
    AppConfig config;
    // at() throws for a missing key and get<>() throws for a wrong type; both end in the catch
    // below.
    config.identifier = j.at("identifier").get<std::string>();
    config.product_name = j.at("productName").get<std::string>();
    config.schemes = j.at("schemes").get<std::vector<std::string>>();
    config.icons = j.value("icons", std::vector<std::string>{});
    for (const auto& w : j.at("windows")) {
      WindowConfig window;
      window.label = w.at("label").get<std::string>();
      window.url = w.at("url").get<std::string>();
      window.title = w.at("title").get<std::string>();
      window.width = w.at("width").get<int>();
      window.height = w.at("height").get<int>();
      // An absent minWidth or minHeight means 0. width and height are required here even though
      // WindowConfig gives them defaults.
      window.min_width = w.value("minWidth", 0);
      window.min_height = w.value("minHeight", 0);
      config.windows.push_back(std::move(window));
    }
    for (const auto& g : j.at("grants")) {
      GrantConfig grant;
      grant.identifier = g.at("identifier").get<std::string>();
      // description defaults to empty, while windows and permissions are required.
      grant.description = g.value("description", "");
      grant.windows = g.at("windows").get<std::vector<std::string>>();
      grant.permissions = g.at("permissions").get<std::vector<std::string>>();
      config.grants.push_back(std::move(grant));
    }
    return config;
  } catch (const std::exception& e) {
    return error(std::string("invalid application configuration: ") + e.what());
  }
}

const AppConfig& builtin_app_config() {
  // The lambda runs once, on the first call, and C++ makes the initialisation of a function-local
  // static thread-safe.
  static const AppConfig config = [] {
    auto parsed = parse_app_config(kAppConfigJson);
    if (!parsed) {
      // The file is compiled in; a broken one is a build fault.
      std::cerr << parsed.error().message << "\n";
      std::abort();
    }
    // version is set after parsing because it is not a key in the JSON.
    parsed->version = kAppVersion;
    return *parsed;
  }();
  return config;
}

}  // namespace quenfold
