// Image resources of module files: the project's libraries through the module
// registry, program files of the platform through their resource tables.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "pm/resource_codec.h"
#include "pm/dos.h"
#include "pm/images.h"
#include "window/images/byte_reader.h"
#include "pm/memory.h"
#include "pm/module_images.h"
#include "pm/modules.h"
#include "pm/resources.h"

namespace pm::modimg {

namespace {

using File = pm::img::ByteReader;

ReadResult failure(APIRET rc, std::string text) {
  ReadResult r;
  r.rc = rc;
  r.error = std::move(text);
  return r;
}

ReadResult badFormat(std::string text) { return failure(ERROR_BAD_EXE_FORMAT, std::move(text)); }

// Resources may share bytes (and zero-filled pages cost no bytes of the
// file), so what is read is bounded as a whole, not only per resource.
ReadResult tooMuch() {
  return badFormat("the resources add up to more than " + std::to_string(kMaxTotalImageBytes >> 20) + " MB");
}

bool wantedType(ULONG requested, ULONG stored) {
  if (requested == RT_BITMAP) return stored == RT_BITMAP;
  return stored == RT_POINTER || stored == RT_ICON;
}

// Keeps the resource when its bytes are an image of the kind asked for.
void offer(ReadResult& r, ULONG requested, ULONG variant, ULONG type, ULONG id, std::span<const std::byte> bytes) {
  const auto kind = pm::img::imageKind(bytes);
  bool keep = false;
  if (kind) {
    if (requested == RT_BITMAP)
      keep = *kind == pm::img::Kind::Bitmap;
    else if (variant == 1)
      keep = *kind == pm::img::Kind::Icon;
    else
      keep = *kind == pm::img::Kind::Pointer;
  }
  // A bitmap among the pointer resources, or an icon asked for as a pointer,
  // is of another kind, not damaged: only invalid bytes count as skipped.
  if (!kind) ++r.skipped;
  if (keep) r.images.push_back(ModuleImage{type, id, std::vector<std::byte>(bytes.begin(), bytes.end())});
}

// ---- 16-bit program files ------------------------------------------------------
// Header fields used (offsets from the "NE" signature): 0x1C segment count,
// 0x22 segment table offset, 0x24 resource table offset, 0x32 alignment shift,
// 0x34 resource count. The resource table holds {u16 type, u16 id} pairs;
// resource i is stored in segment (count - resources + i), whose entry is
// {u16 sector, u16 length (0 = 64 KB), u16 flags, u16 minimum allocation}.
ReadResult readNe(const File& f, std::uint64_t ne, ULONG type, ULONG variant) {
  const auto cseg = f.u16(ne + 0x1C);
  const auto segtab = f.u16(ne + 0x22);
  const auto restab = f.u16(ne + 0x24);
  const auto shift = f.u16(ne + 0x32);
  const auto cres = f.u16(ne + 0x34);
  if (!cseg || !segtab || !restab || !shift || !cres) return badFormat("the 16-bit header is cut short");
  if (*cres > *cseg) return badFormat("more resources than segments in the 16-bit header");
  if (*shift > 15) return badFormat("bad alignment shift " + std::to_string(*shift));
  if (!f.has(ne + *segtab, 8ull * *cseg)) return badFormat("the segment table lies outside the file");
  if (!f.has(ne + *restab, 4ull * *cres)) return badFormat("the resource table lies outside the file");
  ReadResult r;
  std::uint64_t total = 0;
  for (unsigned i = 0; i < *cres; ++i) {
    const ULONG rtype = *f.u16(ne + *restab + 4ull * i);
    const ULONG rid = *f.u16(ne + *restab + 4ull * i + 2);
    if (!wantedType(type, rtype)) continue;
    const std::uint64_t seg = ne + *segtab + 8ull * (*cseg - *cres + i);
    const std::uint64_t offset = std::uint64_t(*f.u16(seg)) << *shift;
    const std::uint32_t length = *f.u16(seg + 2) ? *f.u16(seg + 2) : 0x10000u;
    if (!f.has(offset, length)) return badFormat("resource " + std::to_string(rid) + " lies outside the file");
    if ((total += length) > kMaxTotalImageBytes) return tooMuch();
    offer(r, type, variant, rtype, rid, f.span(offset, length));
  }
  return r;
}

// ---- 32-bit program files ------------------------------------------------------
// Header fields used (offsets from the "LX" signature): 0x02 byte and word
// order, 0x14 page count, 0x28 page size, 0x2C page offset shift, 0x40 object
// table, 0x44 object count, 0x48 object page table, 0x50 resource table,
// 0x54 resource count, 0x80 data pages (from the start of the file).
// Resource entry (14 bytes): u16 type, u16 id, u32 size, u16 object, u32 offset.
// Object entry (24 bytes): u32 size, u32 base, u32 flags, u32 first page (1-based),
// u32 page count, u32 reserved. Page entry (8 bytes): u32 data offset
// (shifted), u16 data size, u16 flags (0 stored, 3 zero-filled; others are
// iterated or compressed pages, which are refused).
constexpr std::uint64_t kLxHeaderSize = 0xC4;
constexpr std::uint16_t kPageStored = 0;
constexpr std::uint16_t kPageZeroed = 3;

struct Lx {
  const File& f;
  std::uint64_t lx;
  std::uint32_t pageSize, shift, npages, nobj, dataPages;
  std::uint64_t objtab, pagetab;
};

std::optional<std::string> gatherLx(const Lx& x, std::uint32_t obj, std::uint32_t offset, std::uint32_t size,
                                    std::vector<std::byte>& out) {
  const std::uint64_t o = x.objtab + 24ull * (obj - 1);
  const std::uint32_t vsize = *x.f.u32(o);
  const std::uint32_t first = *x.f.u32(o + 12);
  const std::uint32_t count = *x.f.u32(o + 16);
  if (std::uint64_t(offset) + size > vsize || std::uint64_t(offset) + size > std::uint64_t(count) * x.pageSize)
    return "lies outside its object";
  if (first == 0 || std::uint64_t(first) - 1 + count > x.npages)
    return "has an object whose pages lie outside the page table";
  out.assign(size, std::byte{0});
  std::uint64_t pos = offset;
  const std::uint64_t end = std::uint64_t(offset) + size;
  while (pos < end) {
    const std::uint64_t page = pos / x.pageSize;
    const std::uint64_t inPage = pos % x.pageSize;
    const std::uint64_t chunk = std::min<std::uint64_t>(x.pageSize - inPage, end - pos);
    const std::uint64_t entry = x.pagetab + 8ull * (first - 1 + page);
    const std::uint32_t dataOffset = *x.f.u32(entry);
    const std::uint16_t dataSize = *x.f.u16(entry + 4);
    const std::uint16_t flags = *x.f.u16(entry + 6);
    if (flags == kPageStored) {
      if (dataSize > x.pageSize) return "has a page larger than the page size";
      const std::uint64_t at = x.dataPages + (std::uint64_t(dataOffset) << x.shift);
      if (!x.f.has(at, dataSize)) return "has a page outside the file";
      if (inPage < dataSize) {
        const std::uint64_t n = std::min<std::uint64_t>(chunk, dataSize - inPage);
        auto src = x.f.span(at + inPage, n);
        std::copy(src.begin(), src.end(), out.begin() + static_cast<std::ptrdiff_t>(pos - offset));
      }
    } else if (flags != kPageZeroed) {
      return "lies in an iterated or compressed page (not supported)";
    }
    pos += chunk;
  }
  return std::nullopt;
}

ReadResult readLx(const File& f, std::uint64_t lx, ULONG type, ULONG variant) {
  if (!f.has(lx, kLxHeaderSize)) return badFormat("the 32-bit header is cut short");
  if (*f.u16(lx + 2) != 0) return badFormat("a big-endian 32-bit program file is not supported");
  Lx x{f, lx, *f.u32(lx + 0x28), *f.u32(lx + 0x2C), *f.u32(lx + 0x14), *f.u32(lx + 0x44), *f.u32(lx + 0x80), 0, 0};
  const std::uint32_t nres = *f.u32(lx + 0x54);
  x.objtab = lx + *f.u32(lx + 0x40);
  x.pagetab = lx + *f.u32(lx + 0x48);
  const std::uint64_t restab = lx + *f.u32(lx + 0x50);
  if (x.pageSize == 0 || x.pageSize > 0x10000) return badFormat("bad page size " + std::to_string(x.pageSize));
  if (x.shift > 16) return badFormat("bad page offset shift " + std::to_string(x.shift));
  if (!f.has(x.objtab, 24ull * x.nobj)) return badFormat("the object table lies outside the file");
  if (!f.has(x.pagetab, 8ull * x.npages)) return badFormat("the page table lies outside the file");
  if (!f.has(restab, 14ull * nres)) return badFormat("the resource table lies outside the file");
  ReadResult r;
  std::uint64_t total = 0;
  std::vector<std::byte> bytes;
  for (std::uint32_t i = 0; i < nres; ++i) {
    const std::uint64_t e = restab + 14ull * i;
    const ULONG rtype = *f.u16(e);
    const ULONG rid = *f.u16(e + 2);
    const std::uint32_t size = *f.u32(e + 4);
    const std::uint16_t obj = *f.u16(e + 8);
    const std::uint32_t offset = *f.u32(e + 10);
    if (!wantedType(type, rtype)) continue;
    const std::string name = "resource " + std::to_string(rid) + " ";
    if (obj == 0 || obj > x.nobj)
      return badFormat(name + "names object " + std::to_string(obj) + ", which does not exist");
    if (size > kMaxResourceSize) return badFormat(name + "is too large");
    if ((total += size) > kMaxTotalImageBytes) return tooMuch();
    if (auto why = gatherLx(x, obj, offset, size, bytes)) return badFormat(name + *why);
    offer(r, type, variant, rtype, rid, bytes);
  }
  return r;
}

std::optional<std::vector<std::byte>> readHostFile(const std::filesystem::path& host, ReadResult& err) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(host, ec);
  if (ec) {
    err = failure(ERROR_FILE_NOT_FOUND, "the file cannot be read");
    return std::nullopt;
  }
  if (size > kMaxModuleFileSize) {
    err = badFormat("the file is larger than " + std::to_string(kMaxModuleFileSize >> 20) + " MB");
    return std::nullopt;
  }
  std::ifstream in(host, std::ios::binary);
  std::vector<std::byte> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    err = failure(ERROR_READ_FAULT, "the file cannot be read");
    return std::nullopt;
  }
  return bytes;
}

// The module name of a library file of the module directory ("libZTCNR.so" -> "ZTCNR").
std::optional<std::string> moduleNameOf(const std::filesystem::path& host) {
  std::string stem = host.stem().string();
  std::string ext = host.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".so" || stem.size() <= 3) return std::nullopt;
  std::string prefix = stem.substr(0, 3);
  for (auto& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (prefix != "lib") return std::nullopt;
  return stem.substr(3);
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// For a missing "NAME.DLL": the host library "lib<NAME>.so" beside it (any case).
std::optional<std::filesystem::path> libraryBeside(const std::filesystem::path& host) {
  if (lower(host.extension().string()) != ".dll") return std::nullopt;
  const std::string wanted = "lib" + lower(host.stem().string()) + ".so";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(host.parent_path(), ec))
    if (lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) return entry.path();
  return std::nullopt;
}

ReadResult readLibraryFile(const std::filesystem::path& host, ULONG type, ULONG variant) {
  const auto name = moduleNameOf(host);
  std::error_code ec;
  const auto resolved = name ? pm::modules::libraryFileFor(*name) : std::nullopt;
  if (!resolved || !std::filesystem::equivalent(*resolved, host, ec))
    return badFormat("the library is not a module of the module directory");
  HMODULE hmod = 0;
  char failName[80] = "";
  if (APIRET rc = DosLoadModule(failName, sizeof failName, name->c_str(), &hmod); rc != NO_ERROR)
    return failure(rc, "the library cannot be loaded: " + pm::modules::lastLoadError());
  ReadResult r = readLoadedModule(hmod, type, variant);
  DosFreeModule(hmod);
  return r;
}

}  // namespace

ReadResult readProgramImage(std::span<const std::byte> bytes, ULONG type, ULONG variant) {
  if (type != RT_BITMAP && type != RT_POINTER)
    return failure(ERROR_INVALID_PARAMETER, "only bitmaps, icons and pointers are read");
  File f(bytes);
  std::uint64_t header = 0;
  if (f.sig(0, "MZ")) {
    const auto lfanew = f.u32(0x3C);
    if (!lfanew) return badFormat("the program stub is cut short");
    header = *lfanew;
    if (header < 0x40 || !f.has(header, 2)) return badFormat("the new header's offset lies outside the file");
  }
  if (f.sig(header, "NE")) return readNe(f, header, type, variant);
  if (f.sig(header, "LX")) return readLx(f, header, type, variant);
  return badFormat("not a program file of the platform");
}

ReadResult readLoadedModule(HMODULE hmod, ULONG type, ULONG variant) {
  if (type != RT_BITMAP && type != RT_POINTER)
    return failure(ERROR_INVALID_PARAMETER, "only bitmaps, icons and pointers are read");
  auto blob = pm::modules::resourceBlob(hmod);
  if (!blob) return failure(ERROR_INVALID_HANDLE, "no module has this handle");
  ReadResult r;
  if (blob->empty()) return r;
  auto dir = pm::res::codec::readDirectory(*blob);
  if (!dir) return badFormat("the module's resources are damaged");
  for (const auto& e : *dir) {
    if (!wantedType(type, e.type)) continue;
    if (auto bytes = pm::res::loadData(hmod, e.type, e.id)) offer(r, type, variant, e.type, e.id, *bytes);
  }
  return r;
}

ReadResult readModuleFile(std::string_view platformPath, ULONG type, ULONG variant) {
  if (type != RT_BITMAP && type != RT_POINTER)
    return failure(ERROR_INVALID_PARAMETER, "only bitmaps, icons and pointers are read");
  APIRET rc = NO_ERROR;
  auto host = pm::dos::hostPath(platformPath, &rc);
  if (!host) return failure(rc ? rc : ERROR_PATH_NOT_FOUND, "the path cannot be mapped");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*host, ec)) {
    // "X:\BIN\ZTCNR.DLL" names the project's library "libZTCNR.so" in that folder.
    auto library = libraryBeside(*host);
    if (!library) return failure(ERROR_FILE_NOT_FOUND, "the file does not exist");
    return readLibraryFile(*library, type, variant);
  }
  ReadResult err;
  auto bytes = readHostFile(*host, err);
  if (!bytes) return err;
  static constexpr unsigned char kElf[4] = {0x7F, 'E', 'L', 'F'};
  if (bytes->size() >= 4 && std::memcmp(bytes->data(), kElf, 4) == 0) return readLibraryFile(*host, type, variant);
  return readProgramImage(*bytes, type, variant);
}

APIRET allocateImageBlocks(const std::vector<ModuleImage>& images, IMAGEBLOCK** ppBlocks, ULONG* pcBlocks) {
  if (!ppBlocks || !pcBlocks) return ERROR_INVALID_PARAMETER;
  *ppBlocks = nullptr;
  *pcBlocks = 0;
  if (images.empty()) return NO_ERROR;
  PVOID array = nullptr;
  const auto flags = PAG_COMMIT | PAG_READ | PAG_WRITE;
  if (DosAllocMem(&array, static_cast<ULONG>(images.size() * sizeof(IMAGEBLOCK)), flags) != NO_ERROR)
    return ERROR_NOT_ENOUGH_MEMORY;
  auto* blocks = static_cast<IMAGEBLOCK*>(array);
  for (std::size_t i = 0; i < images.size(); ++i) {
    PVOID p = nullptr;
    if (DosAllocMem(&p, static_cast<ULONG>(images[i].data.size()), flags) != NO_ERROR) {
      freeImageBlocks(blocks, static_cast<ULONG>(i));
      return ERROR_NOT_ENOUGH_MEMORY;
    }
    std::memcpy(p, images[i].data.data(), images[i].data.size());
    blocks[i] = IMAGEBLOCK{p, static_cast<ULONG>(images[i].data.size())};
  }
  *ppBlocks = blocks;
  *pcBlocks = static_cast<ULONG>(images.size());
  return NO_ERROR;
}

void freeImageBlocks(IMAGEBLOCK* pBlocks, ULONG cBlocks) {
  if (!pBlocks) return;
  for (ULONG i = 0; i < cBlocks; ++i)
    if (pBlocks[i].pData) DosFreeMem(pBlocks[i].pData);
  DosFreeMem(pBlocks);
}

}  // namespace pm::modimg
