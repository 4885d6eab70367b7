/*
 * Fills the four language tables from text files of quoted key-text pairs and looks texts up by
 * id. Every entry starts as the missing-text marker, which any id no file gives a text keeps.
 * GetString reads the table chosen by index, and FindId searches the English table.
 */
#include "core/language.h"

#include "core/log.h"
#include "core/text_document.h"
#include "platform/text.h"

LanguageTable::LanguageTable() {
  for (int i = 0; i < kLanguageStringCount; ++i) entries[static_cast<size_t>(i)] = kMissingText;
  entries[kLanguageStringCount] = u"Lang Line Overflow";
}

bool Language::LoadAll(const std::u16string& folder) {
  static const char16_t* const kFiles[kLanguageCount] = {u"english.txt", u"french.txt", u"spanish.txt",
                                                         u"italian.txt"};
  for (int i = 0; i < kLanguageCount; ++i) LoadFile(tables[static_cast<size_t>(i)], folder + kFiles[i]);
  return true;
}

bool Language::LoadFile(LanguageTable& table, const std::u16string& path) {
  Log(0, u"Loading:" + path);
  TextDocument doc;
  doc.Load(path);
  int pairs = 0;
  while (doc.cursor < doc.count) {
    // Quoted strings come in pairs, key then text. A pair counts in the logged total even when its
    // key yields no id in range, and then its text is dropped.
    const std::u16string key = doc.NextQuoted();
    ++pairs;
    const int id = key.empty() ? -1 : FindLanguageIdByName(key);
    std::u16string text = doc.NextQuoted();
    if (id >= 0 && id < kLanguageStringCount) table.entries[static_cast<size_t>(id)] = std::move(text);
  }
  Log(0, u"Line Count:" + platform::FormatIntW(pairs));
  doc.Free();
  return true;
}

const std::u16string& Language::GetString(int32_t id) const {
  // An index outside the four tables gets the folder overflow text, and an id outside 0..1799 gets
  // the table's line-overflow entry.
  if (index < 0 || index >= kLanguageCount) return folderOverflowText;
  const LanguageTable& t = tables[static_cast<size_t>(index)];
  if (id < 0 || id >= kLanguageStringCount) return t.entries[kLanguageStringCount];
  return t.entries[static_cast<size_t>(id)];
}

int32_t Language::FindId(const std::u16string& text) const {
  const LanguageTable& english = tables[0];
  for (int i = 0; i < kLanguageStringCount; ++i)
    if (english.entries[static_cast<size_t>(i)] == text) return i;
  return -1;
}
