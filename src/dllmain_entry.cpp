// The library's load-time entry: the system loader runs it when the viewer loads the plug-in,
// before any export is called. It only binds the host functions by name.
#include "dllmain.h"

namespace {

__attribute__((constructor)) void library_loaded() {
  kq::dll_entry_point(reinterpret_cast<void*>(&library_loaded), 1);
}

}  // namespace
