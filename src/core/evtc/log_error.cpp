/*
 * Renders a LogError as text, choosing by kind which of the shared need, offset, have, revision
 * and text fields appear.
 */
#include "evtc/log_error.hpp"

namespace tessar::evtc {

std::string LogError::message() const {
  switch (kind) {
    case Kind::BufferTooShort:
      return "buffer too short: need " + std::to_string(need) + " bytes at offset " + std::to_string(offset) +
             ", have " + std::to_string(have);
    case Kind::BadMagic:
      return "not an evtc file: bad magic";
    case Kind::UnsupportedRevision:
      return "unsupported evtc revision " + std::to_string(unsigned(revision)) +
             " (only revision 1 is supported)";
    case Kind::ContainerError:
      return "zevtc container error: " + text;
    case Kind::TooLarge:
      // TooLarge reuses need as the size reached and have as the allowed limit.
      return "the log image holds at least " + std::to_string(need) + " bytes, more than the " +
             std::to_string(have) + " bytes allowed";
  }
  return {};
}

}  // namespace tessar::evtc
