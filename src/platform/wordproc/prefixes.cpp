/*
 * Rewrites a parsed XML part so that every namespace in the engine's prefix table is written with
 * the engine's prefix and declared only on the root element. Renamer walks the elements in
 * document order and keeps a stack of the declarations in scope, so each name is resolved by its
 * original prefix before it is renamed. A foreign namespace whose prefix the engine uses for
 * another namespace moves to a fresh "ns" prefix. Markup compatibility attributes that list
 * prefixes are rewritten to match. bindsPrefixesOtherwise scans raw text for declarations that
 * disagree with the table.
 */
#include "platform/wordproc/prefixes.h"

#include "platform/wordproc/names.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bb::wp {
namespace {

// The engine's prefix for a namespace, or "" when the engine does not name it.
std::string_view enginePrefixOf(std::string_view uri) {
    // Linear scan; the first entry for the namespace wins.
    for (const auto& b : names::kEnginePrefixes)
        if (b.uri == uri) return b.prefix;
    return {};
}

// The namespace the engine means by a prefix, or "".
std::string_view engineUriOf(std::string_view prefix) {
    for (const auto& b : names::kEnginePrefixes)
        if (b.prefix == prefix) return b.uri;
    return {};
}

// A declaration's prefix ("" for the default namespace), or nothing when the
// attribute declares none.
bool declaredPrefix(std::string_view attribute, std::string_view& prefix) {
    // "xmlns" binds the default namespace and "xmlns:p" binds p; a name such as "xmlnsx" declares
    // nothing.
    if (attribute == "xmlns") {
        prefix = {};
        return true;
    }
    if (attribute.substr(0, 6) == "xmlns:") {
        prefix = attribute.substr(6);
        return true;
    }
    return false;
}

// Markup compatibility attributes whose values are lists of prefixes.
bool listsPrefixes(std::string_view uri, std::string_view local) {
    // Only these attributes in the markup compatibility namespace hold prefix lists; the same
    // local names in other namespaces are left alone.
    return uri == names::kNsMc &&
           (local == "Ignorable" || local == "Requires" || local == "ProcessContent" || local == "MustUnderstand" ||
            local == "PreserveElements" || local == "PreserveAttributes");
}

// Renames in place during a single walk. The declarations in scope, the prefixes already taken and
// the fresh prefixes handed out are kept in members for the whole walk.
class Renamer {
public:
    explicit Renamer(pugi::xml_document& doc) : doc_(doc) {}

    // A depth-first walk over elements only, without recursion, so deep nesting costs no call
    // stack.
    void run() {
        collectPrefixesInUse();
        pugi::xml_node n = doc_.document_element();
        // For each open element, holds the size of scope_ before its declarations, so leaving it
        // drops exactly what it declared.
        std::vector<std::size_t> marks;
        while (n) {
            marks.push_back(scope_.size());
            enter(n);
            pugi::xml_node child = n.first_child();
            while (child && child.type() != pugi::node_element) child = child.next_sibling();
            if (child) {
                n = child;
                continue;
            }
            // Leave elements until one has a next element sibling.
            for (;;) {
                scope_.resize(marks.back());
                marks.pop_back();
                pugi::xml_node next = n.next_sibling();
                while (next && next.type() != pugi::node_element) next = next.next_sibling();
                if (next) {
                    n = next;
                    break;
                }
                // Climbing reaches the document node after the root is left, which ends the walk.
                n = n.parent();
                if (!n || n.type() != pugi::node_element) {
                    n = pugi::xml_node();
                    break;
                }
            }
        }
        // Engine declarations removed during the walk are written back on the root.
        declareAtRoot();
    }

private:
    // Every prefix some declaration binds, so a moved one gets a free name.
    void collectPrefixesInUse() {
        // Engine prefixes count as taken too. A fresh prefix then never collides with one the
        // engine writes, or with any prefix the file declares anywhere, "" for the default
        // namespace included.
        for (const auto& b : names::kEnginePrefixes) taken_.insert(std::string(b.prefix));
        struct Collect : pugi::xml_tree_walker {
            std::set<std::string>* taken;
            bool for_each(pugi::xml_node& node) override {
                for (auto a : node.attributes()) {
                    std::string_view p;
                    if (declaredPrefix(a.name(), p)) taken->insert(std::string(p));
                }
                return true;
            }
        } collect;
        collect.taken = &taken_;
        doc_.traverse(collect);
    }

    // The innermost binding wins. A prefix bound nowhere gives "", and its names keep their
    // prefix, as xml:space does unless the file declares xml.
    std::string_view uriOf(std::string_view prefix) const {
        for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
            if (it->first == prefix) return it->second;
        return {};
    }

    // The prefix a namespace is written with from now on.
    std::string prefixFor(std::string_view uri, std::string_view original) {
        if (uri.empty()) return std::string(original);
        // An engine namespace takes the engine's prefix whatever the file called it. This includes
        // the default namespace, so an unprefixed element in it gains the prefix.
        if (std::string_view engine = enginePrefixOf(uri); !engine.empty()) return std::string(engine);
        // A foreign namespace: keeps its prefix unless the engine means another
        // namespace by it.
        if (engineUriOf(original).empty()) return std::string(original);
        // Each foreign namespace moves once and keeps its fresh prefix everywhere: one bound to p
        // becomes nsp, or nsp1, nsp2 and so on while those are taken.
        auto [it, added] = moved_.try_emplace(std::string(uri));
        if (added) {
            std::string fresh = "ns" + std::string(original);
            for (int k = 1; taken_.count(fresh); ++k) fresh = "ns" + std::string(original) + std::to_string(k);
            taken_.insert(fresh);
            it->second = fresh;
        }
        return it->second;
    }

    // Resolves by the original prefix, so it must run before the name is changed. The result is
    // the local name alone when the namespace ends up with no prefix.
    std::string renamed(std::string_view qualified, bool attribute) {
        const std::size_t colon = qualified.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
        const std::string_view local = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
        // An attribute without a prefix is in no namespace.
        if (prefix.empty() && attribute) return std::string(qualified);
        const std::string_view uri = uriOf(prefix);
        const std::string p = prefixFor(uri, prefix);
        return p.empty() ? std::string(local) : p + ":" + std::string(local);
    }

    // Rewrites a whitespace-separated list token by token and joins the tokens with single spaces.
    // A prefix bound nowhere is kept as written, and anything after a colon, as in p:*, follows
    // the new prefix.
    std::string renamedList(std::string_view list) {
        std::string out;
        std::size_t i = 0;
        while (i < list.size()) {
            const std::size_t b = list.find_first_not_of(" \t\r\n", i);
            if (b == std::string_view::npos) break;
            std::size_t e = list.find_first_of(" \t\r\n", b);
            if (e == std::string_view::npos) e = list.size();
            const std::string_view token = list.substr(b, e - b);
            // "w14" and "w14:*"-like entries (PreserveElements) name a prefix first.
            const std::size_t colon = token.find(':');
            const std::string_view prefix = token.substr(0, colon);
            const std::string_view uri = uriOf(prefix);
            std::string p = uri.empty() ? std::string(prefix) : prefixFor(uri, prefix);
            if (!out.empty()) out += ' ';
            out += p;
            if (colon != std::string_view::npos) out += token.substr(colon);
            i = e;
        }
        return out;
    }

    void enter(pugi::xml_node element) {
        // This element's declarations first: they apply to its own name.
        std::vector<pugi::xml_attribute> declarations;
        for (auto a : element.attributes()) {
            std::string_view p;
            if (declaredPrefix(a.name(), p)) {
                scope_.emplace_back(std::string(p), std::string(a.value()));
                declarations.push_back(a);
                // Every declared namespace is noted, but declareAtRoot writes back only the
                // engine's.
                used_.insert(a.value());
            }
        }
        element.set_name(renamed(element.name(), false).c_str());
        for (auto a = element.first_attribute(); a; a = a.next_attribute()) {
            std::string_view p;
            if (declaredPrefix(a.name(), p)) continue;
            const std::string_view qualified = a.name();
            const std::size_t colon = qualified.find(':');
            // The list value is rewritten while the attribute still has its original name, which
            // the lookup of its namespace needs.
            if (colon != std::string_view::npos &&
                listsPrefixes(uriOf(qualified.substr(0, colon)), qualified.substr(colon + 1)))
                a.set_value(renamedList(a.value()).c_str());
            a.set_name(renamed(qualified, true).c_str());
        }
        // Declarations of the engine's namespaces go to the root; a foreign one
        // is written under the prefix it now has.
        for (auto a : declarations) {
            std::string_view p;
            declaredPrefix(a.name(), p);
            const std::string uri = a.value();
            // Below the root, an engine declaration is dropped at once; the root's own are dropped
            // just after. Either way, declareAtRoot writes each one exactly once.
            if (!enginePrefixOf(uri).empty() && element != doc_.document_element()) {
                element.remove_attribute(a);
                continue;
            }
            // A declaration with an empty value, undeclaring the default namespace, keeps its
            // name.
            const std::string now = uri.empty() ? std::string(p) : prefixFor(uri, p);
            const std::string name = now.empty() ? std::string("xmlns") : "xmlns:" + now;
            if (!enginePrefixOf(uri).empty()) {
                element.remove_attribute(a);  // written again by declareAtRoot
            } else if (name != a.name()) {
                a.set_name(name.c_str());
            }
        }
    }

    // Adds only the engine namespaces declared somewhere in the file, and skips a name the root
    // already carries.
    void declareAtRoot() {
        pugi::xml_node root = doc_.document_element();
        if (!root) return;
        // In the order of the engine's table, before the root's other attributes.
        pugi::xml_attribute first = root.first_attribute();
        for (const auto& b : names::kEnginePrefixes) {
            if (!used_.count(std::string(b.uri))) continue;
            const std::string name = "xmlns:" + std::string(b.prefix);
            if (root.attribute(name.c_str())) continue;
            pugi::xml_attribute a = first ? root.insert_attribute_before(name.c_str(), first)
                                          : root.append_attribute(name.c_str());
            a.set_value(std::string(b.uri).c_str());
        }
    }

    pugi::xml_document& doc_;
    std::vector<std::pair<std::string, std::string>> scope_;  // prefix, namespace; innermost last
    // Prefixes a fresh name must avoid.
    std::set<std::string> taken_;
    std::map<std::string, std::string> moved_;  // foreign namespace -> the free prefix it moved to
    std::set<std::string> used_;                // namespaces declared anywhere
};

} // namespace

// Scans the raw text, without parsing, for a declaration that binds an engine namespace under
// another prefix, or an engine prefix to another namespace. For example, xmlns:p="U" is true when
// the engine writes U as q, or means another namespace by p. A default declaration of an engine
// namespace counts too, since its prefix is empty. A declaration cut off by the end gives false.
bool bindsPrefixesOtherwise(std::string_view xml) {
    std::size_t at = 0;
    while ((at = xml.find("xmlns", at)) != std::string_view::npos) {
        std::size_t i = at + 5;
        // The next search starts past this match, so the loop moves on when the occurrence is not
        // a declaration.
        at = i;
        std::string_view prefix;
        if (i < xml.size() && xml[i] == ':') {
            const std::size_t end = xml.find_first_of("= \t\r\n", i + 1);
            if (end == std::string_view::npos) return false;
            prefix = xml.substr(i + 1, end - i - 1);
            i = end;
        }
        while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n')) ++i;
        // Text such as "xmlns" in content, not followed by = and a quote, is passed over.
        if (i >= xml.size() || xml[i] != '=') continue;
        ++i;
        while (i < xml.size() && (xml[i] == ' ' || xml[i] == '\t' || xml[i] == '\r' || xml[i] == '\n')) ++i;
        if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) continue;
        const std::size_t close = xml.find(xml[i], i + 1);
        if (close == std::string_view::npos) return false;
        const std::string_view uri = xml.substr(i + 1, close - i - 1);
        const std::string_view engine = enginePrefixOf(uri);
        if (!engine.empty() && engine != prefix) return true;
        const std::string_view meant = engineUriOf(prefix);
        if (!meant.empty() && meant != uri) return true;
        // Searching resumes after the closing quote.
        at = close;
    }
    return false;
}

// Changes element names, attribute names, declarations and the prefix lists of markup
// compatibility attributes in place; text content is untouched.
void useEnginePrefixes(pugi::xml_document& doc) { Renamer(doc).run(); }

} // namespace bb::wp
