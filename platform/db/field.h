// db::TField: one column of an open dataset, owned by the dataset. Reads give the value on the
// dataset's current record (the record being drawn while a display record is set; the edited
// values while the record is edited or inserted). A field looked up by a name the dataset lacks
// is the dataset's empty field: Exists() is false, reads give null, writes fail.
#pragma once

#include <cstdint>

#include "db/result.h"
#include "db/value.h"
#include "rtl/ustring.h"

namespace db {

class TFDQuery;

// The column's declared type, by SQLite's affinity rules.
enum class TFieldType { ftUnknown, ftInteger, ftFloat, ftWideString, ftBlob };

class TField {
 public:
  TField(TFDQuery* dataset, int index, platform::ustring name);

  TFDQuery* DataSet() const { return dataset_; }
  const platform::ustring& FieldName() const { return name_; }
  int Index() const { return index_; }
  TFieldType DataType() const { return type_; }
  bool Exists() const { return index_ >= 0; }
  // A field that is not a plain column of the update table (an expression, a column of another
  // table) cannot be written.
  bool ReadOnly() const { return origin_.empty(); }
  // The column's name in its table; empty for an expression.
  const platform::ustring& Origin() const { return origin_; }

  TValue Value() const;
  bool IsNull() const;
  platform::ustring AsString() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  // The value stored for the record before its current edit; the current value outside an edit.
  TValue OldValue() const;

  // REQUIRES for success: the dataset is editing or inserting and the field can be written. An
  // integer field takes a text that is a decimal integer, and the empty text as null.
  result SetValue(TValue v);
  result SetAsString(platform::ustring v) { return SetValue(TValue::Text(std::move(v))); }
  result SetAsInteger(int64_t v) { return SetValue(TValue::Integer(v)); }
  result Clear() { return SetValue(TValue()); }

 private:
  friend class TFDQuery;
  TFDQuery* dataset_;
  int index_;
  platform::ustring name_;
  TFieldType type_ = TFieldType::ftUnknown;
  platform::ustring origin_;        // column name in the table
  platform::ustring origin_table_;  // the table the column comes from
};

}  // namespace db
