// The registry reader (a text file on this platform) and the core's reading of the plug-in
// data folder from it. Properties: no crash on any file; the folder is the absolute install
// location followed by "plugins/trelvane/", or none; opening a key and reading a value agree.
#include "rtl/registry.h"

#include <stdlib.h>

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "kq_core/kq_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kq_core_t* const core = [] {
    ::setenv("KQ_REGISTRY", (kqfuzz::private_folder() + "/registry.txt").c_str(), 1);
    return new kq_core_t(nullptr);
  }();
  kqfuzz::write_file("registry.txt", data, size);

  core->read_data_folder();
  const std::u16string suffix = u"plugins/trelvane/";
  kqfuzz::check(core->data_folder.empty() || core->data_folder.ends_with(suffix),
                "a data folder without its fixed ending");

  platform::TRegistry registry;
  const bool opened = registry.OpenKeyReadOnly(kInstallerKey);
  const auto location = registry.ReadValue(u"InstallLocation");
  kqfuzz::check(opened || !location, "a value read from a key that did not open");
  // The core takes an absolute location only, and adds its fixed ending to it.
  const bool absolute = location && !location->empty() && location->front() == u'/';
  kqfuzz::check(absolute ? core->data_folder == *location + suffix : core->data_folder.empty(),
                "the core and the reader disagree about the install location");
  platform::TRegistry root;
  root.OpenKeyReadOnly(u"\\\\SOFTWARE\\");
  root.ReadString(u"");
  return 0;
}
