// The PC video hardware a text-mode program drives: the video BIOS, its memory and status port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "system/replaceable.h"

namespace descfix::screen {

// The PC video hardware that a text-mode program drives directly: the video BIOS, the video
// memory, the colour adapter's status port and the interrupt flag.
class VideoHardware {
 public:
  // The registers a video BIOS call takes and gives back.
  struct Registers {
    std::uint8_t ah = 0;
    std::uint8_t al = 0;
    std::uint8_t bh = 0;
    std::uint8_t bl = 0;
    std::uint16_t cx = 0;
  };

  static constexpr std::uint16_t kMonochromeSegment = 0xB000;
  static constexpr std::uint16_t kColourSegment = 0xB800;

  virtual void CallVideoBios(Registers& registers) = 0;
  virtual void StoreWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) = 0;
  // The words of the video memory at the segment, from offset 0 on, for a program that stores
  // into it directly; empty where the segment holds none.
  virtual std::span<std::uint16_t> Memory(std::uint16_t segment) = 0;
  virtual std::uint8_t ReadStatusPort() = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;

 protected:
  // Never destroyed through the interface: each instance is a static object or a test's own.
  ~VideoHardware() = default;
};

// A VGA in colour text mode 3 whose memory is the emulated screen (text_screen.h), at both text
// segments. Stores that fall outside the screen's cells are dropped.
class EmulatedVideo final : public VideoHardware {
 public:
  void CallVideoBios(Registers& registers) override;
  void StoreWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) override;
  std::span<std::uint16_t> Memory(std::uint16_t segment) override;
  std::uint8_t ReadStatusPort() override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}

 private:
  std::uint8_t statusReads_ = 0;
};

}  // namespace descfix::screen

namespace descfix::system {

template <>
screen::VideoHardware* Slot<screen::VideoHardware>::installed;

}  // namespace descfix::system
