// The component base (classes/component.h) under the names the widget layer and the windows use.
#pragma once

#include "classes/component.h"

namespace ui {

using classes::TComponent;
using classes::TDataModule;
using classes::TNotifyEvent;
using classes::TObject;

}  // namespace ui
