/*
 * Keeps the objects in a vector in the order they were added, with an index map from id to
 * position so that lookups by id do not scan the vector. Objects enter only through add_object and
 * replace, and both keep the map matching the vector and refuse kAllObjectsId or a repeated id.
 * The selection is a separate vector of ids, held without repeats and only of ids the index knows.
 * Property edits find the object through the index, then search its sets and properties linearly
 * by name.
 */
#include "model.h"

#include <algorithm>

namespace standin {

void model_t::clear() {
  path_.clear();
  objects_.clear();
  index_.clear();
  selection_.clear();
  // clear starts the redraw count again from zero, while replace leaves it as it is.
  redraws_ = 0;
}

bool model_t::add_object(model_object_t object) {
  // The id is checked before anything changes, so a refused object leaves both the vector and the
  // map untouched; the new position is the current size, which is where push_back puts it.
  if (object.id == kAllObjectsId || index_.count(object.id) != 0) return false;
  index_.emplace(object.id, objects_.size());
  objects_.push_back(std::move(object));
  return true;
}

bool model_t::replace(std::u16string path, std::vector<model_object_t> objects) {
  // A fresh index is built first so that a bad id found part-way through returns false with the
  // old path, objects and selection unchanged; ids 4, 7, 4 fail at the third object, and only this
  // local map is thrown away.
  std::map<uint64_t, size_t> index;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].id == kAllObjectsId || !index.emplace(objects[i].id, i).second) return false;
  }
  path_ = std::move(path);
  objects_ = std::move(objects);
  index_ = std::move(index);
  // The old selection is dropped because its ids belong to the replaced objects; the redraw count
  // is kept.
  selection_.clear();
  return true;
}

const model_object_t* model_t::find_guid(std::u16string_view guid) const {
  // A linear scan in object order, so with repeated GUIDs the earliest object wins; objects whose
  // guid is none never match.
  for (const model_object_t& object : objects_)
    if (object.guid && *object.guid == guid) return &object;
  return nullptr;
}

// Callers can compare the result with objects().size() to detect an unknown id; the scenario
// output adds 1 to this to number objects from #1.
size_t model_t::position(uint64_t id) const {
  auto it = index_.find(id);
  return it == index_.end() ? objects_.size() : it->second;
}

const property_t* model_t::attribute(const model_object_t& object, std::u16string_view name) {
  for (const property_t& p : object.attributes)
    if (p.name == name) return &p;
  return nullptr;
}

// The pointer stays valid only until objects_ changes: add_object may reallocate the vector, and
// replace or clear discard it.
model_object_t* model_t::find(uint64_t id) {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects_[it->second];
}

const model_object_t* model_t::find(uint64_t id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects_[it->second];
}

// False covers both an unknown id and no change; selecting appends, keeping selection order, and
// deselecting erases the single entry, which is unique because no id is ever added twice.
bool model_t::set_selected(uint64_t id, bool selected) {
  if (find(id) == nullptr) return false;
  auto it = std::find(selection_.begin(), selection_.end(), id);
  // The wished state equals the current one, e.g. selecting an id already in the list, so nothing
  // is done.
  if (selected == (it != selection_.end())) return false;
  if (selected)
    selection_.push_back(id);
  else
    selection_.erase(it);
  return true;
}

bool model_t::set_selection(const std::vector<uint64_t>& ids) {
  std::vector<uint64_t> selection;
  for (uint64_t id : ids) {
    // Unknown ids and repeats are dropped, keeping first-seen order: ids 5, 9, 5, 42 with 42
    // unknown give 5, 9.
    if (find(id) != nullptr && std::find(selection.begin(), selection.end(), id) == selection.end())
      selection.push_back(id);
  }
  // The comparison is ordered, so the same ids in another order count as a change.
  if (selection == selection_) return false;
  selection_ = std::move(selection);
  return true;
}

bool model_t::remove_set(uint64_t id, std::u16string_view set) {
  model_object_t* object = find(id);
  if (object == nullptr) return false;
  auto it = std::find_if(object->sets.begin(), object->sets.end(),
                         [&](const property_set_t& s) { return s.name == set; });
  if (it == object->sets.end()) return false;
  object->sets.erase(it);
  return true;
}

bool model_t::remove_property(uint64_t id, std::u16string_view set, std::u16string_view name) {
  model_object_t* object = find(id);
  if (object == nullptr) return false;
  // Only the first set of that name is searched; if it lacks the property the result is false
  // without looking at any later set of the same name.
  for (property_set_t& s : object->sets) {
    if (s.name != set) continue;
    auto it = std::find_if(s.properties.begin(), s.properties.end(),
                           [&](const property_t& p) { return p.name == name; });
    if (it == s.properties.end()) return false;
    s.properties.erase(it);
    return true;
  }
  return false;
}

bool model_t::set_property(uint64_t id, std::u16string_view set, property_t property) {
  model_object_t* object = find(id);
  if (object == nullptr) return false;
  auto s = std::find_if(object->sets.begin(), object->sets.end(),
                        [&](const property_set_t& candidate) { return candidate.name == set; });
  // A missing set is appended, and s is taken from end() afresh because push_back may reallocate
  // and leave the old iterator dangling.
  if (s == object->sets.end()) {
    object->sets.push_back({std::u16string(set), {}});
    s = object->sets.end() - 1;
  }
  auto p =
      std::find_if(s->properties.begin(), s->properties.end(),
                   [&](const property_t& candidate) { return candidate.name == property.name; });
  // A property already present keeps its place in the set; a new one goes at the end.
  if (p == s->properties.end())
    s->properties.push_back(std::move(property));
  else
    *p = std::move(property);
  return true;
}

const property_set_t* model_t::find_set(uint64_t id, std::u16string_view set) const {
  const model_object_t* object = find(id);
  if (object == nullptr) return nullptr;
  for (const property_set_t& s : object->sets)
    if (s.name == set) return &s;
  return nullptr;
}

void model_t::set_color(uint64_t id, uint32_t color) {
  // kAllObjectsId colours every object; an unknown id is passed over with no result to report it.
  if (id == kAllObjectsId) {
    for (model_object_t& object : objects_) object.color = color;
  } else if (model_object_t* object = find(id)) {
    object->color = color;
  }
}

void model_t::reset_color(uint64_t id) {
  // As in set_color, kAllObjectsId resets every object and an unknown id changes nothing.
  if (id == kAllObjectsId) {
    for (model_object_t& object : objects_) object.color.reset();
  } else if (model_object_t* object = find(id)) {
    object->color.reset();
  }
}

}  // namespace standin
