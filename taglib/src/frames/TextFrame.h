// Text information frames (TIT2, TPE1, ...): encoding byte, then the text.
#pragma once

#include "../Frame.h"

namespace brantag::core {

// Holds the frame's text as one UTF-8 string, with the encoding byte kept separately, so that
// Render can write the text in whichever encoding it is handed.
class clsText_Frame final : public FrameCommon {
 public:
  clsText_Frame() : FrameCommon("Text_Frame") {}
  FrameKind Kind() const override { return kKindText; }
  void parseBytes(std::span<const std::uint8_t> a_bytes) override;
  std::string Data() const override { return m_data; }
  void Data(std::string_view a_sData) override;

 protected:
  void Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const override;
  bool TextFitsLatin1() const override;

 private:
  // An empty text is a single NUL, not an empty string.
  std::string m_data = std::string(1, '\0');
};

}  // namespace brantag::core
