// db::TDataSource and db::TDataLink: the link between a dataset and what shows it. A data source
// names one dataset (or none); data-aware controls register a link with it and are told when the
// dataset opens or closes, moves or re-reads its rows, changes a field or changes its state. The
// data source's own OnDataChange event fires for every move and re-read (field null) and for
// every field change (the field). Detaching the data source from its dataset (SetDataSet(nullptr))
// silences all of this, which bulk walks over the rows rely on.
//
// Thread: one thread. Neither the data source nor its dataset owns the other; whichever is freed
// first unhooks itself.
#pragma once

#include <functional>
#include <vector>

#include "classes/component.h"
#include "db/field.h"

namespace db {

class TFDQuery;
enum class TDataSetState;

class TDataLink {
 public:
  virtual ~TDataLink() = default;
  virtual void ActiveChanged() {}
  // The dataset moved, re-read its rows, changed its order or filter, posted or cancelled.
  virtual void DataSetChanged() {}
  // A field of the current record changed.
  virtual void RecordChanged(TField* /*field*/) {}
  virtual void EditingChanged() {}
  // The dataset is about to post or leave its edit: a control holding text not yet written into
  // its field (a grid's cell editor) writes it now.
  virtual void UpdateData() {}
};

using TDataChangeEvent = std::function<void(classes::TObject* sender, TField* field)>;

class TDataSource : public classes::TComponent {
 public:
  explicit TDataSource(classes::TComponent* owner);
  ~TDataSource() override;

  TFDQuery* DataSet() const { return dataset_; }
  // Attaches to a dataset (or detaches with null); the links are told the dataset changed.
  void SetDataSet(TFDQuery* dataset);
  TDataSetState State() const;

  TDataChangeEvent OnDataChange;
  classes::TNotifyEvent OnStateChange;

  void AddLink(TDataLink* link);
  void RemoveLink(TDataLink* link);

  // Called by the dataset.
  void dataset_changed();
  void record_changed(TField* field);
  void state_changed();
  void active_changed();
  void update_data();
  void dataset_freed();

 private:
  TFDQuery* dataset_ = nullptr;
  std::vector<TDataLink*> links_;
};

}  // namespace db
