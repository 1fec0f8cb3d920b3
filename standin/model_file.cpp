/*
 * Turns the reader's products into model objects and hands them to model_t::replace in one step,
 * so the model changes only after the whole file has been read and converted.
 */
#include "model_file.h"

#include <filesystem>

#include "rtl/ustring.h"
#include "step_reader.h"

namespace standin {

bool load_model_file(const std::string& path, model_t& model, std::string& error) {
  std::error_code fs_error;
  std::filesystem::path full = std::filesystem::absolute(path, fs_error);
  // When the path cannot be made absolute it is used as given, and still normalised below.
  if (fs_error) full = path;
  const std::u16string absolute = platform::from_utf8(full.lexically_normal().string());

  step_read_result read = read_step_file(absolute);
  if (!read.ok()) {
    error = read.error;
    return false;
  }
  std::vector<model_object_t> objects;
  objects.reserve(read.objects.size());
  for (step_object& product : read.objects) {
    model_object_t object;
    object.id = product.id;
    // An empty GUID becomes none, so find_guid can never match it.
    if (!product.guid.empty()) object.guid = std::move(product.guid);
    object.attributes = {{u"IfcEntity", 0, std::move(product.entity), 0.0},
                         {u"Name", 0, std::move(product.name), 0.0}};
    objects.push_back(std::move(object));
  }
  // replace is the last step; every earlier failure returned with the model unchanged.
  if (!model.replace(absolute, std::move(objects))) {
    error = "the reader gave two objects the same id";
    return false;
  }
  return true;
}

}  // namespace standin
