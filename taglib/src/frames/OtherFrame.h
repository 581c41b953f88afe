// Any frame the library does not interpret (pictures, lyrics, user texts,
// compressed or encrypted frames): its body is kept byte for byte.
#pragma once

#include "../Frame.h"

namespace brantag::core {

class clsOther_Frame final : public FrameCommon {
 public:
  clsOther_Frame() : FrameCommon("Other_Frame") {}
  FrameKind Kind() const override { return kKindOther; }
  void parseBytes(std::span<const std::uint8_t> a_bytes) override { KeepSourceBytes(a_bytes); }
  std::uint8_t TextEncoding() const override { return m_source.empty() ? 0 : m_source[0]; }
  void TextEncoding(std::uint8_t) override {}
  void ForgetSourceBytes() override {}

 protected:
  void Render(std::uint8_t, std::vector<std::uint8_t>& out) const override {
    out.insert(out.end(), m_source.begin(), m_source.end());
  }
  bool TextFitsLatin1() const override { return true; }
};

}  // namespace brantag::core
