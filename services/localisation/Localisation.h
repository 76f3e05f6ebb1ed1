#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Every text the game shows, by key, in each of the thirteen languages, from the table
// "lang.json". Keys are looked up by their 32-bit hash only (localizationKeyHash), never by their
// characters, so two keys of one hash share an entry. Main thread only.

constexpr int kLanguageCount = 13;

// The language of every lookup and font choice: 0 English, 1 French, 2 Italian, 3 German,
// 4 Spanish, 5 Finnish, 6 Chinese (simplified), 7 Japanese, 8 Korean, 9 Russian, 10 Portuguese
// (Brazil), 11 Czech, 12 Serbian. 0 until the launch chooses one.
extern int32_t currentLanguage;

using LocalizedEntry = std::array<std::string, kLanguageCount>;
// Key hash to the texts of the key, one per language index (empty until a column fills it).
extern std::map<uint32_t, LocalizedEntry> localizedTexts;
// The key of the most recent failed lookup, which that lookup returned; "UNKNOWN" at first.
extern std::string missingTextKey;

// h = h × 31 + b over the key's bytes up to the first NUL or newline, each byte taken as a signed
// 8-bit value, modulo 2^32.
uint32_t localizationKeyHash(const char* key);

// Fills the table from the text of "lang.json": one object whose member "_quillow_locales" lists
// the language code of each column ("en", "fr", "it", "de", "es", "fi", "zh-CN", "ja", "ko", "ru",
// "pt-BR", "cs", "sr") and whose other members map a key to its texts, one per column. A column
// whose code is none of these is ignored. Carriage returns are removed from the texts. False, with
// nothing stored, when the text is not a JSON object.
bool loadLocalizations(const char* bytes, size_t length);

// The key's text in the current language, or its English text where the current language's is
// empty. For a key without an entry: the key itself, kept in missingTextKey, which the next failed
// lookup replaces.
const std::string& localizedText(const std::string& key);
bool hasLocalizedText(const std::string& key);

// The bitmap font of the current language: "font-cn.fnt", "font-jp.fnt", "font-kr.fnt" or
// "font-ru.fnt" for Chinese, Japanese, Korean and Russian, "font.fnt" for the others.
const char* localizedFontFile();

// True for Chinese, Japanese and Korean (languages 6, 7 and 8), whose wrapped text breaks anywhere
// rather than at spaces.
bool isCjkLanguage();

// The language of a system language code ("fr-FR", "zh_tw", "jp", ...; exact and case-sensitive),
// English for a code it does not know; also made the current language.
int32_t setLanguageFromCode(const std::string& code);

// For tests: the empty table, English and "UNKNOWN".
void resetLocalizations();
