#pragma once
// The parsed form of a .uipkg description, checked completely when read:
// elements and attributes, numbers, names, references (no cycles), items,
// controller pages, and the bounds of UILimits. Creating objects from it
// cannot fail afterwards.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/UITypes.h"

namespace vorn::ui::detail {

enum class NodeKind { Component, Graph, Image, Text, Button, Progress, Loader };

struct ControllerDesc {
    std::string name;
    std::vector<std::string> pages;
    int selected = 0;
    std::string path;
};

struct NodeDesc {
    NodeKind kind = NodeKind::Component;
    std::string name;
    std::string path;  // element path, for errors found after reading
    float x = 0, y = 0, width = 0, height = 0;
    bool hasSize = false;
    float scaleX = 1, scaleY = 1, pivotX = 0, pivotY = 0;
    bool visible = true;
    std::optional<std::string> data;
    std::string showController;
    std::vector<std::string> showPageNames;
    std::vector<int> showPages;        // resolved
    std::optional<std::string> text;   // text fields
    std::optional<std::string> title;  // buttons
    std::string font;
    std::string src;  // referenced component (containers) or item (images)
    std::string url;  // loaders
    std::optional<double> value, max;
    std::optional<Color> color;
    std::vector<NodeDesc> children;
    std::vector<ControllerDesc> controllers;
};

struct ItemDesc {
    PackageItemType type = PackageItemType::Texture;
    std::string name, file, atlas;
    float rect[4] = {0, 0, 0, 0};
    std::string path;
};

struct Description {
    int format = 1;
    std::string name;
    std::vector<ItemDesc> items;
    std::vector<NodeDesc> components;  // definitions, kind Component
    std::map<std::string, std::size_t, std::less<>> componentIndex;

    const NodeDesc* FindComponent(std::string_view n) const {
        auto it = componentIndex.find(n);
        return it == componentIndex.end() ? nullptr : &components[it->second];
    }
    const ItemDesc* FindItem(std::string_view n) const {
        for (auto& i : items)
            if (i.name == n) return &i;
        return nullptr;
    }
};

// PackageFormatError on anything malformed.
Description ParseDescription(std::string_view bytes);
std::string DumpDescription(const Description& d);

// key -> text, and the branch the table is for ("" = any).
struct StringTable {
    std::string branch;
    std::map<std::string, std::string, std::less<>> texts;
};
StringTable ParseStringTable(std::string_view bytes);

// Throws PackageFormatError("", ...) when not well-formed or too large.
void CheckWellFormed(std::string_view bytes);
// Name of the root element of a well-formed document.
std::string RootElementName(std::string_view bytes);

const char* NodeKindName(NodeKind k);
// Extension with its dot (".png") and stem of an item's file.
// `s` in double quotes with quotes, backslashes and line feeds escaped (dumps).
std::string Quoted(std::string_view s);

std::string FileStem(std::string_view file);
std::string FileExtension(std::string_view file);

}  // namespace vorn::ui::detail
