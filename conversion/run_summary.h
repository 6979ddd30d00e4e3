#pragma once

#include <cstddef>
#include <cstdint>

#include "filesafety/run_end.h"
#include "support/text.h"

namespace descfix {

// How each list of a run ended, told once the run is over: "2 of 5 lists converted." (or
// checked, as `done` says) and a line for each list that was not, with its name as its screen
// shows it and the message it got.
class RunSummary final : public Epilogue {
 public:
  explicit RunSummary(const char* done) : done_(done) {}
  ~RunSummary();
  RunSummary(const RunSummary&) = delete;
  RunSummary& operator=(const RunSummary&) = delete;

  // `refusal` is empty for a list that was converted, or checked.
  void Add(const Text& ListName, const Text& refusal);
  std::size_t Lists() const { return lists_; }
  bool AllDone() const { return count_ == 0; }
  void Write() const override;

 private:
  // Kept in storage of their own, which the C library's allocator grows.
  struct Refused {
    char name[Text::kCapacity];
    char message[Text::kCapacity];
    std::uint8_t nameLength;
    std::uint8_t messageLength;
  };

  const char* done_;
  Refused* refused_ = nullptr;
  std::size_t count_ = 0;
  std::size_t room_ = 0;
  std::size_t lists_ = 0;
};

}  // namespace descfix
