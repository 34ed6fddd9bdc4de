// Looking at the screen from outside, as flows, the monkey and screen tests
// do: a screenshot of what shows, and the display tree as JSON.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// Writes what the screen shows (stage, web views, fields, system layer) at
// two pixels a content unit; answers whether the file was written.
bool screenshot(const std::string& file);

// Every display object: kind, text, label, image, screen bounds (top-left
// corner and size in content units), visibility, alpha; groups hold children.
// The root (the stage) also carries `decodedPictures`: the decoded pictures
// held now (engine::decodedPictures()).
nlohmann::json dumpTree();

}  // namespace engine
