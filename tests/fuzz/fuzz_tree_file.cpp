// Feeds arbitrary bytes to the tree-file reader. Whatever it accepts must
// write out as format 2 and read back to the very same bytes again.
#include "store/node_tree.h"
#include "store/tree_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string rewrite(std::string_view bytes) {
    auto content = bb::store::readTreeFile(bytes);
    bb::store::NodeTree tree;
    tree.replaceAll(std::move(content.nodes));
    return bb::store::writeTreeFile(tree, content.permissions);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string once;
    try {
        once = rewrite(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const bb::store::TreeFileError&) {
        return 0; // refused with a reason: fine
    }
    // What we write we must read, and it must come out the same.
    if (rewrite(once) != once) __builtin_trap();
    return 0;
}
