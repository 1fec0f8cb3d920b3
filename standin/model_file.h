// Loading a model file into the viewer's model: the IFC file is read whole with the STEP reader,
// and each of its products becomes a model object with the reader's running number as its id,
// its GlobalId as its GUID (none when the file gives an empty one) and the text properties
// "IfcEntity" and "Name" as its own properties.
#pragma once

#include <string>

#include "model.h"

namespace standin {

// Reads the model file at `path` (UTF-8; made absolute and normal against the current folder)
// and replaces the model's objects, selection and path with it. False, with the reader's error,
// when the file cannot be read or is malformed; the model is then left as it was.
bool load_model_file(const std::string& path, model_t& model, std::string& error);

}  // namespace standin
