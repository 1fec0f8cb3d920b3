// The model the viewer shows: its objects with their GUIDs, own properties ("IfcEntity", "Name")
// and property sets, the selection, and the colour each object is shown in.
//
// Object ids are chosen by whoever fills the model; kAllObjectsId is never an object's id and
// stands for every object (the viewer's answer to get_all_objects_id). An empty model (no path,
// no objects) is what the viewer shows before a model file is loaded. Loading a model replaces
// the objects, the selection and the path; the count of redraws runs on over the viewer's life.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

inline constexpr uint64_t kAllObjectsId = UINT64_MAX;

// A property value with the host's value types: 0 text, 2 integer, 3 boolean, else a real.
struct property_t {
  std::u16string name;
  int32_t value_type = 0;
  std::u16string text;  // value of type 0
  double number = 0.0;  // value of every other type
};

struct property_set_t {
  std::u16string name;
  std::vector<property_t> properties;
};

struct model_object_t {
  uint64_t id = 0;
  std::optional<std::u16string> guid;  // none: the object has no GUID
  std::vector<property_t> attributes;  // the object's own properties, before any set
  std::vector<property_set_t> sets;    // in the order they were made
  std::optional<uint32_t> color;       // 0x00BBGGRR as set by set_object_color; none: its own
};

class model_t {
 public:
  // No objects, no selection, no path.
  void clear();

  const std::u16string& path() const { return path_; }
  void set_path(std::u16string path) { path_ = std::move(path); }

  // Adds an object at the end. False when its id is taken or is kAllObjectsId.
  bool add_object(model_object_t object);
  // Replaces the objects, empties the selection and sets the path, as loading a model file does.
  // False, changing nothing, when two objects share an id or one has kAllObjectsId.
  bool replace(std::u16string path, std::vector<model_object_t> objects);
  const std::vector<model_object_t>& objects() const { return objects_; }
  model_object_t* find(uint64_t id);
  const model_object_t* find(uint64_t id) const;
  // The first object with that GUID (GUIDs of a file are not always unique); null when none.
  const model_object_t* find_guid(std::u16string_view guid) const;
  // The position of an object in objects(); objects().size() when unknown.
  size_t position(uint64_t id) const;
  // The value of one of the object's own properties; null when it has none of that name.
  static const property_t* attribute(const model_object_t& object, std::u16string_view name);

  // The selected objects in the order they were selected.
  const std::vector<uint64_t>& selection() const { return selection_; }
  // Adds an object to the selection or removes it. False when the object is unknown or its
  // state does not change.
  bool set_selected(uint64_t id, bool selected);
  // Makes the selection exactly these objects, in this order (repeats and unknown ids are
  // passed over). True when the selection changed.
  bool set_selection(const std::vector<uint64_t>& ids);

  // Removes an object's property set of that name. False when there was none.
  bool remove_set(uint64_t id, std::u16string_view set);
  // Removes one property of a set. False when there was none.
  bool remove_property(uint64_t id, std::u16string_view set, std::u16string_view name);
  // Changes the value of the property of that name in the set, or adds the property at the end
  // of the set, making the set when the object has none of that name. False for an unknown
  // object.
  bool set_property(uint64_t id, std::u16string_view set, property_t property);
  const property_set_t* find_set(uint64_t id, std::u16string_view set) const;

  // Shows an object (kAllObjectsId: every object) in a colour, or in its own colour again.
  void set_color(uint64_t id, uint32_t color);
  void reset_color(uint64_t id);

  // Counts the requests to redraw the view.
  void invalidate() { ++redraws_; }
  int redraws() const { return redraws_; }

 private:
  std::u16string path_;
  std::vector<model_object_t> objects_;
  std::map<uint64_t, size_t> index_;
  std::vector<uint64_t> selection_;
  int redraws_ = 0;
};

}  // namespace standin
