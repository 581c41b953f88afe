#include "ID3v2.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "ErrConsts.h"
#include "FileFunctions.h"
#include "FrameFactory.h"
#include "TagHeader.h"
#include "TagReader.h"
#include "TagSource.h"
#include "TagWriter.h"

namespace brantag::core {

namespace {

// Most tags fit in the first read; larger ones need exactly one more.
constexpr std::size_t kFirstRead = 16 * 1024;
// Buffers up to this size (covers of the usual size) are kept for the next
// read; the bytes of a bigger tag go with its frames.
constexpr std::size_t kKeptBuffer = 512 * 1024;

// Opens an existing regular file for reading, without ever waiting in
// open(): a missing one or a folder raises 109, a FIFO or a device 75.
UniqueFd OpenExisting(const std::string& path, std::string_view source, struct stat* st) {
  return OpenRegularFile(path, source, st);
}

}  // namespace

bool clsID3v2::ParseTag(std::span<const std::uint8_t> fileStart, clsFrames& frames, const SharedBytes& owner) {
  const auto header = TagHeader::Parse(fileStart);
  if (!header || !IsReadableVersion(*header)) return false;
  const auto body = fileStart.size() > kTagHeaderSize ? fileStart.subspan(kTagHeaderSize) : std::span<const std::uint8_t>{};
  ReadFrames(*header, body, frames, owner);
  return true;
}

void clsID3v2::ReserveBuffer(std::size_t size, std::size_t keep) {
  if (m_buffer && m_capacity >= size && m_buffer.use_count() == 1) return;
  // Bytes the read overwrites need no zeroing.
  auto fresh = std::make_shared_for_overwrite<std::uint8_t[]>(size);
  if (keep > 0) std::memcpy(fresh.get(), m_buffer.get(), keep);
  m_buffer = std::move(fresh);
  m_capacity = size;
}

void clsID3v2::ReadTag(const std::string& a_sfile) {
  static constexpr std::string_view kSource = "ID3v2::ReadTag";
  m_frames.Clear();  // lets go of the bytes of the last read
  m_bHasTag = false;

  struct stat st;
  UniqueFd fd = OpenExisting(a_sfile, kSource, &st);
  ReserveBuffer(kFirstRead, 0);
  std::size_t got = ReadAt(fd.get(), std::span(m_buffer.get(), kFirstRead), 0, kSource, a_sfile);
  const auto header = TagHeader::Parse(std::span<const std::uint8_t>(m_buffer.get(), got));
  if (!header) return;
  if (!IsReadableVersion(*header)) return;
  m_bHasTag = true;

  const std::uint64_t wanted = kTagHeaderSize + std::uint64_t{header->tagSize};
  if (wanted > got && got == kFirstRead) {
    // Never trust the size field with memory: take what the file holds.
    const std::uint64_t available = std::min<std::uint64_t>(wanted, static_cast<std::uint64_t>(st.st_size));
    if (available > got) {
      const auto size = static_cast<std::size_t>(available);
      ReserveBuffer(size, got);
      got += ReadAt(fd.get(), std::span(m_buffer.get() + got, size - got), got, kSource, a_sfile);
    }
  }
  fd.reset();
  // The bytes go through the same parser the fuzz target drives.
  const std::span<const std::uint8_t> read(m_buffer.get(), got);
  if (m_capacity > kKeptBuffer) {
    // Big pictures should not stay resident in a long-lived object: they go with the frames.
    SharedBytes owner = std::move(m_buffer);
    m_capacity = 0;
    ParseTag(read, m_frames, owner);
    return;
  }
  ParseTag(read, m_frames, m_buffer);
}

void clsID3v2::ReadTagFrom(TagSource& source, bool skipPictures) {
  m_frames.Clear();
  m_bHasTag = false;

  const std::uint64_t fileSize = source.Size();
  std::uint8_t head[kTagHeaderSize];
  const std::size_t got = source.Read(0, head, false);
  const std::span<const std::uint8_t> headRead(head, got);
  const auto header = TagHeader::Parse(headRead);
  if (!header) return;
  if (!IsReadableVersion(*header)) return;
  m_bHasTag = true;
  if (got < kTagHeaderSize) return;  // a file cut inside the header: no body

  // The bytes ReadTag parses: the tag as far as the file holds it.
  const std::uint64_t wanted = std::min<std::uint64_t>(kTagHeaderSize + std::uint64_t{header->tagSize}, fileSize);
  const auto size = static_cast<std::size_t>(std::max<std::uint64_t>(wanted, kTagHeaderSize));
  ReserveBuffer(size, 0);
  std::memcpy(m_buffer.get(), head, kTagHeaderSize);
  const std::span<std::uint8_t> body(m_buffer.get() + kTagHeaderSize, size - kTagHeaderSize);
  SharedBytes owner = m_buffer;
  if (m_capacity > kKeptBuffer) {
    m_buffer.reset();  // big pictures go with the frames, as in ReadTag
    m_capacity = 0;
  }
  // Sizes in a tag unsynchronised as a whole count other bytes than the file's.
  const bool whole = !skipPictures || (header->majorVersion != 4 && (header->flags & TagHeader::kUnsynchronisation));
  if (whole) {
    const std::size_t n = source.Read(kTagHeaderSize, body, false);
    ReadFrames(*header, body.first(n), m_frames, owner);
    return;
  }
  PartialBody partial(source, kTagHeaderSize, body);
  partial.ReadAllButPictures(*header);
  ReadFrames(*header, body, m_frames, owner, &partial);
}

void clsID3v2::WriteTag(const std::string& a_sfile, bool a_bIgnoreReadOnly) {
  static constexpr std::string_view kSource = "clsID3v2::WriteTag";
  struct stat st;
  UniqueFd in = OpenExisting(a_sfile, kSource, &st);
  const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (readOnly && !a_bIgnoreReadOnly) RaiseError(111, kSource, {"%FILE%"}, {a_sfile});
  mode_t mode = st.st_mode & 07777;
  if (readOnly) mode |= S_IWUSR;  // the attribute is cleared, as asked

  std::uint8_t head[kTagHeaderSize];
  const std::size_t got = ReadAt(in.get(), head, 0, kSource, a_sfile);
  std::uint64_t oldTag = 0;
  if (const auto header = TagHeader::Parse(std::span<const std::uint8_t>(head, got))) {
    // Replacing a tag that was never read would lose all it holds.
    if (!IsReadableVersion(*header)) RaiseError(114, kSource, {"%FILE%"}, {a_sfile});
    oldTag = header->CompleteSize();
  }
  if (static_cast<std::uint64_t>(st.st_size) < oldTag) RaiseError(112, "ID3v2::WriteTag", {"%FILE%"}, {a_sfile});

  const std::vector<std::uint8_t> tag = RenderTag(m_frames, kSource);
  ReplaceFile(a_sfile, in.get(), st, oldTag, tag, mode, kSource);
  m_bHasTag = true;
}

void clsID3v2::RemoveTag(const std::string& a_sfile, bool a_bIgnoreReadOnly) {
  static constexpr std::string_view kSource = "clsID3v2::RemoveTag";
  struct stat st;
  UniqueFd in = OpenExisting(a_sfile, kSource, &st);
  const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (readOnly && !a_bIgnoreReadOnly) RaiseError(111, kSource, {"%FILE%"}, {a_sfile});
  mode_t mode = st.st_mode & 07777;
  if (readOnly) mode |= S_IWUSR;

  std::uint8_t head[kTagHeaderSize];
  const std::size_t got = ReadAt(in.get(), head, 0, kSource, a_sfile);
  const auto header = TagHeader::Parse(std::span<const std::uint8_t>(head, got));
  if (!header) return;  // nothing to cut: file, frames and HasTag stay
  const std::uint64_t oldTag = header->CompleteSize();
  if (static_cast<std::uint64_t>(st.st_size) < oldTag) RaiseError(112, kSource, {"%FILE%"}, {a_sfile});

  ReplaceFile(a_sfile, in.get(), st, oldTag, {}, mode, kSource);
  m_frames.Clear();
  m_bHasTag = false;
}

clsFrame* clsID3v2::FirstTextFrame(std::string_view id) const {
  for (const auto& frame : m_frames) {
    const auto b = frame->IdBytes();
    if (frame->Kind() != kKindOther && std::memcmp(b.data(), id.data(), 4) == 0) return frame.get();
  }
  return nullptr;
}

// The comment a user wrote is the COMM frame without a description; players keep their own
// numbers (iTunNORM, iTunSMPB) in described COMM frames that often come first.
clsFrame* clsID3v2::UserComment() const {
  clsFrame* anyLanguage = nullptr;
  for (const auto& frame : m_frames) {
    if (frame->Kind() != kKindComment || std::memcmp(frame->IdBytes().data(), "COMM", 4) != 0) continue;
    const std::string description = frame->Description();
    if (std::any_of(description.begin(), description.end(), [](char c) { return c != '\0'; })) continue;
    const std::string language = frame->Language();
    const bool same = language.size() == m_commentLanguage.size() &&
                      std::equal(language.begin(), language.end(), m_commentLanguage.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    if (same) return frame.get();
    if (!anyLanguage) anyLanguage = frame.get();
  }
  return anyLanguage;
}

std::string clsID3v2::GetFrameValue(std::int32_t a_eFrameID) const {
  const std::string_view id = LookupFrameID(a_eFrameID);
  const clsFrame* frame = id == "COMM" ? UserComment() : FirstTextFrame(id);
  if (!frame) return {};
  std::string value = frame->Data();
  value.erase(std::remove(value.begin(), value.end(), '\0'), value.end());
  return value;
}

void clsID3v2::SetFrameValue(std::int32_t a_eFrameID, std::string_view a_sData) {
  const std::string_view id = LookupFrameID(a_eFrameID);
  const bool comment = id == "COMM";
  if (clsFrame* frame = comment ? UserComment() : FirstTextFrame(id)) {
    frame->Data(a_sData);
    return;
  }
  auto frame = NewFrame(GetFrameKind(id));
  frame->FrameID(id);
  if (comment) frame->Language(m_commentLanguage);
  frame->Data(a_sData);
  // A tag holds one text frame per id. One this library could not read
  // (encrypted, or compressed beyond repair) is replaced where it stands,
  // so that other programs do not go on showing its old text.
  if (frame->Kind() == kKindText) {
    clsFrames::Container all = m_frames.TakeAll();
    for (auto& old : all) {
      const auto b = old->IdBytes();
      if (frame && std::memcmp(b.data(), id.data(), 4) == 0) old = std::move(frame);
    }
    for (auto& f : all) m_frames.Add(std::move(f));
  }
  if (frame) m_frames.Add(std::move(frame));
}

}  // namespace brantag::core
