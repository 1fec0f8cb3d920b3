/*
 * Runs a shared XML document through a load or a save, with a caller-supplied callback that reads
 * the parsed document or builds its contents in between. The document is cleared before and after
 * each call, so it holds nothing between calls, and any std::exception thrown during the work is
 * turned into a false result. Only the file loader reports a failure to the host, as a message key
 * with the path; the other three return false silently. save_list_buffer hands the caller a new[]
 * array that the caller then owns.
 */
#include "kq_core/list_file.h"

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "kq_core/report.h"

namespace kq {

bool load_list_file(host_api_t* api, xml::document& doc, const platform::ustring& path,
                    platform::ustring_view type, const std::function<bool()>& read) {
  doc.clear();
  // The first failing check picks the message key: a missing file, a parse failure, or a root
  // whose type attribute differs from the expected one. read runs only after all three checks
  // pass.
  const char* problem = nullptr;
  try {
    const xml::result loaded = doc.load_file(path);
    if (loaded.code == xml::status::file_not_found) {
      problem = "trelvane.filenotfound";
    } else if (!loaded) {
      problem = "trelvane.filecantopen";
    } else if (doc.root().attribute(u"type") != type) {
      problem = "trelvane.filenotvalid";
    } else if (!read()) {
      problem = "trelvane.filecantopen";
    }
  } catch (const std::exception&) {
    problem = "trelvane.filecantopen";
  }
  doc.clear();
  if (problem == nullptr) return true;
  return report(api, "trelvane.error", problem, path, kBoxError);
}

bool load_list_buffer(xml::document& doc, const uint8_t* buffer, int64_t length,
                      const std::function<bool()>& read) {
  doc.clear();
  // A null buffer or negative length fails before anything is parsed; read is skipped if the
  // buffer does not parse.
  if (buffer == nullptr || length < 0) return false;
  bool ok = false;
  try {
    ok = doc.load_buffer(buffer, static_cast<size_t>(length)) && read();
  } catch (const std::exception&) {
    ok = false;
  }
  doc.clear();
  return ok;
}

bool save_list_file(xml::document& doc, const platform::ustring& path,
                    const std::function<void(const platform::ustring&)>& build) {
  doc.clear();
  bool ok = false;
  try {
    build(path);
    ok = static_cast<bool>(doc.save_file(path));
  } catch (const std::exception&) {
    ok = false;
  }
  doc.clear();
  return ok;
}

bool save_list_buffer(xml::document& doc, const platform::ustring& file_text,
                      const std::function<void(const platform::ustring&)>& build,
                      uint8_t*& buffer, int64_t& length) {
  // The outputs are reset first, so any failure leaves buffer null and length 0.
  buffer = nullptr;
  length = 0;
  doc.clear();
  bool ok = false;
  try {
    build(file_text);
    std::string bytes;
    if (doc.save_buffer(bytes)) {
      // A failed allocation returns false instead of throwing. On success the caller must release
      // buffer with delete[].
      buffer = new (std::nothrow) uint8_t[bytes.size()];
      if (buffer != nullptr) {
        std::memcpy(buffer, bytes.data(), bytes.size());
        length = static_cast<int64_t>(bytes.size());
        ok = true;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  doc.clear();
  return ok;
}

}  // namespace kq
