#include "services/localisation/Localisation.h"

#include "platform/JsonText.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

int32_t currentLanguage = 0;
std::map<uint32_t, LocalizedEntry> localizedTexts;
std::string missingTextKey = "UNKNOWN";

namespace {

// The column code of each language index.
const char* const kColumnCodes[kLanguageCount] = {"en", "fr", "it", "de",    "es", "fi", "zh-CN",
                                                  "ja", "ko", "ru", "pt-BR", "cs", "sr"};

const char* const kFontFiles[kLanguageCount] = {
    "font.fnt",    "font.fnt",    "font.fnt",    "font.fnt", "font.fnt", "font.fnt", "font-cn.fnt",
    "font-jp.fnt", "font-kr.fnt", "font-ru.fnt", "font.fnt", "font.fnt", "font.fnt"};

struct SystemCodes {
    int32_t language;
    std::vector<const char*> codes;
};

// In the order the codes are tried. Serbian has no system code.
const SystemCodes kSystemCodes[] = {
    {6, {"cn", "cmn-Hans", "cmn-Hant", "zh", "zh_tw", "zh_cn", "zh-Hans", "zh-Hant"}},
    {1, {"fr", "fr-FR"}},
    {2, {"it", "it-IT"}},
    {3, {"de", "de-DE"}},
    {4, {"es", "es-ES"}},
    {9, {"ru", "ru-RU"}},
    {7, {"jp", "ja"}},
    {8, {"kr", "kp", "ko"}},
    {5, {"fi", "fi-FI"}},
    {10, {"pt", "pt-BR", "pt-PT"}},
    {11, {"cs", "cs-CZ"}},
};

int32_t languageOfColumnCode(const std::string& code) {
    for (int32_t language = 0; language < kLanguageCount; ++language)
        if (code == kColumnCodes[language])
            return language;
    return -1;
}

// The text an element of a key's array stands for; false for an array or object, which holds no
// text.
bool elementText(const Json::Value& element, std::string& text) {
    if (element.isNull())
        text.clear();
    else if (element.isBool())
        text = element.asBool() ? "true" : "false";
    else if (element.isString() || element.isNumeric())
        text = element.asString();
    else
        return false;
    return true;
}

void removeCarriageReturns(std::string& text) {
    std::erase(text, '\r');
}

} // namespace

uint32_t localizationKeyHash(const char* key) {
    uint32_t hash = 0;
    for (const char* c = key; *c != '\0' && *c != '\n'; ++c)
        hash = hash * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return hash;
}

bool loadLocalizations(const char* bytes, size_t length) {
    Json::Value root;
    if (!bytes || !platform::parseJsonText(bytes, bytes + length, root) || !root.isObject())
        return false;

    // Column index to language. A listed column whose code is none of the thirteen stays -1 and is
    // skipped, so that it cannot write over another language's texts. A table without the list
    // has no codes at all: its first column is the English text, and the columns after it, whose
    // languages nothing names, are skipped.
    std::vector<int32_t> columnLanguage;
    const Json::Value& locales = root["_quillow_locales"];
    if (locales.isArray())
        for (const Json::Value& code : locales)
            columnLanguage.push_back(code.isString() ? languageOfColumnCode(code.asString()) : -1);
    else
        columnLanguage.push_back(0);

    for (auto member = root.begin(); member != root.end(); ++member) {
        LocalizedEntry& entry = localizedTexts[localizationKeyHash(member.name().c_str())];
        const Json::Value& texts = *member;
        if (!texts.isArray())
            continue;
        for (Json::ArrayIndex column = 0; column < texts.size(); ++column) {
            if (column >= columnLanguage.size() || columnLanguage[column] < 0)
                continue;
            std::string text;
            if (!elementText(texts[column], text))
                continue;
            removeCarriageReturns(text);
            entry[columnLanguage[column]] = std::move(text);
        }
    }
    return true;
}

const std::string& localizedText(const std::string& key) {
    auto found = localizedTexts.find(localizationKeyHash(key.c_str()));
    if (found != localizedTexts.end()) {
        const LocalizedEntry& texts = found->second;
        const int32_t language =
            currentLanguage >= 0 && currentLanguage < kLanguageCount ? currentLanguage : 0;
        // A text the language does not have yet reads in English, never as an empty label.
        return texts[static_cast<size_t>(language)].empty() ? texts[0] : texts[static_cast<size_t>(language)];
    }
    if (&key != &missingTextKey)
        missingTextKey = key;
    return missingTextKey;
}

bool hasLocalizedText(const std::string& key) {
    return localizedTexts.count(localizationKeyHash(key.c_str())) != 0;
}

const char* localizedFontFile() {
    if (currentLanguage < 0 || currentLanguage >= kLanguageCount)
        return kFontFiles[0];
    return kFontFiles[currentLanguage];
}

int32_t setLanguageFromCode(const std::string& code) {
    auto languageOf = [&code] {
        for (const SystemCodes& row : kSystemCodes)
            for (const char* candidate : row.codes)
                if (code == candidate)
                    return row.language;
        return 0;
    };
    currentLanguage = languageOf();
    return currentLanguage;
}

void resetLocalizations() {
    localizedTexts.clear();
    currentLanguage = 0;
    missingTextKey = "UNKNOWN";
}

bool isCjkLanguage() {
    return currentLanguage >= 6 && currentLanguage <= 8;
}
