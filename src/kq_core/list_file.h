// Reading the two list files (group file, template file): the document is loaded from a file or
// a buffer, its type checked (files only), and the module's reader walks it. Shared by Tdm_gm
// and Tdm_tm, which differ only in the type and the reader.
#pragma once

#include <cstdint>
#include <functional>

#include "host/host_abi.h"
#include "rtl/ustring.h"
#include "xml/document.h"

namespace kq {

// The highest group or template id a list file may carry. The files this program writes carry
// positions; a higher id is refused like any other bad id, so new ids never come near the
// int32 limit.
inline constexpr int32_t kMaxListId = 16777216;

// Loads the file into `doc`, checks that the document element's "type" is exactly `type`, then
// runs `read`. A missing file ("trelvane.filenotfound"), another type ("trelvane.filenotvalid")
// and every other failure ("trelvane.filecantopen") show their box with the path and give
// false. The document is left empty.
bool load_list_file(host_api_t* api, xml::document& doc, const platform::ustring& path,
                    platform::ustring_view type, const std::function<bool()>& read);

// Loads the buffer into `doc` and runs `read`, without a type check or a message. False for a
// null buffer and every failure. The document is left empty.
bool load_list_buffer(xml::document& doc, const uint8_t* buffer, int64_t length,
                      const std::function<bool()>& read);

// Builds the document with `build` (given the text of the root's "file" attribute) and saves it
// to the file, whole or not at all. False without a message on any failure. The document is
// left empty.
bool save_list_file(xml::document& doc, const platform::ustring& path,
                    const std::function<void(const platform::ustring&)>& build);

// Builds the document and saves it into a block allocated with new[], which the caller owns on
// success and releases with delete[]. On false, buffer is null and length 0.
bool save_list_buffer(xml::document& doc, const platform::ustring& file_text,
                      const std::function<void(const platform::ustring&)>& build, uint8_t*& buffer,
                      int64_t& length);

}  // namespace kq
