// The real libbrantag.so through the program's loader: entry points, class
// factory, live-object count, registration, errors across the boundary.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "brantag/client.h"
#include "support.h"

using namespace support;
using brantag::ComPtr;

#ifndef BRANTAG_LIBRARY_PATH
#error "BRANTAG_LIBRARY_PATH must name the built library"
#endif

namespace {

// Drives the built component library from outside, through the client wrapper, the raw interfaces
// and its exported entry points. Cases that create objects or register the library first make a
// ConfigHome, which points the configuration folder at an empty temporary one, so that existing
// registrations cannot decide which library is loaded. The wrapper reports failures as exceptions;
// the raw interfaces return codes and keep the details for GetErrorInfo. Live-object counts are
// observed through CanUnloadNow, so the scope and release order of the smart pointers are part of
// those tests.
const std::string kLibrary = BRANTAG_LIBRARY_PATH;

// Resolves symbolic links and relative parts so that two spellings of one file compare equal; it
// throws when the file does not exist.
std::string Canonical(const std::string& p) { return std::filesystem::canonical(p).string(); }

// A private configuration folder for the registration file.
struct ConfigHome {
  TempDir dir;
  // dir is already constructed when this runs. The variable stays set after the folder is removed,
  // so a later case that looks up the library needs its own ConfigHome.
  ConfigHome() { ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
  std::string File() const { return dir / "Tessarine/components.conf"; }
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(exports_only_the_four_entry_points) {
  REQUIRE(HaveProgram("nm"));
  TempDir dir;
  const std::string out = dir / "nm.txt";
  // Run discards standard output, so the shell writes the listing to a file.
  REQUIRE(Run({"sh", "-c", "nm -D --defined-only '" + kLibrary + "' > '" + out + "'"}) == 0);
  std::set<std::string> names;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    // In a symbol line the name follows the last space, after the address and the type letter.
    const auto space = line.rfind(' ');
    if (space != std::string::npos) names.insert(line.substr(space + 1));
  }
  // Comparing whole sets catches an extra export as well as a missing one.
  CHECK((names == std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                        "DllUnregisterServer"}));
}

TEST(creates_the_tag_object_from_the_library_beside_the_program) {
  ConfigHome home;  // nothing registered
  brantag::ID3v2 tag = brantag::ID3v2::Create();
  CHECK_EQ(Canonical(tag.Library()->Path()), Canonical(kLibrary));

  TempDir dir;
  const std::string file = dir / "a.mp3";
  WriteFile(file, Audio(500));
  tag.ReadTag(file);
  // A file without a tag is a valid input: the read succeeds and reports no tag.
  CHECK(!tag.HasTag());
  tag.SetFrameValue(brantag::eTitle, "Über");
  // Cyrillic lies outside Latin-1, so this value also exercises the Unicode form of a text frame.
  tag.SetFrameValue(brantag::eArtist, "Мумий Тролль");
  tag.WriteTag(file);
  CHECK(tag.HasTag());

  // A second object has to get the values from the file, not from state left in the first one.
  brantag::ID3v2 other = brantag::ID3v2::Create(tag.Library());
  other.ReadTag(file);
  CHECK(other.HasTag());
  CHECK_EQ(other.GetFrameValue(brantag::eTitle), std::string("Über"));
  CHECK_EQ(other.GetFrameValue(brantag::eArtist), std::string("Мумий Тролль"));
  // A frame that was not set reads as an empty string, not as an error.
  CHECK_EQ(other.GetFrameValue(brantag::eAlbum), std::string());
  other.RemoveTag(file);
  CHECK(!other.HasTag());
  // Writing and then removing a tag must give back the original audio byte for byte.
  CHECK(ReadFile(file) == Audio(500));
}

TEST(errors_cross_as_codes_and_error_info) {
  ConfigHome home;
  brantag::ID3v2 tag = brantag::ID3v2::Create();
  TempDir dir;
  const std::string missing = dir / "missing.mp3";
  try {
    tag.ReadTag(missing);
    // Reached only when the call did not throw; without this line a missing error would pass
    // unnoticed.
    check::Fail(__FILE__, __LINE__, "no error");
  } catch (const brantag::Error& e) {
    CHECK_EQ(e.Number(), static_cast<std::int32_t>(brantag::errFileNotFound));
    CHECK_EQ(e.Source(), std::string("ID3v2::ReadTag"));
    CHECK_EQ(e.Description(), "The file, " + missing + ", was not found.");
  }
  try {
    (void)tag.GetFrameValue(static_cast<brantag::eID3FrameIDs>(13));
    check::Fail(__FILE__, __LINE__, "no error");
  } catch (const brantag::Error& e) {
    CHECK_EQ(e.Number(), static_cast<std::int32_t>(brantag::errUnknownFrameID));
    CHECK_EQ(e.Source(), std::string("ID3v2::LookupFrameID"));
    // The comparison is exact, including the two spaces before "was".
    CHECK_EQ(e.Description(), std::string("An unknown frame ID (13)  was supplied."));
  }

  // The raw interface: the error number is the HRESULT; error info until the next call.
  brantag::_clsID3v2* raw = tag.Raw();
  CHECK_EQ(raw->ReadTag(missing.c_str()), brantag::errFileNotFound);
  ComPtr<brantag::IErrorInfo> info;
  CHECK_EQ(raw->GetErrorInfo(info.put()), brantag::S_OK);
  // The pointer is used on the next line, so an empty one has to end the case here.
  REQUIRE(info);
  CHECK_EQ(info->Number(), static_cast<std::int32_t>(brantag::errFileNotFound));
  // Starts as true so that the check below proves the call wrote false.
  bool has = true;
  CHECK_EQ(raw->get_HasTag(&has), brantag::S_OK);
  CHECK(!has);
  // The successful get_HasTag call has cleared the error info, so there is nothing to hand out and
  // the pointer ends up null.
  CHECK_EQ(raw->GetErrorInfo(info.put()), brantag::S_FALSE);
  CHECK(!info);

  // A runtime failure: number 9 travels as 0x800A0009.
  const std::string file = dir / "cut.mp3";
  // The tag size of 30 is right: a 10-byte frame header plus 20 bytes of body. The frame claims 25
  // bytes, so it runs 5 past the end of the data.
  WriteFile(file, B("ID3") + Bytes{3, 0, 0, 0, 0, 0, 30} + B("TIT2") + Bytes{0, 0, 0, 25, 0, 0} + Bytes(20, 'a'));
  CHECK_EQ(raw->ReadTag(file.c_str()), brantag::HResultFromRuntimeError(9));
  CHECK_EQ(raw->GetErrorInfo(info.put()), brantag::S_OK);
  CHECK_EQ(info->Number(), 9);
  CHECK_EQ(std::string(info->Source()), std::string("ID3v2::ReadTag"));
  CHECK_EQ(std::string(info->Description()), std::string("Subscript out of range"));
  // On the raw interface a null path gives the same code as a missing file.
  CHECK_EQ(raw->ReadTag(nullptr), brantag::errFileNotFound);
}

namespace {

// Bytes in memory as a file the program has open; `failWith` makes every read fail with that errno.
struct MemoryBytes final : brantag::IFileBytes {
  Bytes bytes;
  int failWith = 0;
  std::uint64_t Size() noexcept override { return bytes.size(); }
  std::int32_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t count, bool,
                      std::uint32_t* read) noexcept override {
    if (failWith != 0) return failWith;
    // An offset past the end is clamped, which makes the read succeed with zero bytes. With 10
    // bytes, offset 8 and count 5, the result is 2 bytes.
    const std::size_t from = std::min<std::size_t>(offset, bytes.size());
    const std::size_t n = std::min<std::size_t>(count, bytes.size() - from);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), n, buffer);
    *read = static_cast<std::uint32_t>(n);
    return 0;
  }
};

}  // namespace

// The second interface of the tag object: reached through QueryInterface, it reads the tag
// of an open file through the program's reader; failures cross as ReadTag's do.
TEST(reads_a_tag_from_an_open_file_through_the_second_interface) {
  ConfigHome home;
  brantag::ID3v2 tag = brantag::ID3v2::Create();
  ComPtr<brantag::_clsID3v2_2> second;
  // Everything below uses this pointer, so the case cannot go on without it.
  REQUIRE(tag.Raw()->QueryInterface(brantag::IID__clsID3v2_2, second.put_void()) == brantag::S_OK);
  // Both interfaces belong to one object, so state set through one is visible through the other.
  CHECK(static_cast<brantag::_clsID3v2*>(second.get()) == tag.Raw());

  MemoryBytes file;
  // The large picture frame sits between the two text frames, so finding the artist proves that
  // the reader gets past the picture to the right offset.
  file.bytes = Tag(3, Frame("TIT2", TextBody("Offen")) + Frame("APIC", Bytes{0, 'i', '/', 'j', 0, 3, 0} + Audio(30000)) +
                          Frame("TPE1", TextBody("Datei"))) +
               Audio(2000);
  CHECK(tag.ReadTagFrom(file, "open.mp3", true));
  CHECK(tag.HasTag());
  CHECK_EQ(tag.GetFrameValue(brantag::eTitle), std::string("Offen"));
  CHECK_EQ(tag.GetFrameValue(brantag::eArtist), std::string("Datei"));

  CHECK_EQ(second->ReadTagFrom(nullptr, "open.mp3", brantag::eSkipPictures), brantag::E_POINTER);
  // The value 2 is refused, while both named modes used in this case are accepted.
  CHECK_EQ(second->ReadTagFrom(&file, "open.mp3", 2), brantag::E_INVALIDARG);

  // A failed read is the system's failure on that path, as ReadTag reports it.
  file.failWith = EIO;
  // The errno value returned by the reader reaches the caller as runtime error 57.
  CHECK_EQ(second->ReadTagFrom(&file, "open.mp3", brantag::eReadWhole), brantag::HResultFromRuntimeError(57));
  ComPtr<brantag::IErrorInfo> info;
  CHECK_EQ(second->GetErrorInfo(info.put()), brantag::S_OK);
  REQUIRE(info);
  CHECK_EQ(info->Number(), 57);
  CHECK_EQ(std::string(info->Source()), std::string("ID3v2::ReadTag"));
  // The bytes come from memory, so the name passed to the call is the only source for this text.
  CHECK(std::string(info->Description()).find("open.mp3") != std::string::npos);
  // The earlier read had found a tag; a failed read must not leave it behind.
  CHECK(!tag.HasTag());
}

TEST(live_objects_keep_the_library) {
  ConfigHome home;
  auto module = brantag::Module::Load(kLibrary);
  // A loaded module with no objects may be unloaded, which is the baseline for the counts below.
  CHECK_EQ(module->CanUnloadNow(), brantag::S_OK);
  {
    brantag::ID3v2 tag = brantag::ID3v2::Create(module);
    CHECK_EQ(module->CanUnloadNow(), brantag::S_FALSE);
    ComPtr<brantag::IBlob> value;
    REQUIRE(tag.Raw()->GetFrameValue(brantag::eTitle, value.put()) == brantag::S_OK);
    // The blob came from the first object and is still held here, so it has to outlive the object
    // that made it.
    tag = brantag::ID3v2::Create(module);  // the first object goes
    CHECK_EQ(module->CanUnloadNow(), brantag::S_FALSE);
  }
  // The tag and the blob were both released at the end of the block.
  CHECK_EQ(module->CanUnloadNow(), brantag::S_OK);

  // The class factory itself and a server lock count as well.
  auto get = reinterpret_cast<brantag::PFN_DllGetClassObject>(::dlsym(::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), "DllGetClassObject"));
  // RTLD_NOLOAD finds the copy that is already loaded, so this entry point and
  // module->CanUnloadNow work on the same counters.
  REQUIRE(get);
  ComPtr<brantag::IClassFactory> factory;
  CHECK_EQ(get(&brantag::CLSID_clsID3v2, &brantag::IID_IClassFactory, factory.put_void()), brantag::S_OK);
  CHECK_EQ(module->CanUnloadNow(), brantag::S_FALSE);
  factory->LockServer(true);
  // Copying adds a second reference. Once both are released, only the server lock can still keep
  // the library in use.
  ComPtr<brantag::IClassFactory> keep = factory;
  factory.reset();
  keep.reset();
  CHECK_EQ(module->CanUnloadNow(), brantag::S_FALSE);
  ComPtr<brantag::IClassFactory> again;
  CHECK_EQ(get(&brantag::CLSID_clsID3v2, &brantag::IID_IClassFactory, again.put_void()), brantag::S_OK);
  // The lock belongs to the library and not to one factory, so a newly obtained factory can
  // release it.
  again->LockServer(false);
  again.reset();
  CHECK_EQ(module->CanUnloadNow(), brantag::S_OK);
  ::dlclose(::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD));

  // Unknown classes, interfaces and aggregation are refused.
  const brantag::GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // Starts as non-null so that the check after the refused call proves the library cleared it.
  void* p = reinterpret_cast<void*>(1);
  CHECK_EQ(get(&other, &brantag::IID_IClassFactory, &p), brantag::CLASS_E_CLASSNOTAVAILABLE);
  CHECK(p == nullptr);
  CHECK_EQ(get(&brantag::CLSID_clsID3v2, &other, &p), brantag::E_NOINTERFACE);
  ComPtr<brantag::IClassFactory> f2;
  REQUIRE(get(&brantag::CLSID_clsID3v2, &brantag::IID_IClassFactory, f2.put_void()) == brantag::S_OK);
  ComPtr<brantag::_clsID3v2> obj;
  CHECK_EQ(f2->CreateInstance(nullptr, other, obj.put_void()), brantag::E_NOINTERFACE);
  // The first argument stands for an outer object; this non-null pointer is enough to request
  // aggregation, which must be refused.
  CHECK_EQ(f2->CreateInstance(reinterpret_cast<brantag::IUnknown*>(f2.get()), brantag::IID__clsID3v2, obj.put_void()),
           brantag::CLASS_E_NOAGGREGATION);
  f2.reset();
  // None of the refused requests may leave a reference behind.
  CHECK_EQ(module->CanUnloadNow(), brantag::S_OK);
}

TEST(frame_classes_through_the_factory) {
  ConfigHome home;
  auto module = brantag::Module::Load(kLibrary);
  auto comment = module->Create<brantag::_clsComment_Frame>(brantag::CLSID_clsComment_Frame,
                                                            brantag::IID__clsComment_Frame);
  // These setters take a pointer and a length, so the lengths must match the text.
  CHECK_EQ(comment->put_FrameID("COMM", 4), brantag::S_OK);
  CHECK_EQ(comment->put_Language("eng", 3), brantag::S_OK);
  CHECK_EQ(comment->put_Description("d", 1), brantag::S_OK);
  CHECK_EQ(comment->put_Data("note", 4), brantag::S_OK);
  ComPtr<brantag::IBlob> bytes;
  CHECK_EQ(comment->getBytes(bytes.put()), brantag::S_OK);
  // One encoding byte, "eng", "d", a zero, "note" and a closing zero make 1 + 3 + 1 + 1 + 4 + 1 =
  // 11 bytes. The explicit length is needed because the content starts with a zero.
  CHECK_EQ(std::string(bytes->Data(), bytes->Size()), std::string("\0engd\0note\0", 11));
  std::int32_t size = 0;
  comment->get_FrameSize(&size);
  CHECK_EQ(size, 11);

  CHECK_EQ(comment->put_FrameID("ABC", 3), brantag::errInvalidFrameID);
  ComPtr<brantag::IErrorInfo> info;
  REQUIRE(comment->GetErrorInfo(info.put()) == brantag::S_OK);
  CHECK_EQ(std::string(info->Source()), std::string("Comment_Frame::FrameID"));
  CHECK_EQ(std::string(info->Description()), std::string("The frame ID, ABC, supplied is invalid."));
  const std::uint8_t three[3] = {0, 0, 0};
  CHECK_EQ(comment->setFlags(three, 3), brantag::errInvalidFlags);
  // An encoding byte and a language with nothing after them are too short for a comment frame.
  const std::uint8_t four[4] = {0, 'e', 'n', 'g'};
  CHECK_EQ(comment->parseBytes(four, 4), brantag::errInvalidCommentFrame);

  auto text = module->Create<brantag::_clsText_Frame>(brantag::CLSID_clsText_Frame, brantag::IID__clsText_Frame);
  const std::uint8_t hi[4] = {0, 'H', 'i', 0};
  CHECK_EQ(text->parseBytes(hi, 4), brantag::S_OK);
  ComPtr<brantag::IBlob> data;
  text->get_Data(data.put());
  // Parsing removes the encoding byte but keeps the terminator in the data.
  CHECK_EQ(std::string(data->Data(), data->Size()), std::string("Hi\0", 3));
  ComPtr<brantag::_clsFrame> asFrame;
  // A text frame also answers to the general frame interface, but not to that of a sibling class.
  CHECK_EQ(text->QueryInterface(brantag::IID__clsFrame, asFrame.put_void()), brantag::S_OK);
  ComPtr<brantag::_clsWeb_Frame> notWeb;
  CHECK_EQ(text->QueryInterface(brantag::IID__clsWeb_Frame, notWeb.put_void()), brantag::E_NOINTERFACE);

  auto web = module->Create<brantag::_clsWeb_Frame>(brantag::CLSID_clsWeb_Frame, brantag::IID__clsWeb_Frame);
  CHECK_EQ(web->parseBytes(nullptr, 0), brantag::errInvalidWebFrame);
  auto base = module->Create<brantag::_clsFrame>(brantag::CLSID_clsFrame, brantag::IID__clsFrame);
  // The general frame class does not keep data, so the value just put reads back empty.
  base->put_Data("x", 1);
  base->get_Data(data.put());
  CHECK_EQ(data->Size(), 0u);
}

TEST(registration_records_and_finds_the_library) {
  ConfigHome home;
  auto module = brantag::Module::Load(kLibrary);
  // Lines of other components stay.
  std::filesystem::create_directories(home.dir / "Tessarine");
  { std::ofstream(home.File()) << "{11111111-2222-3333-4444-555555555555}=/opt/other/libx.so\n"; }
  CHECK_EQ(module->RegisterServer(), brantag::S_OK);
  const std::string text = ReadText(home.File());
  CHECK(text.find("{11111111-2222-3333-4444-555555555555}=/opt/other/libx.so") != std::string::npos);
  // The recorded path is the resolved one, whatever spelling was used to load the library.
  CHECK(text.find("{01B3B50D-105C-4E0A-AF9A-164FCA2DE518}=" + Canonical(kLibrary)) != std::string::npos);
  CHECK(text.find("{FF377FAD-5C81-4A8D-9E67-832160825013}=") != std::string::npos);
  CHECK_EQ(module->RegisterServer(), brantag::S_OK);  // again: no duplicate lines
  const std::string twice = ReadText(home.File());
  // Registering twice must leave the file identical, including the order of its lines.
  CHECK_EQ(twice, text);

  // The registered copy is preferred: a copy of the library elsewhere.
  TempDir elsewhere;
  const std::string copy = elsewhere / "libbrantag.so";
  // This has to be a real copy, because the loader opens it in the next block.
  std::filesystem::copy_file(kLibrary, copy);
  { std::ofstream(home.File()) << "{01B3B50D-105C-4E0A-AF9A-164FCA2DE518}=" << copy << "\n"; }
  {
    brantag::ID3v2 tag = brantag::ID3v2::Create();
    // Compared without Canonical: the registered path must be used as it was written.
    CHECK_EQ(tag.Library()->Path(), copy);
  }
  // A registered file that is gone: the library beside the program serves.
  { std::ofstream(home.File()) << "{01B3B50D-105C-4E0A-AF9A-164FCA2DE518}=" << (elsewhere / "gone.so") << "\n"; }
  {
    brantag::ID3v2 tag = brantag::ID3v2::Create();
    CHECK_EQ(Canonical(tag.Library()->Path()), Canonical(kLibrary));
  }

  // The file now names only the missing library, so a valid entry is registered first to give
  // UnregisterServer something to remove.
  CHECK_EQ(module->RegisterServer(), brantag::S_OK);
  CHECK_EQ(module->UnregisterServer(), brantag::S_OK);
  CHECK_EQ(ReadText(home.File()).find("01B3B50D"), std::string::npos);
}

TEST(missing_or_broken_library_is_a_clear_error) {
  TempDir dir;
  try {
    // An explicit path bypasses the registration file, so this case needs no ConfigHome.
    brantag::Module::Load(dir / "libbrantag.so");
    check::Fail(__FILE__, __LINE__, "loaded a missing library");
  } catch (const brantag::LoadError& e) {
    CHECK(std::string(e.what()).find("could not be loaded") != std::string::npos);
    // The message has to name the path that was tried.
    CHECK(std::string(e.what()).find(dir / "libbrantag.so") != std::string::npos);
  }
  const std::string broken = dir / "broken.so";
  WriteFile(broken, B("this is no shared library"));
  try {
    brantag::Module::Load(broken);
    check::Fail(__FILE__, __LINE__, "loaded a broken library");
  } catch (const brantag::LoadError& e) {
    CHECK(std::string(e.what()).find("could not be loaded") != std::string::npos);
  }
  try {
    // The system's maths library loads without trouble but lacks the component entry points, so it
    // reaches a later check with a different message.
    brantag::Module::Load("libm.so.6");
    check::Fail(__FILE__, __LINE__, "accepted a library without entry points");
  } catch (const brantag::LoadError& e) {
    CHECK(std::string(e.what()).find("not a Brantag component server") != std::string::npos);
  }
}

// Passing a case name as the first argument runs that case alone.
TEST_MAIN
