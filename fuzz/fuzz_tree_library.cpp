// libFuzzer target: arbitrary bytes as a page tree file and as a component library file, read
// as the player reads them: the tree into nodes with their components, and into nodes with
// stored pages, each of which is then made. Reading may fail with an Exception; it must never
// crash, recurse without bound or run out of memory.
// Seeds: fuzz/seeds/tree_library/ (the demo's tree, module and library).
#include "objects/KivLibraries.h"
#include "objects/KivProjectTree.h"
#include "pages/KivContainer.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"

#include "FuzzSupport.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    EnsureGuiApplication();
    // Load problems are reported in boxes; record them instead of showing them.
    static TDialogRecorder boxes;
    boxes.Clear();

    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        TKivOwningTreeNodes nodes;
        LoadTreeFromBytes(bytes, &nodes);
    } catch (const Exception &) {
    }
    try {
        TKivOwningTreeNodes nodes;
        LoadStoredTreeFromBytes(bytes, &nodes);
        for (int i = 0; i < nodes.Count(); ++i) {
            TKivPageIdentity identity;
            PageIdentityOfNode(nodes.Item(i), identity);
            PageOfNode(nodes.Item(i));
        }
    } catch (const Exception &) {
    }
    try {
        ReadLibraryFile(bytes);
    } catch (const Exception &) {
    }
    try {
        TKivLibrary library;
        library.LoadFromBytes(bytes);
    } catch (const Exception &) {
    }
    return 0;
}
