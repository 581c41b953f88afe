// Comment frame COMM: encoding byte, three-letter language, description
// and text, both in the frame's encoding.
#pragma once

#include "../Frame.h"

namespace brantag::core {

// Holds a comment as three raw language bytes plus a description and a text in UTF-8. The strings
// are kept with their terminating NULs, so callers of Data and Description get those NULs too.
// Changes go through the setters, which keep the encoding and the base class's state in step.
class clsComment_Frame final : public FrameCommon {
 public:
  clsComment_Frame() : FrameCommon("Comment_Frame") {}
  FrameKind Kind() const override { return kKindComment; }
  void parseBytes(std::span<const std::uint8_t> a_bytes) override;
  std::string Data() const override { return m_data; }
  void Data(std::string_view a_sData) override;
  std::string Description() const override { return m_description; }
  void Description(std::string_view a_sDesc) override;
  std::string Language() const override;
  void Language(std::string_view a_sLang) override;

 protected:
  void Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const override;
  bool TextFitsLatin1() const override;

 private:
  std::array<std::uint8_t, 3> m_language{0, 0, 0};
  // A new frame starts with empty but terminated strings, the form the setters also store.
  std::string m_description = std::string(1, '\0');
  std::string m_data = std::string(1, '\0');
};

}  // namespace brantag::core
