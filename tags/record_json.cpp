// SPDX-License-Identifier: GPL-3.0-or-later
#include "record_json.h"

#include <cstdio>

#include "text.h"

std::string JsonString(std::string_view bytes) {
  std::string out = "\"";
  for (char c : text::ValidUtf8(bytes)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string RecordToJson(const std::string& file, int result, const AudioTagX& tag) {
  std::string out = "{\"file\": " + JsonString(file) + ", \"result\": " + std::to_string(result);
  for (const AudioTagX::Property& property : AudioTagX::kProperties)
    out += ", \"" + std::string(property.name) + "\": " + JsonString(tag.*property.member);
  return out + "}";
}
