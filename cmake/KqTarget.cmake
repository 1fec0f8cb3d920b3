# Per-target settings shared by every target of the project.
function(kq_configure_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KQ_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(KQ_FUZZ)
    # Coverage for libFuzzer in every target; a sanitizer finding ends the run.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fno-sanitize-recover=all)
  endif()
endfunction()

# A static library made of every source file in the given folders.
function(kq_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
