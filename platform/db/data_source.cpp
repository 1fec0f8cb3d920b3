/*
 * Relays a dataset's notifications to the data-aware links registered with the source and fires
 * the source's own events. The dataset calls the lower-case notifiers; SetDataSet and the two
 * destructors keep the dataset's list of sources matching the source's pointer.
 */
#include "db/data_source.h"

#include <algorithm>

#include "db/query.h"

namespace db {

TDataSource::TDataSource(classes::TComponent* owner) : classes::TComponent(owner) {}

TDataSource::~TDataSource() {
  if (dataset_ != nullptr) dataset_->detach_source(this);
}

void TDataSource::SetDataSet(TFDQuery* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) dataset_->detach_source(this);
  dataset_ = dataset;
  if (dataset_ != nullptr) dataset_->attach_source(this);
  // Each loop walks a copy, because a link's callback may add or remove links.
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) {
    // Switching datasets can change both whether data is open and which rows are shown, so links
    // hear both.
    l->ActiveChanged();
    l->DataSetChanged();
  }
}

TDataSetState TDataSource::State() const {
  return dataset_ == nullptr ? TDataSetState::dsInactive : dataset_->State();
}

void TDataSource::AddLink(TDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TDataSource::dataset_changed() {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) l->DataSetChanged();
  if (OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::record_changed(TField* field) {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) l->RecordChanged(field);
  if (OnDataChange) OnDataChange(this, field);
}

void TDataSource::state_changed() {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) l->EditingChanged();
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::update_data() {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) l->UpdateData();
}

void TDataSource::active_changed() {
  const std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links) l->ActiveChanged();
}

void TDataSource::dataset_freed() {
  // The dataset is being freed and has already dropped this source, so there is nothing left to
  // detach from.
  dataset_ = nullptr;
  active_changed();
}

}  // namespace db
