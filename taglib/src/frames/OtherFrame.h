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
  void parseBytes(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                  const SharedBytes& owner) override {
    if (!owner) return clsFrame::parseBytes(head, tail, owner);
    m_source.Share(head, tail, owner);
    m_sourceValid = true;
  }
  std::uint8_t TextEncoding() const override { return m_source.empty() ? 0 : m_source.front(); }
  void TextEncoding(std::uint8_t) override {}
  void ForgetSourceBytes() override {}

 protected:
  void Render(std::uint8_t, std::vector<std::uint8_t>& out) const override {
    m_source.AppendTo(out);
  }
  bool TextFitsLatin1() const override { return true; }
};

}  // namespace brantag::core
