// User-defined link frame WXXX: encoding byte, description in that
// encoding, then the address, which ID3v2 always keeps in ISO-8859-1.
#pragma once

#include "../Frame.h"

namespace brantag::core {

class clsWeb_Frame final : public FrameCommon {
 public:
  clsWeb_Frame() : FrameCommon("Web_Frame") {}
  FrameKind Kind() const override { return kKindWeb; }
  void parseBytes(std::span<const std::uint8_t> a_bytes) override;
  std::string Data() const override { return m_data; }
  void Data(std::string_view a_sData) override;
  std::string Description() const override { return m_description; }
  void Description(std::string_view a_sDesc) override;

 protected:
  void Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const override;
  bool TextFitsLatin1() const override;

 private:
  std::string m_description = std::string(1, '\0');
  std::string m_data = std::string(1, '\0');
};

}  // namespace brantag::core
