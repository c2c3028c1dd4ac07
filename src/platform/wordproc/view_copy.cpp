/*
 * Makes a view copy of a .docx and folds a saved view copy back into its original. prepareViewCopy
 * either locks the copy read-only after stripping its permission ranges, or lifts an existing
 * read-only lock and marks the copy as guarded. takeBackFromView takes the bytes of the original
 * and of the edited copy. In the copy it moves each permission range to its "_BbPerm_" shadow
 * bookmarks and reapplies the original's protection. When the original was read-only with editable
 * ranges, restoreOutside replaces the copy's changed blocks outside those ranges with the
 * original's blocks. takeBookmarkSpan finds where a bookmark lies in a Story and removes that
 * bookmark's markers.
 */
#include "platform/wordproc/view_copy.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/wordproc/package.h"
#include "platform/wordproc/protection.h"

namespace bb::wp {

namespace {

constexpr const char* kSettingsContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";

pugi::xml_node bodyOf(Package& pkg) {
    return pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body");
}

// The settings root, created when `create` and the package has none.
pugi::xml_node settingsOf(Package& pkg, bool create) {
    // With `create` false and no settings relationship, the result is a null node, which callers
    // test before use.
    const std::string main = pkg.mainDocumentPart();
    std::string part = pkg.relatedPart(main, rel::kSettings);
    if (part.empty()) {
        if (!create) return {};
        // The new part is registered twice: once as a part with the settings content type, and
        // once as a relationship from the main document part, so relatedPart finds it on the next
        // call.
        part = pkg.freePartName("word/settings%d.xml");
        pkg.createXmlPart(part,
                          "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                          kSettingsContentType);
        pkg.addRelationship(main, rel::kSettings, Package::relativeTarget(main, part));
    }
    return pkg.xml(part).document_element();
}

// Collects the matches into a vector first, so removeAll can detach nodes without walking a set of
// matches it is changing.
std::vector<pugi::xml_node> descendants(pugi::xml_node root, const char* name) {
    std::vector<pugi::xml_node> out;
    for (const pugi::xpath_node& x : root.select_nodes((std::string(".//") + name).c_str()))
        out.push_back(x.node());
    return out;
}

void removeAll(pugi::xml_node root, const char* name) {
    for (pugi::xml_node n : descendants(root, name)) n.parent().remove_child(n);
}

// Puts each permission range at the place of its double "_BbPerm_<id>" and
// removes the doubles. A double whose end is missing is dropped and its range
// left as the export wrote it.
void placeRangesAtShadows(pugi::xml_node body) {
    // The key is the text after the prefix, compared with the w:id of w:permStart and w:permEnd.
    // For example, "_BbPerm_7" groups under "7".
    std::map<std::string, std::vector<pugi::xml_node>> shadowStarts;  // range id -> starts, document order
    for (pugi::xml_node s : descendants(body, "w:bookmarkStart")) {
        std::string_view name = s.attribute("w:name").value();
        if (name.substr(0, kRangeShadowPrefix.size()) == kRangeShadowPrefix)
            shadowStarts[std::string(name.substr(kRangeShadowPrefix.size()))].push_back(s);
    }
    if (shadowStarts.empty()) return;
    // When several ends share a w:id, the later one overwrites the earlier, so each id keeps its
    // last end in document order.
    std::map<std::string, pugi::xml_node> ends;  // bookmark w:id -> its last end
    std::map<pugi::xml_node_struct*, std::size_t> order;  // document order of the ends
    for (pugi::xml_node e : descendants(body, "w:bookmarkEnd")) {
        ends[e.attribute("w:id").value()] = e;
        order.emplace(e.internal_object(), order.size());
    }

    for (auto& [rangeId, starts] : shadowStarts) {
        pugi::xml_node end;
        for (pugi::xml_node s : starts) {
            auto it = ends.find(s.attribute("w:id").value());
            // Of all the ends that belong to this range's shadow starts, keeps the one latest in
            // the document, so the range reaches the end of its last double.
            if (it != ends.end() && (!end || order[end.internal_object()] < order[it->second.internal_object()]))
                end = it->second;
        }
        // The range's own markers, the attributes of its first start kept.
        pugi::xml_document keep;
        pugi::xml_node startTemplate;
        for (pugi::xml_node p : descendants(body, "w:permStart")) {
            if (rangeId != p.attribute("w:id").value()) continue;
            if (!startTemplate) startTemplate = keep.append_copy(p);
        }
        if (end) {
            for (const char* kind : {"w:permStart", "w:permEnd"})
                for (pugi::xml_node p : descendants(body, kind))
                    if (rangeId == p.attribute("w:id").value()) p.parent().remove_child(p);
            pugi::xml_node first = starts.front();
            // The new start goes just before the first shadow start. When the range had no start
            // of its own, a bare start open to "everyone" is created instead.
            pugi::xml_node ps = startTemplate ? first.parent().insert_copy_before(startTemplate, first)
                                              : first.parent().insert_child_before("w:permStart", first);
            if (!startTemplate) {
                ps.append_attribute("w:id") = rangeId.c_str();
                ps.append_attribute("w:edGrp") = "everyone";
            }
            pugi::xml_node pe = end.parent().insert_child_before("w:permEnd", end);
            pe.append_attribute("w:id") = rangeId.c_str();
            end.parent().remove_child(end);
        }
        for (pugi::xml_node s : starts) {
            auto it = ends.find(s.attribute("w:id").value());
            // Skips the end already replaced by w:permEnd and any end with no parent, which an
            // earlier pass already detached because it shares a w:id.
            if (it != ends.end() && it->second != end && it->second.parent()) it->second.parent().remove_child(it->second);
            s.parent().remove_child(s);
        }
    }
}

struct Block {
    pugi::xml_node node;
    Pos start = 0, end = 0;
};

// Only top-level paragraphs, tables and content controls that the story maps to a span count as
// blocks. Other children and blocks with a negative start are skipped.
std::vector<Block> blocksOf(Story& story) {
    std::vector<Block> out;
    for (pugi::xml_node c : story.body().children()) {
        std::string_view n = c.name();
        if (n != "w:p" && n != "w:tbl" && n != "w:sdt") continue;
        Span s = story.spanOf(c);
        if (s.start < 0) continue;
        out.push_back({c, s.start, s.end});
    }
    return out;
}

// Index of the block holding position `pos` (the last block for the end).
std::size_t blockAt(const std::vector<Block>& blocks, Pos pos) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (pos < blocks[i].end) return i;
    return blocks.empty() ? 0 : blocks.size() - 1;
}

struct Stretch {
    std::size_t oFirst, oLast, sFirst, sLast;  // blocks of the original and of the saved document
};

// Puts back, from `original`, the blocks of `saved` whose text outside the
// editable ranges differs. Returns the blocks inserted into `saved`.
std::vector<pugi::xml_node> restoreOutside(Story& original, Story& saved) {
    std::vector<EditableRange> ro = editableRanges(original);
    std::vector<EditableRange> rs = editableRanges(saved);
    std::vector<Block> bo = blocksOf(original), bs = blocksOf(saved);
    if (bo.empty() || bs.empty()) return {};

    std::vector<Stretch> stretches;
    // The ranges of both documents must carry the same ids in the same order. Only then can gap k
    // of one document be paired with gap k of the other.
    bool sameRanges = ro.size() == rs.size();
    for (std::size_t i = 0; sameRanges && i < ro.size(); ++i) sameRanges = ro[i].id == rs[i].id;
    if (!sameRanges) {
        // A range went missing or moved: nothing outside can be matched, so
        // the whole document is put back.
        stretches.push_back({0, bo.size() - 1, 0, bs.size() - 1});
    } else {
        for (std::size_t k = 0; k <= ro.size(); ++k) {
            // Gap k runs from the end of range k-1, or 0 when k is 0, to the start of range k, or
            // the story length after the last range.
            Pos oa = k == 0 ? 0 : ro[k - 1].end, ob = k == ro.size() ? original.length() : ro[k].start;
            Pos sa = k == 0 ? 0 : rs[k - 1].end, sb = k == rs.size() ? saved.length() : rs[k].start;
            if (original.text(oa, ob) == saved.text(sa, sb)) continue;
            // Using ob - 1 picks the block that holds the gap's last character. It avoids the
            // block that starts at ob. With blocks [0,5), [5,12), [12,20) and a gap [5,12), the
            // last block is 1, not 2. The max keeps an empty gap on the block at oa.
            Stretch st{blockAt(bo, oa), blockAt(bo, std::max(oa, ob - 1)), blockAt(bs, sa),
                       blockAt(bs, std::max(sa, sb - 1))};
            // Leave out the blocks at either end whose part of the stretch did
            // not change: a range's own paragraph keeps the edits inside it.
            while (st.oFirst < st.oLast && st.sFirst < st.sLast &&
                   original.text(oa, bo[st.oFirst].end) == saved.text(sa, bs[st.sFirst].end)) {
                oa = bo[++st.oFirst].start;
                sa = bs[++st.sFirst].start;
            }
            while (st.oFirst < st.oLast && st.sFirst < st.sLast &&
                   original.text(bo[st.oLast].start, ob) == saved.text(bs[st.sLast].start, sb)) {
                ob = bo[--st.oLast].end;
                sb = bs[--st.sLast].end;
            }
            stretches.push_back(st);
        }
        // A block put back brings the range markers it holds; so a stretch
        // that touches a block of a range takes all of that range's blocks,
        // on both sides, or a range would end up with two starts or none.
        for (bool grew = true; grew;) {
            grew = false;
            for (Stretch& st : stretches)
                for (std::size_t i = 0; i < ro.size(); ++i) {
                    const std::size_t o0 = blockAt(bo, ro[i].start), o1 = blockAt(bo, ro[i].end);
                    const std::size_t s0 = blockAt(bs, rs[i].start), s1 = blockAt(bs, rs[i].end);
                    // Overlap on either document is enough. The stretch then takes the range's
                    // blocks on both sides, so its markers are replaced together.
                    const bool touches = (st.oFirst <= o1 && o0 <= st.oLast) || (st.sFirst <= s1 && s0 <= st.sLast);
                    if (!touches) continue;
                    const Stretch wider{std::min(st.oFirst, o0), std::max(st.oLast, o1), std::min(st.sFirst, s0),
                                        std::max(st.sLast, s1)};
                    if (wider.oFirst != st.oFirst || wider.oLast != st.oLast || wider.sFirst != st.sFirst ||
                        wider.sLast != st.sLast) {
                        st = wider;
                        grew = true;
                    }
                }
        }
        std::vector<Stretch> merged;
        for (const Stretch& st : stretches) {
            // Stretches come in gap order. Merging with the previous one whenever they overlap on
            // either side stops any block from being copied or removed twice.
            if (!merged.empty() && (merged.back().oLast >= st.oFirst || merged.back().sLast >= st.sFirst)) {
                merged.back().oFirst = std::min(merged.back().oFirst, st.oFirst);
                merged.back().sFirst = std::min(merged.back().sFirst, st.sFirst);
                merged.back().oLast = std::max(merged.back().oLast, st.oLast);
                merged.back().sLast = std::max(merged.back().sLast, st.sLast);
            } else {
                merged.push_back(st);
            }
        }
        stretches = std::move(merged);
    }
    std::vector<pugi::xml_node> inserted;
    pugi::xml_node body = saved.body();
    // Each original block is copied in before the first saved block of the stretch, then that
    // stretch's saved blocks are removed. The stretch's original blocks thus replace its saved
    // ones at the same place.
    for (auto it = stretches.rbegin(); it != stretches.rend(); ++it) {
        pugi::xml_node anchor = bs[it->sFirst].node;
        for (std::size_t i = it->oFirst; i <= it->oLast; ++i)
            inserted.push_back(body.insert_copy_before(bo[i].node, anchor));
        for (std::size_t i = it->sFirst; i <= it->sLast; ++i) body.remove_child(bs[i].node);
    }
    // The story's positions are rebuilt after the body changed, so the caller can map the inserted
    // blocks to positions.
    saved.rebuild();
    return inserted;
}

} // namespace

ViewCopy prepareViewCopy(std::string_view docx, ViewAccess access) {
    Package pkg = Package::openBytes(docx, "document");
    pugi::xml_node body = bodyOf(pkg);
    ViewCopy out;
    // A read-only copy keeps no permission markers, so nothing in it is editable. Any earlier
    // protection element is replaced by read-only protection.
    if (access == ViewAccess::ReadOnly) {
        removeAll(body, "w:permStart");
        removeAll(body, "w:permEnd");
        pugi::xml_node settings = settingsOf(pkg, true);
        if (pugi::xml_node old = settings.child("w:documentProtection")) settings.remove_child(old);
        protectSettings(settings, kAllowOnlyReading, "");
    } else {
        pugi::xml_node settings = settingsOf(pkg, false);
        // Without read-only protection, the input bytes are returned unchanged and are not
        // re-saved. guarded stays at its default.
        if (!settings || protectionType(settings) != kAllowOnlyReading) {
            out.docx = std::string(docx);
            return out;
        }
        settings.remove_child(settings.child("w:documentProtection"));
        out.guarded = true;
    }
    out.docx = pkg.saveBytes();
    return out;
}

TakenBack takeBackFromView(std::string_view original, std::string_view saved) {
    Package before = Package::openBytes(original, "document");
    Package after = Package::openBytes(saved, "document from the view");
    pugi::xml_node body = bodyOf(after);
    // This runs before the comparison, so the saved document's permission ranges are where the
    // shadows put them when editableRanges reads them.
    placeRangesAtShadows(body);

    TakenBack out;
    pugi::xml_node oldSettings = settingsOf(before, false);
    pugi::xml_node protection = oldSettings ? oldSettings.child("w:documentProtection") : pugi::xml_node();
    // Only the attributes of the original's protection element are carried over, onto a newly
    // created element. Children of the original element are not copied.
    if (protection) {
        pugi::xml_node settings = settingsOf(after, true);
        if (pugi::xml_node stale = settings.child("w:documentProtection")) settings.remove_child(stale);
        pugi::xml_node fresh = settingsChild(settings, "documentProtection", true);
        for (pugi::xml_attribute a : protection.attributes()) fresh.append_attribute(a.name()) = a.value();
    }

    if (oldSettings && protectionType(oldSettings) == kAllowOnlyReading) {
        Story storyBefore(bodyOf(before));
        Story storyAfter(body);
        if (!editableRanges(storyBefore).empty()) {
            std::vector<pugi::xml_node> restored = restoreOutside(storyBefore, storyAfter);
            // A set, because several restored blocks can map to one paragraph ordinal. It also
            // leaves the list in ascending order. Blocks with no position are left out.
            std::set<std::int64_t> ordinals;
            for (pugi::xml_node block : restored) {
                Pos p = storyAfter.positionOf(block);
                if (p >= 0) ordinals.insert(storyAfter.paragraphOrdinal(p));
            }
            out.restoredParagraphs.assign(ordinals.begin(), ordinals.end());
            // The message, with the count of restored paragraphs, is set only when something was
            // put back.
            if (!out.restoredParagraphs.empty())
                out.message = "文档中可编辑区域以外的内容被修改，已恢复原样（" +
                              std::to_string(out.restoredParagraphs.size()) + " 处）。";
        }
    }
    out.docx = after.saveBytes();
    return out;
}

std::optional<std::pair<Pos, Pos>> takeBookmarkSpan(Story& story, std::string_view name) {
    std::vector<pugi::xml_node> starts;
    std::set<std::string> ids;
    for (pugi::xml_node s : descendants(story.body(), "w:bookmarkStart")) {
        if (name != s.attribute("w:name").value()) continue;
        starts.push_back(s);
        ids.insert(s.attribute("w:id").value());
    }
    if (starts.empty()) return std::nullopt;
    std::vector<pugi::xml_node> ends;
    for (pugi::xml_node e : descendants(story.body(), "w:bookmarkEnd"))
        if (ids.count(e.attribute("w:id").value())) ends.push_back(e);
    Pos a = story.positionOf(starts.front());
    // Positions are taken before the markers are removed, while the nodes are still in the story.
    // With no matching end, the span is empty at the first start.
    Pos b = ends.empty() ? a : story.positionOf(ends.back());
    for (pugi::xml_node e : ends) story.removeMarker(e);
    for (pugi::xml_node s : starts) story.removeMarker(s);
    // The markers are already gone when a start without a position makes this return nullopt.
    if (a < 0) return std::nullopt;
    // Ordering the pair keeps start <= end even if the last end lies before the first start.
    if (b < a) std::swap(a, b);
    return std::make_pair(a, b);
}

} // namespace bb::wp
