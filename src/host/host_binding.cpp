/*
 * Keeps one process-wide table that maps each host function name, in host_names.def order, to an
 * address. bind_with fills it once through a resolver, the setters patch single entries, and
 * function_pointer reads them back. A name that is not resolved stays null.
 */
#include "host/host_binding.h"

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstring>

namespace host {
namespace {

// Expanding the same .def list as the fn enum makes kNames[i] the name of the fn whose value is i.
constexpr std::array<const char*, kFunctionCount> kNames = {
#define KQ_HOST_FN(name) #name,
#include "host/host_names.def"
#undef KQ_HOST_FN
};

struct binding_table {
  std::array<void*, kFunctionCount> pointers{};
  bool bound = false;
};

binding_table& table() {
  static binding_table instance;
  return instance;
}

}  // namespace

const char* function_name(fn id) { return kNames[static_cast<int>(id)]; }

void* main_executable_symbol(const char* name) {
  // RTLD_NOLOAD returns the main program that is already loaded and loads nothing. dlsym on it can
  // also find symbols of its dependencies, which is why the owner check follows.
  void* self = dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD);
  if (self == nullptr) return nullptr;
  void* result = nullptr;
  link_map* main_map = nullptr;
  if (dlinfo(self, RTLD_DI_LINKMAP, &main_map) == 0) {
    if (void* symbol = dlsym(self, name)) {
      Dl_info info;
      link_map* owner = nullptr;
      if (dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) != 0 &&
          owner == main_map) {
        result = symbol;
      }
    }
  }
  dlclose(self);
  return result;
}

void bind_with(const std::function<void*(const char* name)>& resolver) {
  binding_table& t = table();
  if (t.bound) return;
  // The flag is set before the loop, so a resolver that calls bind_with again returns at once.
  t.bound = true;
  for (int i = 0; i < kFunctionCount; ++i) t.pointers[i] = resolver(kNames[i]);
}

void bind_host_functions() { bind_with(main_executable_symbol); }

void reset_binding() { table() = binding_table{}; }

bool set_function(const char* name, void* pointer) {
  for (int i = 0; i < kFunctionCount; ++i) {
    if (std::strcmp(kNames[i], name) == 0) {
      table().pointers[i] = pointer;
      return true;
    }
  }
  return false;
}

void set_function(fn id, void* pointer) { table().pointers[static_cast<int>(id)] = pointer; }

bool binding_done() { return table().bound; }

void* function_pointer(fn id) { return table().pointers[static_cast<int>(id)]; }

}  // namespace host
