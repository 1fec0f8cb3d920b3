// The viewer's host state, driven directly: the contracts the plug-in relies on (texts that stay
// valid, two-call lists, property sets, answers from the scenario's queues) and the ZIP container.
#include "host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "rtl/ustring.h"
#include "support/temp_dir.h"
#include "text_table.h"
#include "zip_container.h"

namespace kqtest {
namespace {

using standin::host_t;

// One row of the table-driven text_table test: the content loaded, the key looked up, and the text
// expected back.
struct text_case {
  const char* content;
  const char* key;
  const char* expected;  // null: the table has no such key
};

// Each row loads a fresh table, so rows cannot affect one another. The rows fix the parsing rules:
// a line splits at its first '=', an escaped \n becomes a line break, CRLF endings and a leading
// byte order mark are accepted, and lines starting with '#' or without '=' define nothing. A
// repeated key keeps its last value.
TEST(TextTableTest, ReadsKeyTextLines) {
  const text_case cases[] = {
      {"a=b\n", "a", "b"},
      {"a=b=c\n", "a", "b=c"},  // split at the first '='
      {"a=one\\ntwo\n", "a", "one\ntwo"},
      {"a=\n", "a", ""},
      {"# a=comment\n", "# a", nullptr},
      {"# a=comment\n", "a", nullptr},
      {"\n\n  \na=b", "a", "b"},  // blank lines, no final line break
      {"a=b\r\nc=d\r\n", "a", "b"},
      {"a=b\r\nc=d\r\n", "c", "d"},
      {"\xEF\xBB\xBF"
       "a=b\n",
       "a", "b"},
      {" a =b \n", "a", "b "},  // the key is trimmed, the text is not
      {"no equals sign\na=b\n", "no equals sign", nullptr},
      {"a=first\na=second\n", "a", "second"},
      {"a=\xC5\xBC\xC3\xB3\xC5\x82w\n", "a", "\xC5\xBC\xC3\xB3\xC5\x82w"},
  };
  // SCOPED_TRACE prints the failing row's content, because all rows share the same assertion
  // lines.
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.content);
    standin::text_table table;
    table.load_content(c.content);
    // find returns null for a key the table does not hold, so a null pointer means absent and an
    // empty string means present but empty.
    const std::u16string* text = table.find(c.key);
    if (c.expected == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      // Guards the dereference below. Being an ASSERT, it ends the whole test and skips the
      // remaining rows.
      ASSERT_NE(text, nullptr);
      // The table stores UTF-16, so the text is turned back into UTF-8 to compare it with the
      // row's bytes.
      EXPECT_EQ(platform::to_utf8(*text), c.expected);
    }
  }
}

// A failed load returns false and keeps what earlier loads put in. The size stays 1, from lang.en,
// after both a missing file and a directory.
TEST(TextTableTest, AFileThatCannotBeReadLeavesTheTable) {
  TempDir dir;
  dir.write("lang.en", "a=b\n");
  // The path exists but is a directory, so the load fails even though a path with that name is
  // present.
  std::filesystem::create_directory(dir.native("lang.dir"));
  standin::text_table table;
  EXPECT_TRUE(table.load_file(dir.native("lang.en")));
  EXPECT_FALSE(table.load_file(dir.native("lang.xx")));
  EXPECT_FALSE(table.load_file(dir.native("lang.dir")));
  EXPECT_EQ(table.size(), 1u);
}

// host gets a reference to out. Members are built in declaration order, so out has to be declared
// before host.
class HostTest : public ::testing::Test {
 protected:
  std::ostringstream out;
  host_t host{out, u"en"};
};

// Pointers from get_text must keep their text after a reload and after many more lookups. This
// matters because set_button_text receives two of them at once.
TEST_F(HostTest, TextsStayValidWhileThePlugInGoesOnCalling) {
  TempDir dir;
  dir.write("lang.en", "caption=Groups\nhint=Gather elements\n");
  dir.write("lang.de", "caption=Gruppen\n");
  ASSERT_TRUE(host.load_texts(dir.path("lang.en").c_str()));
  EXPECT_FALSE(host.load_texts(dir.path("lang.xx").c_str()));
  EXPECT_FALSE(host.load_texts(nullptr));

  // set_button_text gets the texts of two consecutive get_text calls.
  const char16_t* caption = host.get_text("caption");
  const char16_t* hint = host.get_text("hint");
  const char16_t* missing = host.get_text("no.such.key");
  // Loading lang.de after handing out "caption" shows that the earlier pointer keeps the old text
  // and does not follow the reload.
  ASSERT_TRUE(host.load_texts(dir.path("lang.de").c_str()));  // changes "caption"
  // A thousand distinct unknown keys make the host store many more texts after caption and hint
  // were handed out.
  for (int i = 0; i < 1000; ++i) host.get_text(("key" + std::to_string(i)).c_str());
  EXPECT_EQ(std::u16string(caption), u"Groups");
  EXPECT_EQ(std::u16string(hint), u"Gather elements");
  EXPECT_EQ(std::u16string(missing), u"no.such.key");  // a missing key reads as itself
  // A new lookup sees the German text. get_language still reports "en" from the constructor, not
  // the language of the file last loaded.
  EXPECT_EQ(std::u16string(host.get_text("caption")), u"Gruppen");
  EXPECT_EQ(std::u16string(host.get_language()), u"en");
}

// message_box and system_message_box draw from one shared queue in order. When it is empty, the
// trace shows flags 68 falling back to No, and flags 16 and 64 to OK. unused_answers being 0 shows
// that both queued answers were used.
TEST_F(HostTest, MessageBoxesAreAnsweredFromTheQueueThenByDefault) {
  host.queue_box_answer(winsys::IDYES);
  host.queue_box_answer(2);
  EXPECT_EQ(host.message_box(u"Info", u"Import?", 68), winsys::IDYES);
  // The second queued answer, 2, goes to the system box and is logged as Cancel. Its caption, the
  // third argument, is recorded as the title.
  EXPECT_EQ(host.system_message_box(nullptr, u"text", u"caption", 0), 2);  // Cancel
  EXPECT_EQ(host.message_box(u"Info", u"Import?", 68), winsys::IDNO);      // yes/no: No
  EXPECT_EQ(host.message_box(u"Error", u"Failed", 16), winsys::IDOK);
  // Null title and text are recorded and logged as empty strings.
  EXPECT_EQ(host.message_box(nullptr, nullptr, 64), winsys::IDOK);
  EXPECT_EQ(host.unused_answers(), 0u);

  // Every box is recorded in call order, with a flag telling system boxes from ordinary ones.
  ASSERT_EQ(host.boxes().size(), 5u);
  EXPECT_FALSE(host.boxes()[0].system);
  EXPECT_EQ(host.boxes()[0].title, u"Info");
  EXPECT_EQ(host.boxes()[0].flags, 68u);
  EXPECT_TRUE(host.boxes()[1].system);
  EXPECT_EQ(host.boxes()[1].title, u"caption");
  EXPECT_EQ(host.boxes()[4].text, u"");
  // Each log line holds the kind of box, the quoted title and text, the flags, and the answer's
  // name.
  EXPECT_EQ(out.str(),
            "box \"Info\" \"Import?\" flags 68 -> Yes\n"
            "system box \"caption\" \"text\" flags 0 -> Cancel\n"
            "box \"Info\" \"Import?\" flags 68 -> No\n"
            "box \"Error\" \"Failed\" flags 16 -> OK\n"
            "box \"\" \"\" flags 64 -> OK\n");
}

// Open and save dialogs have separate queues. An empty queue or a nullopt answer counts as a
// cancel: the dialog returns false and the name getters give an empty string, not null.
TEST_F(HostTest, FileDialogsAreAnsweredFromTheQueueAndCancelByDefault) {
  host.queue_open_answer(u"/models/a.kqf");
  host.set_open_dialog_params(u"KQF Files|*.kqf", u"/models/");
  ASSERT_TRUE(host.open_file_dialog(false));
  // Index 1 is past the single chosen file, so the result is an empty string rather than null.
  EXPECT_EQ(std::u16string(host.get_open_dialog_file_nr(0)), u"/models/a.kqf");
  EXPECT_EQ(std::u16string(host.get_open_dialog_file_nr(1)), u"");
  // The open queue is now empty, so this call cancels and the earlier choice is no longer
  // reported.
  EXPECT_FALSE(host.open_file_dialog(false));
  EXPECT_EQ(std::u16string(host.get_open_dialog_file_nr(0)), u"");  // never null

  // The nullopt is queued first, so the first save dialog cancels even though a real answer waits
  // behind it.
  host.queue_save_answer(std::nullopt);
  host.queue_save_answer(u"/out/removed.csv");
  host.set_save_dialog_params(u"CSV Files|*.csv", u"/out/", u"removed");
  EXPECT_FALSE(host.save_dialog(false));
  EXPECT_EQ(std::u16string(host.get_save_dialog_name()), u"");
  EXPECT_TRUE(host.save_dialog(false));
  EXPECT_EQ(std::u16string(host.get_save_dialog_name()), u"/out/removed.csv");

  // Open and save dialogs share one record in call order. Index 2 is the first save dialog,
  // holding the default name given to set_save_dialog_params and no answer.
  ASSERT_EQ(host.dialogs().size(), 4u);
  EXPECT_EQ(host.dialogs()[0].folder, u"/models/");
  EXPECT_EQ(host.dialogs()[2].file_name, u"removed");
  EXPECT_FALSE(host.dialogs()[2].answer.has_value());
}

// Ids are checked to be nonzero because clicked_button uses 0 to mean that no button was clicked.
// A parent of -1 makes a button outside any group.
TEST_F(HostTest, ButtonIdsAreNonZeroAndTheToolbarKeepsWhatThePlugInSets) {
  const int32_t group = host.create_group(0, u"Pelmora");
  const int32_t button = host.create_button(group, [] {});
  const int32_t menu = host.create_sub_button(-1, true);
  const int32_t entry = host.create_button(-1, [] {});
  EXPECT_NE(group, 0);
  EXPECT_NE(button, 0);
  EXPECT_NE(menu, 0);
  EXPECT_NE(entry, 0);
  EXPECT_NE(menu, entry);
  // A null hint is stored as an empty string.
  host.set_button_text(button, u"Groups", nullptr);
  host.enable_button(button, false);
  host.add_button(menu, entry);
  // An unknown id changes nothing and adds no button.
  host.enable_button(999, true);  // unknown: ignored

  const standin::button_t* b = host.toolbar().find(button);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->caption, u"Groups");
  EXPECT_EQ(b->hint, u"");
  EXPECT_FALSE(b->enabled);
  EXPECT_EQ(host.toolbar().buttons_of(group).size(), 1u);
  // add_button appends the entry to the submenu's items.
  EXPECT_EQ(host.toolbar().find(menu)->items, std::vector<int32_t>{entry});
  EXPECT_EQ(host.clicked_button(), 0);
}

// The context menu as the plug-in builds it at every opening: a submenu made with
// create_sub_button(-1, true) that holds entries made with create_button(-1, ...).
class ContextMenuTest : public HostTest {
 protected:
  // The ids one build made, so a later opening can check that they are gone.
  struct built_t {
    int32_t submenu = 0;
    std::vector<int32_t> entries;
  };

  // Builds one opening. Between begin_context_menu and end_context_menu, add_context_button puts
  // the submenu at the menu's top level and add_button puts each captioned entry inside it.
  built_t build(std::vector<std::u16string> captions) {
    built_t built;
    host.toolbar().begin_context_menu();
    built.submenu = host.create_sub_button(-1, true);
    host.set_button_text(built.submenu, u"Groups", u"Gather elements");
    host.add_context_button(built.submenu);
    for (const std::u16string& caption : captions) {
      const int32_t entry = host.create_button(-1, [] {});
      host.set_button_text(entry, caption.c_str(), u"");
      host.add_button(built.submenu, entry);
      built.entries.push_back(entry);
    }
    host.toolbar().end_context_menu();
    return built;
  }

  // Flattens context_menu_tree into caption and depth pairs: depth 0 for top-level holders, 1 for
  // their items, and so on.
  std::vector<std::pair<std::u16string, int>> tree() const {
    std::vector<std::pair<std::u16string, int>> out;
    for (const standin::menu_entry_t& e : host.toolbar().context_menu_tree())
      out.emplace_back(e.button->caption, e.depth);
    return out;
  }
};

TEST_F(ContextMenuTest, EachOpeningReplacesThePreviousMenuAndItsButtons) {
  // Made in a toolbar group before any opening, so no menu owns it.
  const int32_t toolbar_button = host.create_button(host.create_group(0, u"Pelmora"), [] {});
  EXPECT_FALSE(host.toolbar().context_menu_open());

  const built_t first = build({u"A", u"B"});
  EXPECT_TRUE(host.toolbar().context_menu_open());
  EXPECT_EQ(tree(),
            (std::vector<std::pair<std::u16string, int>>{{u"Groups", 0}, {u"A", 1}, {u"B", 1}}));

  // The second opening discards the first menu and every button created during it.
  const built_t second = build({u"A"});
  for (int32_t old : first.entries) {
    EXPECT_EQ(host.toolbar().find(old), nullptr);                // gone with its menu
    // Every old id is compared with every new one, so a freed id that was handed out again would
    // show up here.
    for (int32_t fresh : second.entries) EXPECT_NE(old, fresh);  // ids are never given twice
  }
  EXPECT_EQ(host.toolbar().find(first.submenu), nullptr);
  EXPECT_NE(host.toolbar().find(toolbar_button), nullptr);  // made outside a menu: stays
  EXPECT_EQ(host.toolbar().context_menu(), std::vector<int32_t>{second.submenu});
  EXPECT_EQ(tree(), (std::vector<std::pair<std::u16string, int>>{{u"Groups", 0}, {u"A", 1}}));

  // Outside the building of a menu there is no menu to add to.
  host.add_context_button(toolbar_button);
  // add_context_button outside begin and end leaves the menu unchanged.
  EXPECT_EQ(host.toolbar().context_menu(), std::vector<int32_t>{second.submenu});

  // An opening whose callback adds nothing shows an empty menu.
  host.toolbar().begin_context_menu();
  // An opening that adds nothing still leaves the menu open, with an empty tree.
  host.toolbar().end_context_menu();
  EXPECT_TRUE(host.toolbar().context_menu_open());
  EXPECT_TRUE(tree().empty());
}

// outer holds inner and inner holds outer. The walk lists outer a second time at depth 2 without
// expanding it again, so the tree ends after three rows.
TEST_F(ContextMenuTest, AHolderThatHoldsItselfIsShownOnce) {
  host.toolbar().begin_context_menu();
  const int32_t outer = host.create_sub_button(-1, true);
  const int32_t inner = host.create_sub_button(-1, true);
  host.set_button_text(outer, u"outer", u"");
  host.set_button_text(inner, u"inner", u"");
  host.add_button(outer, inner);
  host.add_button(inner, outer);
  host.add_context_button(outer);
  host.toolbar().end_context_menu();
  EXPECT_EQ(tree(), (std::vector<std::pair<std::u16string, int>>{
                        {u"outer", 0}, {u"inner", 1}, {u"outer", 2}}));
}

// Object 7 has a GUID and two attributes, and object 9 has neither. add_object returns true for
// each new id.
class HostModelTest : public HostTest {
 protected:
  void SetUp() override {
    standin::model_object_t wall;
    wall.id = 7;
    wall.guid = u"2O2Fr$t4X7Zf8NOew3FLOH";
    wall.attributes = {{u"IfcEntity", 0, u"IfcWall", 0}, {u"Name", 0, u"Wall 1", 0}};
    ASSERT_TRUE(host.model().add_object(wall));
    standin::model_object_t no_guid;
    no_guid.id = 9;
    ASSERT_TRUE(host.model().add_object(no_guid));
  }

  // The two-call pattern: the first call, with a null buffer and count 0, returns the count. The
  // second fills a buffer of that size and must return the same count.
  std::vector<object_property_t> properties(uint64_t id) {
    const int32_t n = host.get_object_properties(id, 0, nullptr, 0);
    std::vector<object_property_t> records(static_cast<size_t>(n));
    if (n > 0) {
      EXPECT_EQ(host.get_object_properties(id, 0, records.data(), n), n);
    }
    return records;
  }

  // Builds a reference of object, set and property name, and a value whose only filled field is
  // the text. add_or_change_object_property creates the set or the property when needed.
  void write(uint64_t id, const char16_t* set, const char16_t* name, const char16_t* text) {
    const property_ref_t ref{id, set, name};
    const property_value_t value{nullptr, 0, 0, 0, text, 0.0, 0};
    host.add_or_change_object_property(&ref, &value);
  }
};

// get_all_objects with a null buffer returns the count. With a buffer it fills the ids in the
// order the objects were added.
TEST_F(HostModelTest, ListsAreReadWithTwoCalls) {
  EXPECT_EQ(host.get_all_objects(nullptr, 0), 2);
  uint64_t ids[2] = {};
  ASSERT_EQ(host.get_all_objects(ids, 2), 2);
  EXPECT_EQ(ids[0], 7u);
  EXPECT_EQ(ids[1], 9u);
  // A negative count still returns the total of 2 but writes nothing into ids.
  EXPECT_EQ(host.get_all_objects(ids, -1), 2);  // a negative count fills nothing

  object_info_t infos[2];
  // Filling with a nonzero byte means a GUID pointer left unwritten cannot be null by chance.
  // Object 9's null therefore shows that get_object_info2 writes null for an object without a
  // GUID.
  std::memset(infos, 0xAB, sizeof infos);
  host.get_object_info2(ids, infos, 2);
  ASSERT_NE(infos[0].guid, nullptr);
  EXPECT_EQ(std::u16string(infos[0].guid), u"2O2Fr$t4X7Zf8NOew3FLOH");
  EXPECT_EQ(infos[1].guid, nullptr);

  // Selection keeps the order of first selection, 9 then 7. Repeats and ids that are not objects
  // are ignored, and deselecting removes one entry.
  EXPECT_EQ(host.get_selected(nullptr, 0), 0);
  host.select(9, true);
  host.select(7, true);
  host.select(7, true);
  host.select(12345, true);  // not an object
  ASSERT_EQ(host.get_selected(nullptr, 0), 2);
  uint64_t selected[2] = {};
  EXPECT_EQ(host.get_selected(selected, 2), 2);
  EXPECT_EQ(selected[0], 9u);
  EXPECT_EQ(selected[1], 7u);
  host.select(9, false);
  EXPECT_EQ(host.get_selected(nullptr, 0), 1);

  // The id that stands for all objects must not equal a real object's id.
  EXPECT_NE(host.get_all_objects_id(), 7u);
  EXPECT_NE(host.get_all_objects_id(), 9u);
}

// Properties come back as the attributes (kind 0), then the set's own record (kind 1), then its
// properties in first-written order. That gives 2 + 1 + 2 = 5 records. Rewriting a name changes
// its value in place.
TEST_F(HostModelTest, PropertySetsAreWrittenDeletedAndMadeAgain) {
  write(7, u"Statuses", u"Template A", u"Done");
  write(7, u"Statuses", u"Template B", u"Started");
  write(7, u"Statuses", u"Template A", u"Checked");  // changes the value

  std::vector<object_property_t> records = properties(7);
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].kind, 0);
  EXPECT_EQ(std::u16string(records[0].name), u"IfcEntity");
  EXPECT_EQ(std::u16string(records[0].text), u"IfcWall");
  EXPECT_EQ(std::u16string(records[1].name), u"Name");
  EXPECT_EQ(records[2].kind, 1);  // the set's own record, which the plug-in passes over
  EXPECT_EQ(std::u16string(records[2].name), u"Statuses");
  EXPECT_EQ(std::u16string(records[3].name), u"Template A");
  EXPECT_EQ(std::u16string(records[3].text), u"Checked");
  EXPECT_EQ(std::u16string(records[4].text), u"Started");
  // Kept so it can be checked after the set is deleted.
  const char16_t* kept = records[3].text;

  const property_ref_t whole_set{7, u"Statuses", nullptr};
  // A null property name deletes the whole set. The result is 1 when a set was removed and 0 when
  // none existed.
  EXPECT_EQ(host.delete_object_property_or_set(&whole_set), 1);
  EXPECT_EQ(host.delete_object_property_or_set(&whole_set), 0);  // no such set: ignored
  // Only the two attributes remain.
  EXPECT_EQ(properties(7).size(), 2u);
  EXPECT_EQ(std::u16string(kept), u"Checked");  // texts handed out stay valid

  // Writing again creates the set anew with only Template B: 2 + 1 + 1 = 4 records.
  write(7, u"Statuses", u"Template B", u"Done");
  records = properties(7);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(std::u16string(records[3].text), u"Done");

  // An object without attributes and an unknown id both report 0 records.
  EXPECT_EQ(host.get_object_properties(9, 0, nullptr, 0), 0);
  EXPECT_EQ(host.get_object_properties(12345, 0, nullptr, 0), 0);
  write(12345, u"Statuses", u"A", u"B");  // not an object: nothing happens
}

// An object's own id colours only that object. The all-objects id colours every object, and
// set_object_default_color with that id clears the colour of every object.
TEST_F(HostModelTest, ColoursAreSetPerObjectOrForAll) {
  host.set_object_color(7, 0xFF0000FF, false);
  EXPECT_EQ(host.model().find(7)->color, 0xFF0000FFu);
  EXPECT_FALSE(host.model().find(9)->color.has_value());
  host.set_object_color(host.get_all_objects_id(), 0xFF00FF00, false);
  EXPECT_EQ(host.model().find(9)->color, 0xFF00FF00u);
  host.set_object_default_color(host.get_all_objects_id(), false);
  EXPECT_FALSE(host.model().find(7)->color.has_value());
  EXPECT_FALSE(host.model().find(9)->color.has_value());
}

// Each call becomes one trace line: its name, its arguments with strings quoted and escaped and
// null pointers as null, and "-> result" for calls that return a value. enable_button returns
// nothing, so its line has no arrow.
TEST_F(HostTest, EveryCallIsTracedWithItsArgumentsAndResult) {
  host.get_text("trelvane.name");
  host.enable_button(3, true);
  const property_ref_t ref{5, u"Set", nullptr};
  host.delete_object_property_or_set(&ref);
  host.update_progress_bar(40, nullptr, 0, u"say \"hi\"");
  EXPECT_EQ(host.trace().take_new(),
            (std::vector<std::string>{
                "get_text(\"trelvane.name\") -> \"trelvane.name\"",
                "enable_button(3, true)",
                "delete_object_property_or_set({5, \"Set\", null}) -> 0",
                "update_progress_bar(40, null, 0, \"say \\\"hi\\\"\") -> 0",
            }));
  // take_new returns only the lines added since the last take, while lines() keeps all four.
  EXPECT_TRUE(host.trace().take_new().empty());
  EXPECT_EQ(host.trace().lines().size(), 4u);
}

// archive is built from dir, so dir has to be declared before it.
class ZipContainerTest : public ::testing::Test {
 protected:
  TempDir dir;
  standin::zip_container zip;
  std::string archive = dir.native("model.kqf");

  // Reads the entry length first, then that many bytes. A missing entry has length 0 and so reads
  // as an empty string.
  std::string read(const std::string& entry) {
    const int64_t length = zip.file_length(archive, entry);
    std::string bytes(static_cast<size_t>(length), '\0');
    EXPECT_EQ(zip.read(archive, entry, bytes.data(), length), length);
    return bytes;
  }
};

// write creates the container on first use and replaces an entry of the same name. file_length
// gives 0 for a missing container, a missing entry and an empty entry alike.
TEST_F(ZipContainerTest, WritesReadsAndReplacesEntries) {
  EXPECT_EQ(zip.file_length(archive, "groups.xml"), 0);  // no container yet
  ASSERT_TRUE(zip.write(archive, "groups.xml", "<groups/>", 9));
  ASSERT_TRUE(zip.write(archive, "templates.xml", "<templates/>", 12));
  EXPECT_EQ(zip.file_length(archive, "missing.xml"), 0);
  EXPECT_EQ(read("groups.xml"), "<groups/>");
  ASSERT_TRUE(zip.write(archive, "groups.xml", "<groups a='1'/>", 15));
  EXPECT_EQ(read("groups.xml"), "<groups a='1'/>");
  EXPECT_EQ(read("templates.xml"), "<templates/>");
  ASSERT_TRUE(zip.write(archive, "empty", nullptr, 0));
  EXPECT_EQ(zip.file_length(archive, "empty"), 0);

  char small[4];
  // A smaller buffer receives only its size: 4 of the 12 bytes.
  EXPECT_EQ(zip.read(archive, "templates.xml", small, 4), 4);
  EXPECT_EQ(zip.read(archive, "missing.xml", small, 4), 0);

  dir.write("not-a-zip", "plain text");
  // Writing into a file that is not a ZIP fails and leaves its bytes as they were.
  EXPECT_FALSE(zip.write(dir.native("not-a-zip"), "a", "b", 1));
  EXPECT_EQ(dir.read("not-a-zip"), "plain text");
}

// extract refuses any name that contains a slash or backslash, and the names "." and "..".
// "house..v2.sdb" holds two dots but is a plain name, so it is extracted. Afterwards out holds
// only the two accepted files.
TEST_F(ZipContainerTest, ExtractsOnlyPlainEntryNamesIntoTheFolder) {
  ASSERT_TRUE(zip.write(archive, "model.sdb", "SQLite", 6));
  ASSERT_TRUE(zip.write(archive, "../evil", "x", 1));
  ASSERT_TRUE(zip.write(archive, "sub/file", "x", 1));
  ASSERT_TRUE(zip.write(archive, "back\\file", "x", 1));
  ASSERT_TRUE(zip.write(archive, "..", "x", 1));
  ASSERT_TRUE(zip.write(archive, ".", "x", 1));
  ASSERT_TRUE(zip.write(archive, "house..v2.sdb", "v2", 2));
  std::filesystem::create_directory(dir.native("out"));

  // The destination folder is passed with a trailing slash.
  EXPECT_TRUE(zip.extract(archive, "model.sdb", dir.native("out") + "/"));
  EXPECT_EQ(dir.read("out/model.sdb"), "SQLite");
  EXPECT_TRUE(zip.extract(archive, "house..v2.sdb", dir.native("out") + "/"));
  EXPECT_EQ(dir.read("out/house..v2.sdb"), "v2");
  for (const char* refused : {"../evil", "sub/file", "back\\file", "..", "."})
    EXPECT_FALSE(zip.extract(archive, refused, dir.native("out") + "/")) << refused;
  EXPECT_FALSE(zip.extract(archive, "missing", dir.native("out") + "/"));
  EXPECT_FALSE(zip.extract(dir.native("none.kqf"), "model.sdb", dir.native("out") + "/"));
  EXPECT_EQ(dir.entries("out"), (std::set<std::string>{"model.sdb", "house..v2.sdb"}));
}

// add_file needs an existing container: it fails without creating one. It stores the file under
// its name without the folder and replaces an entry of the same name.
TEST_F(ZipContainerTest, AddsAFileUnderItsBareNameToAnExistingContainer) {
  dir.write("work.sdb", "database bytes");
  EXPECT_FALSE(zip.add_file(archive, dir.native("work.sdb")));  // no container yet
  EXPECT_FALSE(dir.exists("model.kqf"));
  ASSERT_TRUE(zip.write(archive, "groups.xml", "<groups/>", 9));
  ASSERT_TRUE(zip.add_file(archive, dir.native("work.sdb")));
  EXPECT_EQ(read("work.sdb"), "database bytes");
  EXPECT_FALSE(zip.add_file(archive, dir.native("missing.sdb")));

  // A second save adds the database again: the entry is replaced, not doubled.
  dir.write("work.sdb", "newer database bytes");
  ASSERT_TRUE(zip.add_file(archive, dir.native("work.sdb")));
  std::vector<standin::zip_entry_t> entries;
  ASSERT_TRUE(zip.list(archive, entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "groups.xml");
  EXPECT_EQ(entries[0].size, 9u);
  EXPECT_EQ(entries[1].name, "work.sdb");
  // "newer database bytes" is 20 bytes, so the entry holds the second save, not the first.
  EXPECT_EQ(entries[1].size, 20u);
  EXPECT_EQ(read("work.sdb"), "newer database bytes");

  // Extracting it over an older copy of the file replaces that copy.
  std::filesystem::create_directory(dir.native("out"));
  dir.write("out/work.sdb", "stale");
  ASSERT_TRUE(zip.extract(archive, "work.sdb", dir.native("out") + "/"));
  EXPECT_EQ(dir.read("out/work.sdb"), "newer database bytes");
  EXPECT_EQ(dir.entries("out"), (std::set<std::string>{"work.sdb"}));

  // A missing container makes list return false and clears the vector, which held two entries
  // before this call.
  EXPECT_FALSE(zip.list(dir.native("none.kqf"), entries));
  EXPECT_TRUE(entries.empty());
}

// An entry whose bytes were damaged in the file (its CRC no longer matches) is an error: nothing
// is handed over as good, and no file is extracted.
TEST_F(ZipContainerTest, ADamagedEntryIsAnErrorNeverGoodData) {
  // Bytes that do not compress, so that the container stores them as they are.
  std::string data;
  // Each step of this multiply-and-add sequence supplies its top byte, giving 4096 bytes with no
  // pattern to compress.
  uint32_t x = 12345;
  for (int i = 0; i < 4096; ++i) {
    x = x * 1103515245u + 12345u;
    data.push_back(static_cast<char>(x >> 24));
  }
  ASSERT_TRUE(zip.write(archive, "model.sdb", data.data(), static_cast<int64_t>(data.size())));
  std::string file = dir.read("model.kqf");
  // Finds the stored bytes by their first 64. If the container had compressed them the search
  // fails, and the test stops instead of damaging something else.
  const size_t at = file.find(data.substr(0, 64));
  ASSERT_NE(at, std::string::npos) << "the entry was not stored as it is";
  // Flips one bit 2000 bytes into the stored data, where only the CRC check can notice it.
  file[at + 2000] = static_cast<char>(file[at + 2000] ^ 0x10);
  dir.write("model.kqf", file);

  std::string bytes(data.size(), '\0');
  // A damaged entry reads as 0 bytes, not as the 4096 stored ones.
  EXPECT_EQ(zip.read(archive, "model.sdb", bytes.data(), static_cast<int64_t>(bytes.size())), 0);
  // A read of the start alone checks the whole entry too.
  EXPECT_EQ(zip.read(archive, "model.sdb", bytes.data(), 100), 0);
  std::filesystem::create_directory(dir.native("out"));
  // The failed extract leaves no partial file in out.
  EXPECT_FALSE(zip.extract(archive, "model.sdb", dir.native("out") + "/"));
  EXPECT_EQ(dir.entries("out"), std::set<std::string>{});
}

// Each ZIP host function can be made to fail once from a scenario: it gives its neutral answer
// and changes nothing, and the call after it works again.
TEST(ZipHostFunctionTest, EveryFunctionCanBeMadeToFailOnce) {
  // The container starts with one entry, and before holds its bytes so each case can start from
  // the same file.
  TempDir dir;
  std::ostringstream out;
  host_t host(out, u"en");
  const std::u16string archive = dir.path("model.kqf");
  const std::u16string folder = dir.path() + u"/";
  dir.write("model.sdb", "database");
  ASSERT_TRUE(host.zq_zip_write_buffer(archive.c_str(), u"groups.grp", "<g/>", 4));
  const std::string before = dir.read("model.kqf");

  char buffer[8] = {};
  struct call_case {
    const char* function;
    // Gives true when the call did its work.
    std::function<bool()> works;  // true when the call did its work
  };
  const call_case cases[] = {
      {"zq_zip_get_file_length",
       [&] { return host.zq_zip_get_file_length(archive.c_str(), u"groups.grp") == 4; }},
      {"zq_zip_read_buffer",
       [&] { return host.zq_zip_read_buffer(archive.c_str(), u"groups.grp", buffer, 4) == 4; }},
      {"zq_zip_write_buffer",
       [&] { return host.zq_zip_write_buffer(archive.c_str(), u"groups.grp", "<g/>", 4); }},
      {"zq_zip_get",
       [&] {
         // Removes any earlier copy, so a match can only come from this call.
         std::filesystem::remove(dir.native("groups.grp"));
         return host.zq_zip_get(archive.c_str(), u"groups.grp", folder.c_str()) &&
                dir.read("groups.grp") == "<g/>";
       }},
      {"zq_zip_add",
       [&] {
         // The result of zq_zip_add is ignored. Success is judged by the new entry's length, 8
         // bytes of "database".
         host.zq_zip_add(archive.c_str(), dir.path("model.sdb").c_str());
         return host.zq_zip_get_file_length(archive.c_str(), u"model.sdb") == 8;
       }},
  };
  // For each function: is_operation confirms that the name is known to fail_next, one failure is
  // armed, the first call fails without changing the container, and the second call works. The
  // container is then restored.
  for (const call_case& c : cases) {
    SCOPED_TRACE(c.function);
    ASSERT_TRUE(standin::zip_container::is_operation(c.function));
    host.zip().fail_next(c.function);
    std::filesystem::remove(dir.native("groups.grp"));
    EXPECT_FALSE(c.works());
    EXPECT_EQ(dir.read("model.kqf"), before);  // the failed call changed nothing
    EXPECT_TRUE(c.works());
    dir.write("model.kqf", before);  // the container as it was, for the next case
  }
}

// Failures armed for different operations are independent, and each one is used up by the next
// call of its own operation. The failed file_length returns 0 although the entry exists, while the
// file_length inside read succeeds.
TEST_F(ZipContainerTest, AScriptedFailureHitsTheNextCallOnly) {
  ASSERT_TRUE(zip.write(archive, "groups.xml", "<groups/>", 9));
  zip.fail_next("zq_zip_write_buffer");
  zip.fail_next("zq_zip_get_file_length");
  EXPECT_FALSE(zip.write(archive, "groups.xml", "<other/>", 8));
  EXPECT_EQ(zip.file_length(archive, "groups.xml"), 0);
  EXPECT_EQ(read("groups.xml"), "<groups/>");  // the failed write changed nothing
  EXPECT_TRUE(zip.write(archive, "groups.xml", "<other/>", 8));
  EXPECT_TRUE(standin::zip_container::is_operation("zq_zip_get"));
  // is_operation matches whole names only, so the prefix "zq_zip" is refused.
  EXPECT_FALSE(standin::zip_container::is_operation("zq_zip"));
}

}  // namespace
}  // namespace kqtest
