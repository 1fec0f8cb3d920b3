// The binding of host functions by name and the wrappers' defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "host/host_binding.h"
#include "host/host_functions.h"
#include "support/fake_host.h"

// A function this test executable exports, as a host exports its functions.
extern "C" __attribute__((visibility("default"))) double get_unit_factor(host_api_t*) {
  // 2.5 differs from the unbound default of 1.0, so a test can tell a bound call from a default
  // one.
  return 2.5;
}

namespace {

class HostBindingTest : public ::testing::Test {
 protected:
  // Resetting before and after each test keeps one test's binding from carrying into the next.
  void SetUp() override { host::reset_binding(); }
  void TearDown() override { host::reset_binding(); }
};

TEST_F(HostBindingTest, TableHoldsEveryNameOnce) {
  // Every index below kFunctionCount must have a name; a repeated name would leave the set smaller
  // than 281.
  std::set<std::string> names;
  for (int i = 0; i < host::kFunctionCount; ++i)
    names.insert(host::function_name(static_cast<host::fn>(i)));
  EXPECT_EQ(names.size(), 281u);
  EXPECT_EQ(std::string(host::function_name(host::fn::get_language)), "get_language");
  EXPECT_EQ(std::string(host::function_name(host::fn::debug_test)), "debug_test");
}

TEST_F(HostBindingTest, OnlySymbolsOfTheMainExecutableAreBound) {
  // libc's select is in the process but not in the executable: it must not be taken for the
  // host's select.
  EXPECT_EQ(host::main_executable_symbol("select"), nullptr);
  EXPECT_EQ(host::main_executable_symbol("printf"), nullptr);
  EXPECT_EQ(host::main_executable_symbol("no_such_function_anywhere"), nullptr);
  EXPECT_EQ(host::main_executable_symbol("get_unit_factor"),
            reinterpret_cast<void*>(&get_unit_factor));

  host::bind_host_functions();
  EXPECT_TRUE(host::binding_done());
  EXPECT_EQ(host::function_pointer(host::fn::select), nullptr);
  // After binding, select stays unbound while get_unit_factor reaches the function above and
  // returns 2.5.
  EXPECT_EQ(host::get_unit_factor(nullptr), 2.5);
}

TEST_F(HostBindingTest, SecondBindingLooksNothingUp) {
  // bind_with calls its lookup once per function. A second bind_with and a later
  // bind_host_functions look nothing up, so binding happens once until reset_binding.
  int lookups = 0;
  host::bind_with([&](const char*) -> void* {
    ++lookups;
    return nullptr;
  });
  EXPECT_EQ(lookups, host::kFunctionCount);
  host::bind_with([&](const char*) -> void* {
    ++lookups;
    return nullptr;
  });
  host::bind_host_functions();
  EXPECT_EQ(lookups, host::kFunctionCount);
}

TEST_F(HostBindingTest, UnboundWrappersGiveTheirDefaults) {
  // Every lookup fails, so each wrapper falls back to its default. Text results are the empty text
  // and never null, flags are false, and counts, ids and doubles are zero.
  host::bind_with([](const char*) -> void* { return nullptr; });
  host_api_t* api = nullptr;
  uint64_t ids[2] = {7, 8};
  object_info_t info{};
  object_property_t prop{};
  property_ref_t ref{1, u"set", nullptr};
  property_value_t value{};
  RECT rect{1, 2, 3, 4};

  // Texts: never null, the empty text.
  for (const char16_t* text :
       {host::get_language(api), host::get_text(api, "trelvane.name"),
        host::get_loaded_ifc_path(api), host::get_open_dialog_file_nr(api, 0),
        host::get_save_dialog_name(api)}) {
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], u'\0');
  }
  EXPECT_FALSE(host::load_texts(api, u"lang.en"));
  EXPECT_EQ(host::create_group(api, 0, u"x"), 0);
  EXPECT_EQ(host::create_button(api, 1, nullptr), 0);
  EXPECT_EQ(host::create_sub_button(api, -1, true), 0);
  EXPECT_EQ(host::clicked_button(api), 0);
  EXPECT_EQ(host::get_all_objects(api, nullptr, 0), 0);
  EXPECT_EQ(host::get_all_objects_id(api), 0u);
  EXPECT_EQ(host::get_selected(api, ids, 2), 0);
  EXPECT_EQ(host::get_object_properties(api, 1, 0, &prop, 1), 0);
  EXPECT_EQ(host::delete_object_property_or_set(api, &ref), 0);
  EXPECT_EQ(host::message_box(api, u"t", u"x", 68), 0);
  EXPECT_EQ(host::get_gui_color(api, 5), 0u);
  EXPECT_EQ(host::update_progress_bar(api, 50, nullptr, 0, nullptr), 0);
  EXPECT_FALSE(host::open_file_dialog(api, false));
  EXPECT_FALSE(host::save_dialog(api, false));
  EXPECT_EQ(host::zq_zip_get_file_length(u"a.kqf", u"groups.grp"), 0);
  char buffer[4] = {};
  EXPECT_EQ(host::zq_zip_read_buffer(u"a.kqf", u"groups.grp", buffer, 4), 0);
  EXPECT_FALSE(host::zq_zip_write_buffer(u"a.kqf", u"groups.grp", buffer, 4));
  EXPECT_FALSE(host::zq_zip_get(u"a.kqf", u"groups.grp", u"/tmp/"));
  // get_unit_factor is the one numeric default that is not zero: 1.0.
  EXPECT_EQ(host::get_unit_factor(api), 1.0);
  EXPECT_EQ(host::get_draw_time(api), 0.0);
  EXPECT_EQ(host::get_volume(api, 1), 0.0);
  EXPECT_EQ(host::get_total_area(api, 1), 0.0);
  EXPECT_EQ(host::get_solid_volume(api, 1), 0.0);
  EXPECT_EQ(host::get_solid_area(api, 1), 0.0);
  EXPECT_EQ(host::get_item_value(api, 1), 0.0);

  // Functions without a result do nothing and leave the plug-in's buffers alone.
  host::get_object_info2(api, ids, &info, 1);
  // Wrappers without a result leave the caller's buffers unwritten, so the zero-initialised info
  // keeps a null guid and rect keeps its right edge of 3.
  EXPECT_EQ(info.guid, nullptr);
  host::get_view_rect(api, &rect);
  EXPECT_EQ(rect.right, 3);
  host::add_or_change_object_property(api, &ref, &value);
  host::set_button_text(api, 1, u"a", u"b");
  host::enable_button(api, 1, true);
  host::select(api, 1, true);
  host::invalidate(api);
  host::zq_zip_add(u"a.kqf", u"/tmp/x.sdb");
}

TEST_F(HostBindingTest, BoundWrappersPassArgumentsAndResultsUnchanged) {
  kqtest::FakeHost fake;
  fake.texts["trelvane.name"] = u"Pelmora";
  // The fake host answers the next message box with 6. The wrapper must return it unchanged, and
  // the log shows the arguments passed through as given.
  fake.box_answers = {6};
  EXPECT_EQ(std::u16string(host::get_text(fake.api(), "trelvane.name")), u"Pelmora");
  EXPECT_EQ(host::message_box(fake.api(), u"T", u"X", 68), 6);
  EXPECT_EQ(fake.calls.back(), "message_box(T,X,68)");
  // A host that hands out a null text still gives the plug-in the empty text.
  fake.language.clear();
  EXPECT_NE(host::get_language(fake.api()), nullptr);
}

TEST_F(HostBindingTest, TwoConsecutiveTextsStayValid) {
  kqtest::FakeHost fake;
  fake.texts["gm_btn.caption"] = u"Groups";
  fake.texts["gm_btn.hint"] = u"Group hint";
  // Both texts are fetched before either is used. The caption must still read "Groups" after the
  // hint is fetched, as the logged set_button_text call shows.
  const char16_t* caption = host::get_text(fake.api(), "gm_btn.caption");
  const char16_t* hint = host::get_text(fake.api(), "gm_btn.hint");
  host::set_button_text(fake.api(), 3, caption, hint);
  EXPECT_EQ(fake.calls.back(), "set_button_text(3,Groups,Group hint)");
}

}  // namespace
