/*
 * Turns package and string table XML into plain description structs, and prints package
 * descriptions as text. Load enforces size, element and depth limits before other code reads the
 * tree. ParseDescription then makes two passes: the first copies items, components and nodes out
 * of the XML and checks their attributes, the second (Resolver) settles references, whose targets
 * may stand later in the document. Rejected input goes through Fail, which throws with the
 * element's path, so callers get a complete result or an exception.
 */
#include "platform/ui/PackageDescription.h"

#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace vorn::ui::detail {
namespace {

using pugi::xml_node;

// Does not return, which lets ParseBool end on a Fail call without a value. The path is empty for
// errors about the document as a whole.
[[noreturn]] void Fail(const std::string& path, std::string reason) {
    throw PackageFormatError(path, std::move(reason));
}

// A value as it appears in an error: quoted, cut short when long.
std::string Q(std::string_view v) {
    if (v.size() > 64) return "'" + std::string(v.substr(0, 61)) + "...'";
    return "'" + std::string(v) + "'";
}

// The root is written without its name, to match the fixed paths "package" and "strings" used
// below. Other elements are told apart by name, or by key, as in string[title].
std::string Step(xml_node n) {
    std::string s = n.name();
    if (n.parent() && n.parent().type() == pugi::node_document) return s;
    if (auto a = n.attribute("name")) return s + "[" + a.value() + "]";
    if (auto a = n.attribute("key")) return s + "[" + a.value() + "]";
    return s;
}

// Steps are gathered from the element upwards and joined in reverse, for example
// package/component[main]/image[icon]. A null node gives an empty path.
std::string PathOf(xml_node n) {
    std::vector<std::string> steps;
    for (; n && n.type() == pugi::node_element; n = n.parent()) steps.push_back(Step(n));
    std::string out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += *it;
    }
    return out;
}

void Load(pugi::xml_document& doc, std::string_view bytes) {
    if (bytes.size() > UILimits::kMaxDescriptionBytes)
        Fail("",
             fmt::format("document of {} bytes is larger than {} bytes", bytes.size(), UILimits::kMaxDescriptionBytes));
    // The default flags drop comments and whitespace-only text, so indentation between elements
    // does not reach NoText.
    auto res = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!res) Fail("", fmt::format("malformed XML at offset {}: {}", res.offset, res.description()));
    // Count elements and nesting without recursion: the tree may be hostile.
    int count = 0;
    // Each entry pairs an element with its depth, the top level being 1. The depth limit also
    // bounds the recursion of ParseNode and ParseChildren, which walk the same tree afterwards.
    std::vector<std::pair<xml_node, int>> stack;
    for (auto c : doc.children())
        if (c.type() == pugi::node_element) stack.emplace_back(c, 1);
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (++count > UILimits::kMaxElements) Fail("", fmt::format("more than {} elements", UILimits::kMaxElements));
        if (depth > UILimits::kMaxDepth)
            Fail(PathOf(n.parent()), fmt::format("nested deeper than {} levels", UILimits::kMaxDepth));
        for (auto c : n.children())
            if (c.type() == pugi::node_element) stack.emplace_back(c, depth + 1);
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The pieces are views into s, so its text must outlive them. Empty pieces are kept for the caller
// to judge: "a,,b" gives three pieces and an empty string gives one.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    for (;;) {
        auto p = s.find(sep);
        out.push_back(Trim(s.substr(0, p)));
        if (p == std::string_view::npos) return out;
        s.remove_prefix(p + 1);
    }
}

// from_chars takes no leading space or plus sign and ignores the locale. The end test rejects
// trailing characters, as in "1.5x", and isfinite rejects "inf" and "nan", which from_chars
// accepts.
float ParseFloat(const std::string& path, std::string_view v) {
    float f = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(f))
        Fail(path, "bad number " + Q(v));
    return f;
}

double ParseDouble(const std::string& path, std::string_view v) {
    double f = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(f))
        Fail(path, "bad number " + Q(v));
    return f;
}

// A value too large for int fails as well, since from_chars reports it through ec.
int ParseInt(const std::string& path, std::string_view v) {
    int i = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), i);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size()) Fail(path, "bad number " + Q(v));
    return i;
}

// The array must have room for n floats. Split trims, so "10, 20" with n = 2 gives 10 and 20,
// while "10" and "10,20," fail on the count.
void ParseFloats(const std::string& path, std::string_view v, float* out, std::size_t n) {
    auto parts = Split(v, ',');
    if (parts.size() != n) Fail(path, fmt::format("expected {} numbers in {}", n, Q(v)));
    for (std::size_t i = 0; i < n; ++i) out[i] = ParseFloat(path, parts[i]);
}

bool ParseBool(const std::string& path, std::string_view v) {
    if (v == "true") return true;
    if (v == "false") return false;
    Fail(path, "bad boolean " + Q(v));
}

// Takes six or eight hex digits after the '#'. With six the loop runs three times and the fourth
// component keeps its preset 1: "#ff8000" gives 1, 128/255 (about 0.502), 0 and 1.
Color ParseColor(const std::string& path, std::string_view v) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') Fail(path, "bad colour " + Q(v));
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i * 2 + 1 < v.size(); ++i) {
        unsigned byte = 0;
        auto [end, ec] = std::from_chars(v.data() + 1 + i * 2, v.data() + 3 + i * 2, byte, 16);
        // from_chars stops at the first non-hex character, so the end test makes sure both digits
        // were used: "fg" would otherwise pass as 15.
        if (ec != std::errc() || end != v.data() + 3 + i * 2) Fail(path, "bad colour " + Q(v));
        c[i] = static_cast<float>(byte) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

void CheckName(const std::string& path, std::string_view v) {
    if (v.size() > UILimits::kMaxNameLength || v.find_first_of("/#:,") != std::string_view::npos)
        Fail(path, "bad name " + Q(v));
}

// Checks that only `allowed` attributes appear, each once.
void CheckAttributes(xml_node n, const std::string& path, std::initializer_list<std::string_view> allowed) {
    // pugixml keeps repeated attributes and attribute() returns the first, so a duplicate would go
    // unnoticed without this set. Its views point into the document, which outlives the call.
    std::set<std::string_view> seen;
    for (auto a : n.attributes()) {
        std::string_view an = a.name();
        bool ok = false;
        for (auto x : allowed) ok = ok || x == an;
        if (!ok) Fail(path, "unknown attribute " + Q(an));
        if (!seen.insert(an).second) Fail(path, "duplicate attribute " + Q(an));
    }
}

std::string RequireName(xml_node n, const std::string& path) {
    auto a = n.attribute("name");
    if (!a || !*a.value()) Fail(path, "missing name");
    CheckName(path, a.value());
    return a.value();
}

void NoText(xml_node n, const std::string& path) {
    for (auto c : n.children())
        if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) && !Trim(c.value()).empty())
            Fail(path, "unexpected text " + Q(Trim(c.value())));
}

bool IsContainer(NodeKind k) { return k == NodeKind::Component || k == NodeKind::Button || k == NodeKind::Progress; }

// Must agree with NodeKindName, which maps the other way. nullopt lets ParseChildren report the
// unknown tag with its path.
std::optional<NodeKind> KindOf(std::string_view tag) {
    if (tag == "component") return NodeKind::Component;
    if (tag == "graph") return NodeKind::Graph;
    if (tag == "image") return NodeKind::Image;
    if (tag == "text") return NodeKind::Text;
    if (tag == "button") return NodeKind::Button;
    if (tag == "progress") return NodeKind::Progress;
    if (tag == "loader") return NodeKind::Loader;
    return std::nullopt;
}

// Pages are later looked up by name, so they must be non-empty and unique. With pages="home,shop",
// selected may be 0 or 1 and "2" is refused; without the attribute the default of ControllerDesc
// stands.
ControllerDesc ParseController(xml_node n) {
    ControllerDesc c;
    c.path = PathOf(n);
    CheckAttributes(n, c.path, {"name", "pages", "selected"});
    NoText(n, c.path);
    if (n.first_child().type() == pugi::node_element) Fail(c.path, "unexpected element " + Q(n.first_child().name()));
    c.name = RequireName(n, c.path);
    auto pages = n.attribute("pages");
    if (!pages || !*pages.value()) Fail(c.path, "missing pages");
    std::set<std::string_view> unique;
    for (auto p : Split(pages.value(), ',')) {
        CheckName(c.path, p);
        if (p.empty() || !unique.insert(p).second) Fail(c.path, "bad pages " + Q(pages.value()));
        c.pages.emplace_back(p);
    }
    if (auto s = n.attribute("selected")) {
        c.selected = ParseInt(c.path, s.value());
        if (c.selected < 0 || c.selected >= static_cast<int>(c.pages.size()))
            Fail(c.path, "selected page out of range " + Q(s.value()));
    }
    return c;
}

void ParseChildren(xml_node n, NodeDesc& node);

// Fills one node from its attributes, then descends if it is a container. References such as src
// and show are stored as text, because their targets may not have been parsed yet.
NodeDesc ParseNode(xml_node n, NodeKind kind) {
    NodeDesc d;
    d.kind = kind;
    d.path = PathOf(n);
    const auto& path = d.path;
    // Once this switch has passed, the code below can read every attribute without testing the
    // kind: one that is foreign to the kind has already failed, so its field keeps the default.
    switch (kind) {
        case NodeKind::Component:
            CheckAttributes(n, path, {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "src"});
            break;
        case NodeKind::Graph:
            CheckAttributes(n, path, {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "color"});
            break;
        case NodeKind::Image:
            CheckAttributes(n, path, {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "src"});
            break;
        case NodeKind::Text:
            CheckAttributes(n, path,
                            {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "text", "font"});
            break;
        case NodeKind::Button:
            CheckAttributes(n, path,
                            {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "src", "title"});
            break;
        case NodeKind::Progress:
            CheckAttributes(n, path,
                            {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "src", "value", "max"});
            break;
        case NodeKind::Loader:
            CheckAttributes(n, path, {"name", "xy", "size", "scale", "pivot", "visible", "data", "show", "url"});
            break;
    }
    d.name = RequireName(n, path);
    float v[2];
    if (auto a = n.attribute("xy")) {
        ParseFloats(path, a.value(), v, 2);
        d.x = v[0], d.y = v[1];
    }
    if (auto a = n.attribute("size")) {
        ParseFloats(path, a.value(), v, 2);
        if (v[0] < 0 || v[1] < 0) Fail(path, "negative size " + Q(a.value()));
        // hasSize keeps a size of 0,0 apart from no size at all.
        d.width = v[0], d.height = v[1], d.hasSize = true;
    }
    if (auto a = n.attribute("scale")) {
        ParseFloats(path, a.value(), v, 2);
        d.scaleX = v[0], d.scaleY = v[1];
    }
    if (auto a = n.attribute("pivot")) {
        ParseFloats(path, a.value(), v, 2);
        d.pivotX = v[0], d.pivotY = v[1];
    }
    if (auto a = n.attribute("visible")) d.visible = ParseBool(path, a.value());
    // An empty data attribute still counts as present, and DumpNode prints it as data=""; an
    // absent one prints nothing.
    if (auto a = n.attribute("data")) d.data = a.value();
    if (auto a = n.attribute("show")) {
        std::string_view s = a.value();
        // "tabs:home,shop" becomes controller tabs with pages home and shop. A colon at either end
        // would leave no controller or no page, so both are refused.
        auto colon = s.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == s.size()) Fail(path, "bad show " + Q(s));
        d.showController = std::string(Trim(s.substr(0, colon)));
        for (auto p : Split(s.substr(colon + 1), ',')) {
            if (p.empty()) Fail(path, "bad show " + Q(s));
            d.showPageNames.emplace_back(p);
        }
    }
    if (auto a = n.attribute("text")) d.text = a.value();
    if (auto a = n.attribute("title")) d.title = a.value();
    if (auto a = n.attribute("font")) d.font = a.value();
    if (auto a = n.attribute("src")) {
        // Refused because the Resolver reads an empty d.src as no reference.
        if (!*a.value()) Fail(path, "empty src");
        d.src = a.value();
    }
    if (auto a = n.attribute("url")) d.url = a.value();
    if (auto a = n.attribute("value")) d.value = ParseDouble(path, a.value());
    if (auto a = n.attribute("max")) d.max = ParseDouble(path, a.value());
    if (auto a = n.attribute("color")) d.color = ParseColor(path, a.value());
    NoText(n, path);
    if (IsContainer(kind)) {
        ParseChildren(n, d);
    } else {
        for (auto c : n.children())
            if (c.type() == pugi::node_element) Fail(PathOf(c), "unexpected element " + Q(c.name()));
    }
    return d;
}

// Controller names must be unique within the node. A controller may stand after the children that
// use it, since the Resolver matches them once the whole tree is read.
void ParseChildren(xml_node n, NodeDesc& node) {
    std::set<std::string> controllers;
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view tag = c.name();
        if (tag == "controller") {
            auto cd = ParseController(c);
            if (!controllers.insert(cd.name).second) Fail(cd.path, "duplicate controller " + Q(cd.name));
            node.controllers.push_back(std::move(cd));
        } else if (auto k = KindOf(tag)) {
            node.children.push_back(ParseNode(c, *k));
        } else {
            Fail(PathOf(c), "unknown element " + Q(tag));
        }
    }
}

// Demands a bare file name with a non-empty stem. ".." needs its own test because its stem is ".",
// whereas ".png" fails on its empty stem.
void CheckFile(const std::string& path, std::string_view f) {
    if (f.empty()) Fail(path, "missing file");
    if (f.size() > UILimits::kMaxNameLength || f.find_first_of("/\\") != std::string_view::npos || f == "." ||
        f == ".." || FileStem(f).empty())
        Fail(path, "bad file " + Q(f));
}

void ParseItems(xml_node n, Description& d) {
    auto path = PathOf(n);
    CheckAttributes(n, path, {});
    NoText(n, path);
    for (auto c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        ItemDesc item;
        item.path = PathOf(c);
        std::string_view tag = c.name();
        if (tag == "sprite") {
            item.type = PackageItemType::Sprite;
            CheckAttributes(c, item.path, {"name", "atlas", "rect"});
            // value() of a missing attribute is an empty string, so the next test covers absent
            // and empty alike. Whether the atlas exists is left to the Resolver, since it may be
            // listed further down.
            item.atlas = c.attribute("atlas").value();
            if (item.atlas.empty()) Fail(item.path, "missing atlas");
            if (auto r = c.attribute("rect")) ParseFloats(item.path, r.value(), item.rect, 4);
        } else {
            if (tag == "atlas")
                item.type = PackageItemType::Atlas;
            else if (tag == "texture")
                item.type = PackageItemType::Texture;
            else if (tag == "sound")
                item.type = PackageItemType::Sound;
            else if (tag == "skeleton")
                item.type = PackageItemType::Skeleton;
            else
                Fail(item.path, "unknown element " + Q(tag));
            CheckAttributes(c, item.path, {"name", "file"});
            item.file = c.attribute("file").value();
        }
        item.name = RequireName(c, item.path);
        if (item.type != PackageItemType::Sprite) CheckFile(item.path, item.file);
        NoText(c, item.path);
        if (c.first_child().type() == pugi::node_element)
            Fail(PathOf(c.first_child()), "unexpected element " + Q(c.first_child().name()));
        // Names are unique across all item types, because a node refers to an item by name alone.
        if (d.FindItem(item.name)) Fail(item.path, "duplicate item " + Q(item.name));
        d.items.push_back(std::move(item));
    }
}

// Second pass: references, cycles, gears, item names and the expanded bounds.
class Resolver {
public:
    // The tables are sized from the component count, so all components must be parsed before. None
    // is added during the run, which keeps the references and ControllerDesc pointers held here
    // valid.
    explicit Resolver(Description& d) : d_(d), state_(d.components.size(), 0), measure_(d.components.size()) {}

    void Run() {
        for (auto& i : d_.items)
            if (i.type == PackageItemType::Sprite) {
                auto* a = d_.FindItem(i.atlas);
                if (!a || a->type != PackageItemType::Atlas) Fail(i.path, "unknown atlas " + Q(i.atlas));
            }
        // Visits each component, not just those that others refer to, so an unused one is checked
        // too.
        for (std::size_t i = 0; i < d_.components.size(); ++i) Visit(i);
    }

private:
    // Size of a node once referenced components are expanded: objects in total and levels. A lone
    // leaf is 1 and 1.
    struct Measure {
        int count = 0, depth = 0;
    };

    // Depth first, with stored results: a component used a hundred times is measured once. State 1
    // marks it as open, which is how MeasureNode notices a cycle, and chain_ holds the open
    // components in order for the message.
    Measure Visit(std::size_t index) {
        if (state_[index] == 2) return measure_[index];
        auto& def = d_.components[index];
        state_[index] = 1;
        chain_.push_back(def.name);
        std::vector<const ControllerDesc*> ctrls;
        for (auto& c : def.controllers) ctrls.push_back(&c);
        Measure m{1, 1};
        for (auto& child : def.children) Add(m, MeasureNode(child, ctrls));
        // Checked before the result is stored, so a stored Measure is within both limits.
        Check(def, m);
        chain_.pop_back();
        state_[index] = 2;
        measure_[index] = m;
        return m;
    }

    static void Add(Measure& m, Measure child) {
        // Check runs after all children are added, so many large children could overflow the int.
        // Capping at one past the limit prevents that and still makes Check fail.
        m.count = std::min(m.count + child.count, UILimits::kMaxObjects + 1);
        m.depth = std::max(m.depth, child.depth + 1);
    }

    static void Check(const NodeDesc& n, const Measure& m) {
        if (m.count > UILimits::kMaxObjects)
            Fail(n.path, fmt::format("more than {} objects when created", UILimits::kMaxObjects));
        if (m.depth > UILimits::kMaxDepth)
            Fail(n.path, fmt::format("nested deeper than {} levels when created", UILimits::kMaxDepth));
    }

    // The controllers passed in are those of the enclosing container, since a show attribute
    // refers to the parent's pages and not to the node's own.
    Measure MeasureNode(NodeDesc& n, const std::vector<const ControllerDesc*>& parentCtrls) {
        if (!n.showController.empty()) {
            const ControllerDesc* c = nullptr;
            for (auto* pc : parentCtrls)
                if (pc->name == n.showController) c = pc;
            if (!c) Fail(n.path, "unknown controller " + Q(n.showController));
            // Turns page names into positions in the controller's list: with pages home, shop and
            // bag, show="tabs:bag,home" yields 2 and 0.
            n.showPages.clear();
            for (auto& p : n.showPageNames) {
                int idx = -1;
                for (std::size_t i = 0; i < c->pages.size(); ++i)
                    if (c->pages[i] == p) idx = static_cast<int>(i);
                if (idx < 0) Fail(n.path, "unknown page " + Q(p) + " of controller " + Q(c->name));
                n.showPages.push_back(idx);
            }
        }
        if (n.kind == NodeKind::Image && !n.src.empty()) {
            auto* item = d_.FindItem(n.src);
            if (!item || (item->type != PackageItemType::Sprite && item->type != PackageItemType::Texture))
                Fail(n.path, "unknown image item " + Q(n.src));
        }
        if (!IsContainer(n.kind)) return Measure{1, 1};
        Measure m{1, 1};
        std::vector<const ControllerDesc*> ctrls;
        if (!n.src.empty()) {
            auto it = d_.componentIndex.find(n.src);
            if (it == d_.componentIndex.end()) Fail(n.path, "unknown component " + Q(n.src));
            // The component is still being visited further up. The message starts where it stands
            // in chain_: if the chain is A, B, C and C refers to B, it reads B -> C -> B.
            if (state_[it->second] == 1) {
                std::string cycle;
                bool in = false;
                for (auto& c : chain_) {
                    in = in || c == n.src;
                    if (in) cycle += c + " -> ";
                }
                Fail(n.path, "reference cycle " + cycle + n.src);
            }
            // The node takes the place of the component's root, so the measure is taken over
            // without adding one. A component of 3 objects used by a node with one extra leaf
            // counts 4.
            m = Visit(it->second);
            for (auto& c : d_.components[it->second].controllers) ctrls.push_back(&c);
        }
        // A node adds its own controllers to those of its component, and its children may refer to
        // either. A name in both would be ambiguous, so it is refused.
        std::set<std::string_view> names;
        for (auto* c : ctrls) names.insert(c->name);
        for (auto& c : n.controllers) {
            if (!names.insert(c.name).second) Fail(c.path, "duplicate controller " + Q(c.name));
            ctrls.push_back(&c);
        }
        for (auto& child : n.children) Add(m, MeasureNode(child, ctrls));
        Check(n, m);
        return m;
    }

    Description& d_;
    // 0 is not visited, 1 is in progress, 2 is done with its Measure stored.
    std::vector<int> state_;
    std::vector<Measure> measure_;
    std::vector<std::string> chain_;
};

std::string Num(float v) { return fmt::format("{}", v); }

// Values equal to the default are left out, so a plain node is just kind and name. Free texts are
// quoted, which keeps a line break in them from splitting the line.
void DumpNode(std::string& out, const NodeDesc& n, int indent) {
    std::string pad(static_cast<std::size_t>(indent) * 2, ' ');
    out += pad + NodeKindName(n.kind) + " " + n.name;
    if (n.x != 0 || n.y != 0) out += " xy=(" + Num(n.x) + "," + Num(n.y) + ")";
    if (n.hasSize) out += " size=(" + Num(n.width) + "," + Num(n.height) + ")";
    if (n.scaleX != 1 || n.scaleY != 1) out += " scale=(" + Num(n.scaleX) + "," + Num(n.scaleY) + ")";
    if (n.pivotX != 0 || n.pivotY != 0) out += " pivot=(" + Num(n.pivotX) + "," + Num(n.pivotY) + ")";
    if (!n.visible) out += " visible=false";
    if (!n.showController.empty()) {
        out += " show=" + n.showController + ":";
        for (std::size_t i = 0; i < n.showPageNames.size(); ++i) out += (i ? "," : "") + n.showPageNames[i];
    }
    if (!n.src.empty()) out += " src=" + n.src;
    if (!n.url.empty()) out += " url=" + n.url;
    if (n.data) out += " data=" + Quoted(*n.data);
    if (n.text) out += " text=" + Quoted(*n.text);
    if (n.title) out += " title=" + Quoted(*n.title);
    if (!n.font.empty()) out += " font=" + Quoted(n.font);
    if (n.value) out += fmt::format(" value={}", *n.value);
    if (n.max) out += fmt::format(" max={}", *n.max);
    out += "\n";
    for (auto& c : n.controllers) {
        out += pad + "  controller " + c.name + " pages=[";
        for (std::size_t i = 0; i < c.pages.size(); ++i) out += (i ? "," : "") + c.pages[i];
        out += fmt::format("] selected={}\n", c.selected);
    }
    for (auto& c : n.children) DumpNode(out, c, indent + 1);
}

}  // namespace

const char* NodeKindName(NodeKind k) {
    switch (k) {
        case NodeKind::Component:
            return "component";
        case NodeKind::Graph:
            return "graph";
        case NodeKind::Image:
            return "image";
        case NodeKind::Text:
            return "text";
        case NodeKind::Button:
            return "button";
        case NodeKind::Progress:
            return "progress";
        case NodeKind::Loader:
            return "loader";
    }
    return "?";
}

// The text a"b comes out as "a\"b", and a line break as a backslash and an n. Doubling real
// backslashes keeps the two cases apart.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// Cuts at the last dot: "hero.idle.png" gives "hero.idle", and FileExtension gives ".png" with its
// dot, so the two together always make up the whole name.
std::string FileStem(std::string_view file) {
    auto dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::string FileExtension(std::string_view file) {
    auto dot = file.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(file.substr(dot));
}

// Covers syntax and the limits in Load; names, attributes and references are not looked at.
void CheckWellFormed(std::string_view bytes) {
    pugi::xml_document doc;
    Load(doc, bytes);
}

std::string RootElementName(std::string_view bytes) {
    pugi::xml_document doc;
    Load(doc, bytes);
    return doc.document_element().name();
}

Description ParseDescription(std::string_view bytes) {
    pugi::xml_document doc;
    Load(doc, bytes);
    auto root = doc.document_element();
    if (!root) Fail("", "no root element");
    if (std::string_view(root.name()) != "package") Fail(root.name(), "root element is not 'package'");
    Description d;
    const std::string path = "package";
    CheckAttributes(root, path, {"format", "name"});
    if (auto f = root.attribute("format")) {
        // A missing format keeps the default of Description, while a given one must be 1.
        d.format = ParseInt(path, f.value());
        if (d.format != 1) Fail(path, "unsupported format " + Q(f.value()));
    }
    d.name = RequireName(root, path);
    NoText(root, path);
    bool haveItems = false;
    for (auto c : root.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view tag = c.name();
        if (tag == "items") {
            if (haveItems) Fail(PathOf(c), "duplicate items");
            haveItems = true;
            ParseItems(c, d);
        } else if (tag == "component") {
            auto cpath = PathOf(c);
            CheckAttributes(c, cpath, {"name", "size"});
            NodeDesc def;
            def.kind = NodeKind::Component;
            def.path = cpath;
            def.name = RequireName(c, cpath);
            if (auto a = c.attribute("size")) {
                float v[2];
                ParseFloats(cpath, a.value(), v, 2);
                if (v[0] < 0 || v[1] < 0) Fail(cpath, "negative size " + Q(a.value()));
                def.width = v[0], def.height = v[1], def.hasSize = true;
            }
            NoText(c, cpath);
            ParseChildren(c, def);
            if (d.componentIndex.count(def.name)) Fail(cpath, "duplicate component " + Q(def.name));
            // Taken before push_back, so the size is the position the component is about to get.
            d.componentIndex.emplace(def.name, d.components.size());
            d.components.push_back(std::move(def));
        } else {
            Fail(PathOf(c), "unknown element " + Q(tag));
        }
    }
    // Runs last because items and components may stand in any order, and a component may refer to
    // one declared after it.
    Resolver(d).Run();
    return d;
}

std::string DumpDescription(const Description& d) {
    std::string out = fmt::format("package {} format={}\n", d.name, d.format);
    if (!d.items.empty()) {
        out += "  items\n";
        for (auto& i : d.items) {
            out += "    " + rt::EnumName(i.type) + " " + i.name;
            if (i.type == PackageItemType::Sprite)
                out += fmt::format(" atlas={} rect=({},{},{},{})", i.atlas, i.rect[0], i.rect[1], i.rect[2], i.rect[3]);
            else
                out += " file=" + i.file;
            out += "\n";
        }
    }
    for (auto& c : d.components) DumpNode(out, c, 1);
    return out;
}

StringTable ParseStringTable(std::string_view bytes) {
    pugi::xml_document doc;
    Load(doc, bytes);
    auto root = doc.document_element();
    if (!root) Fail("", "no root element");
    if (std::string_view(root.name()) != "strings") Fail(root.name(), "root element is not 'strings'");
    StringTable t;
    const std::string path = "strings";
    CheckAttributes(root, path, {"branch"});
    t.branch = root.attribute("branch").value();
    NoText(root, path);
    for (auto c : root.children()) {
        if (c.type() != pugi::node_element) continue;
        auto spath = PathOf(c);
        if (std::string_view(c.name()) != "string") Fail(spath, "unknown element " + Q(c.name()));
        CheckAttributes(c, spath, {"key"});
        // Keys do not go through CheckName, so they may hold '/' or ':' unlike names in a package.
        std::string key = c.attribute("key").value();
        if (key.empty()) Fail(spath, "missing key");
        for (auto e : c.children())
            if (e.type() == pugi::node_element) Fail(PathOf(e), "unexpected element " + Q(e.name()));
        // emplace leaves an existing entry alone and reports it, so a repeated key fails instead
        // of replacing the first text. An element without text is stored as an empty string.
        if (!t.texts.emplace(key, c.text().get()).second) Fail(spath, "duplicate key " + Q(key));
    }
    return t;
}

}  // namespace vorn::ui::detail
