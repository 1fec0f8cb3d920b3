// The binding table: one function pointer per host function name, filled once while the
// library is loaded. A name the host does not export stays null and its wrapper (host_functions.h)
// returns a fixed default.
//
// Thread: the binding runs in the library's load-time entry; everything else on the host's UI
// thread. Tests fill the table with a fake host through set_function() or bind_with().
#pragma once

#include <functional>

namespace host {

enum class fn : int {
#define KQ_HOST_FN(name) name,
#include "host/host_names.def"
#undef KQ_HOST_FN
};

inline constexpr int kFunctionCount = 281;

// The name under which the host exports a function.
const char* function_name(fn id);

// Looks a name up among the exports of the process's main executable only; a symbol of any other
// module (libc's select, say) counts as not exported.
void* main_executable_symbol(const char* name);

// Binds every name once per process through main_executable_symbol(); later calls look nothing up.
void bind_host_functions();

// Test seam: binds every name through the given resolver under the same once-only rule.
void bind_with(const std::function<void*(const char* name)>& resolver);

// Test seam: empties the table and clears the once-only flag.
void reset_binding();

// Test seam: sets one entry. Returns false for a name the plug-in does not know.
bool set_function(const char* name, void* pointer);
void set_function(fn id, void* pointer);

bool binding_done();
void* function_pointer(fn id);

}  // namespace host
