/*
 * Tests the catalog reader on images built in memory and on the catalog the program holds. Catalog
 * builds a well-formed image through PutWord in either byte order, and the refusal test cuts it
 * short or changes single bytes in it. Those byte positions follow from the layout in Catalog, so
 * the two have to change together. The last test compares the held catalog with the file named by
 * DUPEREAP_ENGLISH_MO.
 */
#include "text/mo_catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "text/translated_text.h"

namespace dupereap {
namespace {

void PutWord(std::string& bytes, uint32_t word, bool big_endian) {
  for (int i = 0; i < 4; ++i) {
    // The shifts run 24, 16, 8, 0 for big endian and 0, 8, 16, 24 otherwise, whatever the order of
    // the machine running the test.
    const int shift = big_endian ? 24 - 8 * i : 8 * i;
    bytes.push_back(static_cast<char>((word >> shift) & 0xff));
  }
}

// A catalog as msgfmt lays it out: header, both tables, then the strings.
std::string Catalog(const std::vector<std::pair<std::string, std::string>>& entries,
                    bool big_endian = false) {
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // Seven header words take 28 bytes. With four entries the translations' table is at 28 + 32 = 60
  // and the strings begin at 92.
  const uint32_t originals = 28, translations = originals + 8 * n;
  std::string strings;
  std::vector<std::pair<uint32_t, uint32_t>> original_at, translation_at;
  const uint32_t strings_at = translations + 8 * n;
  for (const auto& [original, translation] : entries) {
    // The offset is taken before the string is appended, and the length leaves out the NUL.
    original_at.emplace_back(original.size(), strings_at + strings.size());
    strings += original + '\0';
  }
  for (const auto& [original, translation] : entries) {
    translation_at.emplace_back(translation.size(), strings_at + strings.size());
    strings += translation + '\0';
  }
  std::string bytes;
  for (uint32_t word : {0x950412deu, 0u, n, originals, translations, 0u, 0u}) {
    PutWord(bytes, word, big_endian);
  }
  for (const auto* table : {&original_at, &translation_at}) {
    for (const auto& [length, offset] : *table) {
      PutWord(bytes, length, big_endian);
      PutWord(bytes, offset, big_endian);
    }
  }
  return bytes + strings;
}

// Kept in byte order of the originals: Catalog does not sort, and Parse refuses an unsorted table.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"%1を削除しました", "Deleted %1"},
    {"比較元", "Reference"},  // E6 AF 94: before 開 (E9 96 8B)
    {"開始", "Start"},
};

TEST(MoCatalog, FindsEveryEntryInEitherByteOrder) {
  for (bool big_endian : {false, true}) {
    const std::string bytes = Catalog(kEntries, big_endian);
    auto catalog = MoCatalog::Parse(bytes);
    ASSERT_TRUE(catalog) << big_endian;
    EXPECT_EQ(catalog->Size(), kEntries.size());
    for (const auto& [original, translation] : kEntries) {
      EXPECT_EQ(catalog->Find(original), translation) << original;
    }
    // Misses of several kinds: a prefix of an entry, an entry with a space added, and "\xff",
    // which sorts after all the entries.
    for (const char* absent : {"中止", "比較", "比較元 ", "A", "\xff"}) {
      EXPECT_FALSE(catalog->Find(absent)) << absent;
    }
  }
}

TEST(MoCatalog, RefusesWhatIsNoCatalog) {
  const std::string good = Catalog(kEntries);
  std::vector<std::pair<const char*, std::string>> bad;
  bad.emplace_back("empty", "");
  // One byte short of the 20 that Parse reads from the header.
  bad.emplace_back("header cut", good.substr(0, 19));
  std::string magic = good;
  magic[0] = 0;
  bad.emplace_back("wrong magic", magic);
  std::string revision = good;
  // The image is little endian, so byte 6 is the low byte of the upper half of the revision word
  // at 4.
  revision[6] = 1;  // major revision 1
  bad.emplace_back("other revision", revision);
  bad.emplace_back("last string's NUL cut", good.substr(0, good.size() - 1));
  std::string count = good;
  // The low byte of the count: 28 + 100 * 8 = 828 is more than the image holds.
  count[8] = 100;  // tables past the end
  bad.emplace_back("tables outside", count);
  std::string length = good;
  length[28 + 8] += 1;  // second original one byte longer: no NUL at its end
  bad.emplace_back("string not ended", length);
  // Well formed but for the order, so that only the sort check can refuse it.
  bad.emplace_back("unsorted", Catalog({{"", "h"}, {"b", "B"}, {"a", "A"}}));
  for (const auto& [what, bytes] : bad) {
    EXPECT_FALSE(MoCatalog::Parse(bytes)) << what;
  }
}

// The catalog the programs hold is msgfmt's compilation of po/en.po, and
// the reader finds each of its entries by binary search.
TEST(MoCatalog, HeldCatalogIsTheBuildsAndFindsEachEntry) {
  std::ifstream file(DUPEREAP_ENGLISH_MO, std::ios::binary);
  ASSERT_TRUE(file) << DUPEREAP_ENGLISH_MO;
  const std::string built((std::istreambuf_iterator<char>(file)),
                          std::istreambuf_iterator<char>());
  auto from_file = MoCatalog::Parse(built);
  ASSERT_TRUE(from_file);
  const MoCatalog& held = EnglishCatalog();
  // Ends the test on a mismatch, because the loop indexes both catalogs up to the held one's size.
  ASSERT_EQ(held.Size(), from_file->Size());
  ASSERT_GT(held.Size(), 30u);
  for (uint32_t i = 0; i < held.Size(); ++i) {
    EXPECT_EQ(held.Original(i), from_file->Original(i));
    EXPECT_EQ(held.Translation(i), from_file->Translation(i));
    EXPECT_EQ(held.Find(held.Original(i)), held.Translation(i))
        << held.Original(i);
  }
}

}  // namespace
}  // namespace dupereap
